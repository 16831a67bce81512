#pragma once

#include "core/common/Record.h"
#include "marketdata/model/MarketCentre.h"
#include "marketdata/model/StockQuote.h"
#include "marketdata/model/Trend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The flat records of stock and index quotes, trends and K lines, and the market centre's figures.
namespace lkx::marketdata::bridge {

struct StockQuotePayload {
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
    std::optional<std::int64_t> quoteTimeMillis{};

    static constexpr std::string_view kTypeName = "StockQuotePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = StockQuotePayload;
        return lkx::common::FieldList{field("secid", &R::secid),
                                      field("name", &R::name),
                                      field("latest", &R::latest),
                                      field("previousClose", &R::previousClose),
                                      field("changeRate", &R::changeRate),
                                      field("changeAmount", &R::changeAmount),
                                      field("changePoint", &R::changePoint),
                                      field("open", &R::open),
                                      field("high", &R::high),
                                      field("low", &R::low),
                                      field("volume", &R::volume),
                                      field("amount", &R::amount),
                                      field("turnoverRate", &R::turnoverRate),
                                      field("volumeRatio", &R::volumeRatio),
                                      field("avgPrice", &R::avgPrice),
                                      field("limitUp", &R::limitUp),
                                      field("limitDown", &R::limitDown),
                                      field("inner", &R::inner),
                                      field("outer", &R::outer),
                                      field("market", &R::market),
                                      field("quoteTimeMillis", &R::quoteTimeMillis)};
    }
    LKX_RECORD(StockQuotePayload)
};

struct TrendItemPayload {
    std::optional<std::int64_t> timeMillis{};
    std::optional<double> open{};
    std::optional<double> high{};
    std::optional<double> low{};
    double close = 0.0;
    std::optional<double> volume{};
    std::optional<double> average{};

    static constexpr std::string_view kTypeName = "TrendItemPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrendItemPayload;
        return lkx::common::FieldList{field("timeMillis", &R::timeMillis),
                                      field("open", &R::open),
                                      field("high", &R::high),
                                      field("low", &R::low),
                                      field("close", &R::close),
                                      field("volume", &R::volume),
                                      field("average", &R::average)};
    }
    LKX_RECORD(TrendItemPayload)
};

struct TrendDataPayload {
    std::string secid{};
    // The period's storage text: "intraday", "dayK", "weekK" or "monthK".
    std::string period{};
    std::vector<TrendItemPayload> items{};

    static constexpr std::string_view kTypeName = "TrendDataPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrendDataPayload;
        return lkx::common::FieldList{field("secid", &R::secid), field("period", &R::period),
                                      field("items", &R::items)};
    }
    LKX_RECORD(TrendDataPayload)
};

struct SectorQuotePayload {
    std::string code{};
    std::string name{};
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "SectorQuotePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = SectorQuotePayload;
        return lkx::common::FieldList{field("code", &R::code), field("name", &R::name),
                                      field("changeRate", &R::changeRate)};
    }
    LKX_RECORD(SectorQuotePayload)
};

struct SectorFundFlowPayload {
    std::string code{};
    std::string name{};
    std::optional<double> mainNetIn{};

    static constexpr std::string_view kTypeName = "SectorFundFlowPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = SectorFundFlowPayload;
        return lkx::common::FieldList{field("code", &R::code), field("name", &R::name),
                                      field("mainNetIn", &R::mainNetIn)};
    }
    LKX_RECORD(SectorFundFlowPayload)
};

struct RateQuotePayload {
    std::string code{};
    std::string name{};
    std::optional<double> price{};
    std::optional<double> changeRate{};
    std::optional<std::int64_t> quoteTimeEpochMs{};

    static constexpr std::string_view kTypeName = "RateQuotePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = RateQuotePayload;
        return lkx::common::FieldList{field("code", &R::code), field("name", &R::name), field("price", &R::price),
                                      field("changeRate", &R::changeRate),
                                      field("quoteTimeEpochMs", &R::quoteTimeEpochMs)};
    }
    LKX_RECORD(RateQuotePayload)
};

struct LimitPoolStatsPayload {
    std::int32_t count = 0;
    std::string date{};

    static constexpr std::string_view kTypeName = "LimitPoolStatsPayload";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("count", &LimitPoolStatsPayload::count),
                                      field("date", &LimitPoolStatsPayload::date)};
    }
    LKX_RECORD(LimitPoolStatsPayload)
};

struct NorthBoundInfoPayload {
    std::optional<double> shNetIn{};
    std::optional<double> szNetIn{};

    static constexpr std::string_view kTypeName = "NorthBoundInfoPayload";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("shNetIn", &NorthBoundInfoPayload::shNetIn),
                                      field("szNetIn", &NorthBoundInfoPayload::szNetIn)};
    }
    LKX_RECORD(NorthBoundInfoPayload)
};

struct MarketStatsPayload {
    std::int32_t up = 0;
    std::int32_t down = 0;
    std::int32_t flat = 0;

    static constexpr std::string_view kTypeName = "MarketStatsPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = MarketStatsPayload;
        return lkx::common::FieldList{field("up", &R::up), field("down", &R::down), field("flat", &R::flat)};
    }
    LKX_RECORD(MarketStatsPayload)
};

StockQuotePayload toPayload(const model::StockQuote& quote);
TrendDataPayload toPayload(const model::TrendData& trend);
SectorQuotePayload toPayload(const model::SectorQuote& sector);
SectorFundFlowPayload toPayload(const model::SectorFundFlow& flow);
RateQuotePayload toPayload(const model::RateQuote& rate);
LimitPoolStatsPayload toPayload(const model::LimitPoolStats& stats);
NorthBoundInfoPayload toPayload(const model::NorthBoundInfo& info);
MarketStatsPayload toPayload(const model::MarketStats& stats);

// A quote the app hands back (inside the valuation facts): every field copied, the quote time
// from its epoch milliseconds.
model::StockQuote toDomain(const StockQuotePayload& quote);

// The period whose storage text (TrendDataRepository::storageValue) is exactly this text.
std::optional<model::TrendPeriod> trendPeriodOfStorageText(std::string_view text);

} // namespace lkx::marketdata::bridge
