#pragma once

#include "marketdata/model/SerialForm.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::marketdata::model {

// The quote of one stock, exchange-listed fund or index, addressed by its secid. Its JSON form is
// a file format (the quotes snapshot file writes every key).
struct StockQuote {
    std::string secid{};
    std::optional<std::string> name{};
    std::optional<double> latest{};
    std::optional<double> previousClose{};
    std::optional<double> changeRate{};
    std::optional<double> changeAmount{};
    std::optional<double> changePoint{};
    std::optional<double> open{};
    std::optional<double> high{};
    std::optional<double> low{};
    std::optional<double> volume{};
    std::optional<double> amount{};
    std::optional<double> turnoverRate{};
    std::optional<double> volumeRatio{};
    std::optional<double> avgPrice{};
    std::optional<double> limitUp{};
    std::optional<double> limitDown{};
    std::optional<double> inner{};
    std::optional<double> outer{};
    std::optional<std::int32_t> market{};
    std::optional<Instant> quoteTime{};

    // A copy without implausible values: a price that is not positive goes with both change
    // fields, a change of -100 % or less goes with the change amount, and any number or time
    // that has no JSON form is dropped, so a sanitised quote can always be written.
    StockQuote sanitized() const;

    static constexpr std::string_view kTypeName = "StockQuote";
    static constexpr auto fields()
    {
        using common::field;
        using Q = StockQuote;
        return lkx::common::FieldList{field("secid", &Q::secid),
                                      field("name", &Q::name),
                                      field("latest", &Q::latest),
                                      field("previousClose", &Q::previousClose),
                                      field("changeRate", &Q::changeRate),
                                      field("changeAmount", &Q::changeAmount),
                                      field("changePoint", &Q::changePoint),
                                      field("open", &Q::open),
                                      field("high", &Q::high),
                                      field("low", &Q::low),
                                      field("volume", &Q::volume),
                                      field("amount", &Q::amount),
                                      field("turnoverRate", &Q::turnoverRate),
                                      field("volumeRatio", &Q::volumeRatio),
                                      field("avgPrice", &Q::avgPrice),
                                      field("limitUp", &Q::limitUp),
                                      field("limitDown", &Q::limitDown),
                                      field("inner", &Q::inner),
                                      field("outer", &Q::outer),
                                      field("market", &Q::market),
                                      field("quoteTime", &Q::quoteTime)};
    }
    LKX_RECORD(StockQuote)
};

} // namespace lkx::marketdata::model
