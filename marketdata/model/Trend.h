#pragma once

#include "marketdata/model/SerialForm.h"

#include <optional>
#include <string>
#include <vector>

namespace lkx::marketdata::model {

LKX_ENUM(TrendPeriod, INTRADAY, DAY_K, WEEK_K, MONTH_K)
LKX_SERIAL_NAMES(TrendPeriod, "INTRADAY", "dayK", "weekK", "monthK")

// One intraday point or one K-line bar; `close` is the one value every point has.
struct TrendItem {
    std::optional<Instant> time{};
    std::optional<double> open{};
    std::optional<double> high{};
    std::optional<double> low{};
    double close = 0.0;
    std::optional<double> volume{};
    std::optional<double> average{};

    static constexpr std::string_view kTypeName = "TrendItem";
    static constexpr auto fields()
    {
        using common::field;
        using I = TrendItem;
        return lkx::common::FieldList{
            field("time", &I::time),   field("open", &I::open),     field("high", &I::high),      field("low", &I::low),
            field("close", &I::close), field("volume", &I::volume), field("average", &I::average)};
    }
    LKX_RECORD(TrendItem)
};

// The price series of one security for one period, points in the order they were built.
struct TrendData {
    std::string secid{};
    TrendPeriod period = TrendPeriod::INTRADAY;
    std::vector<TrendItem> items{};

    static constexpr std::string_view kTypeName = "TrendData";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("secid", &TrendData::secid), field("period", &TrendData::period),
                                      field("items", &TrendData::items)};
    }
    LKX_RECORD(TrendData)
};

} // namespace lkx::marketdata::model
