#pragma once

#include "app/models/HoldingType.h"
#include "core/common/Record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The app's vocabulary of market data: plain values the market-data adapter fills from the core's
// payloads and the quote store, calculators and views read. Instants ("dates") are epoch
// milliseconds; a day's date is the start of that China market day (see DailyPerformanceDomain).
// Figures the source did not deliver stay absent, never 0. Rates are per cent (1.5 is +1.5 %).
namespace larkspur::domain::ZuzuroVaroDar {

// What an intraday estimate was computed from.
LKX_ENUM(FundEstimateSource, holdings, associatedIndex)

// One fund's latest NAV and intraday estimate.
struct FundQuote {
    std::string code{};
    std::optional<std::string> name{};
    // Start of the day of the latest published NAV.
    std::optional<std::int64_t> navDate{};
    std::optional<double> unitNAV{};
    std::optional<double> navChangeRate{};
    std::optional<double> estimateNAV{};
    std::optional<double> estimateChangeRate{};
    std::optional<std::int64_t> estimateTime{};
    bool isEstimated = false;
    std::optional<std::string> indexCode{};
    std::optional<std::string> indexName{};
    std::optional<std::string> indexExch{};
    std::optional<double> indexChangeRate{};
    std::optional<FundEstimateSource> estimateSource{};

    static constexpr std::string_view kTypeName = "FundQuote";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = FundQuote;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("name", &R::name),
                                      field("navDate", &R::navDate),
                                      field("unitNAV", &R::unitNAV),
                                      field("navChangeRate", &R::navChangeRate),
                                      field("estimateNAV", &R::estimateNAV),
                                      field("estimateChangeRate", &R::estimateChangeRate),
                                      field("estimateTime", &R::estimateTime),
                                      field("isEstimated", &R::isEstimated),
                                      field("indexCode", &R::indexCode),
                                      field("indexName", &R::indexName),
                                      field("indexExch", &R::indexExch),
                                      field("indexChangeRate", &R::indexChangeRate),
                                      field("estimateSource", &R::estimateSource)};
    }
    LKX_RECORD(FundQuote)
};

// A stock's, exchange-listed fund's or index's quote, addressed by secid ("1.000001").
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
    std::optional<std::int64_t> quoteTime{};

    static constexpr std::string_view kTypeName = "StockQuote";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = StockQuote;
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
                                      field("quoteTime", &R::quoteTime)};
    }
    LKX_RECORD(StockQuote)
};

// ---- fund detail (these have a JSON form, see ZuzuroVaroDarJson.h) ---------------------------

struct NavPoint {
    std::int64_t date = 0;
    double nav = 0.0;
    std::optional<double> dailyReturn{};

    static constexpr std::string_view kTypeName = "NavPoint";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = NavPoint;
        return lkx::common::FieldList{required("date", &R::date), required("nav", &R::nav),
                                      field("dailyReturn", &R::dailyReturn)};
    }
    LKX_RECORD(NavPoint)
};

struct ReturnRates {
    std::optional<double> m1{};
    std::optional<double> m3{};
    std::optional<double> m6{};
    std::optional<double> y1{};

    static constexpr std::string_view kTypeName = "ReturnRates";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = ReturnRates;
        return lkx::common::FieldList{field("m1", &R::m1), field("m3", &R::m3), field("m6", &R::m6),
                                      field("y1", &R::y1)};
    }
    LKX_RECORD(ReturnRates)
};

struct AssetAllocation {
    std::optional<double> stockRatio{};
    std::optional<double> bondRatio{};
    std::optional<double> cashRatio{};
    // In units of 100 million.
    std::optional<double> netAsset{};
    std::optional<std::string> quarter{};

    static constexpr std::string_view kTypeName = "AssetAllocation";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = AssetAllocation;
        return lkx::common::FieldList{field("stockRatio", &R::stockRatio), field("bondRatio", &R::bondRatio),
                                      field("cashRatio", &R::cashRatio), field("netAsset", &R::netAsset),
                                      field("quarter", &R::quarter)};
    }
    LKX_RECORD(AssetAllocation)
};

struct ScalePoint {
    std::string quarter{};
    // In units of 100 million.
    double scale = 0.0;
    // Change against the previous period, as display text.
    std::optional<std::string> mom{};

    static constexpr std::string_view kTypeName = "ScalePoint";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = ScalePoint;
        return lkx::common::FieldList{required("quarter", &R::quarter), required("scale", &R::scale),
                                      field("mom", &R::mom)};
    }
    LKX_RECORD(ScalePoint)
};

struct FundManager {
    std::string name{};
    std::optional<std::string> workTime{};
    std::optional<std::string> fundSize{};
    std::optional<std::string> pic{};

    static constexpr std::string_view kTypeName = "FundManager";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = FundManager;
        return lkx::common::FieldList{required("name", &R::name), field("workTime", &R::workTime),
                                      field("fundSize", &R::fundSize), field("pic", &R::pic)};
    }
    LKX_RECORD(FundManager)
};

// Position among similar funds on one day.
struct RankPoint {
    std::int64_t date = 0;
    std::int64_t rank = 0;
    std::int64_t total = 0;

    static constexpr std::string_view kTypeName = "RankPoint";
    static constexpr auto fields()
    {
        using lkx::common::required;
        using R = RankPoint;
        return lkx::common::FieldList{required("date", &R::date), required("rank", &R::rank),
                                      required("total", &R::total)};
    }
    LKX_RECORD(RankPoint)
};

struct FundDetail {
    std::string code{};
    std::optional<std::string> name{};
    std::vector<NavPoint> navTrend{};
    ReturnRates returns{};
    std::optional<AssetAllocation> assetAllocation{};
    std::vector<ScalePoint> scaleTrend{};
    std::vector<FundManager> fundManagers{};
    std::vector<RankPoint> rateInSimilar{};

    static constexpr std::string_view kTypeName = "FundDetail";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = FundDetail;
        return lkx::common::FieldList{required("code", &R::code),
                                      field("name", &R::name),
                                      required("navTrend", &R::navTrend),
                                      required("returns", &R::returns),
                                      field("assetAllocation", &R::assetAllocation),
                                      required("scaleTrend", &R::scaleTrend),
                                      required("fundManagers", &R::fundManagers),
                                      required("rateInSimilar", &R::rateInSimilar)};
    }
    LKX_RECORD(FundDetail)
};

// One disclosed holding of a fund; weight in per cent of the fund's net assets.
struct HoldingQuote {
    std::string name{};
    std::string code{};
    std::string market{};
    double weight = 0.0;
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "HoldingQuote";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = HoldingQuote;
        return lkx::common::FieldList{required("name", &R::name), required("code", &R::code),
                                      required("market", &R::market), required("weight", &R::weight),
                                      field("changeRate", &R::changeRate)};
    }
    LKX_RECORD(HoldingQuote)
};

// ---- market centre ---------------------------------------------------------------------------

struct SectorQuote {
    std::string code{};
    std::string name{};
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "SectorQuote";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = SectorQuote;
        return lkx::common::FieldList{field("code", &R::code), field("name", &R::name),
                                      field("changeRate", &R::changeRate)};
    }
    LKX_RECORD(SectorQuote)
};

struct SectorFundFlow {
    std::string code{};
    std::string name{};
    // Main-capital net inflow.
    std::optional<double> mainNetIn{};

    static constexpr std::string_view kTypeName = "SectorFundFlow";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = SectorFundFlow;
        return lkx::common::FieldList{field("code", &R::code), field("name", &R::name),
                                      field("mainNetIn", &R::mainNetIn)};
    }
    LKX_RECORD(SectorFundFlow)
};

// The raw texts are "industry" and "concept" (a C++ keyword, hence the entry name concept_).
LKX_ENUM(SectorType, industry, concept_)
LKX_SERIAL_NAMES(SectorType, "industry", "concept")

// Sort order of a sector list: descending first.
LKX_ENUM(SectorSort, desc, asc)

struct RateQuote {
    std::string code{};
    std::string name{};
    std::optional<double> price{};
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "RateQuote";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = RateQuote;
        return lkx::common::FieldList{field("code", &R::code), field("name", &R::name), field("price", &R::price),
                                      field("changeRate", &R::changeRate)};
    }
    LKX_RECORD(RateQuote)
};

// Numbers of rising, falling and unchanged instruments.
struct MarketStats {
    std::int64_t up = 0;
    std::int64_t down = 0;
    std::int64_t flat = 0;

    static constexpr std::string_view kTypeName = "MarketStats";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MarketStats;
        return lkx::common::FieldList{field("up", &R::up), field("down", &R::down), field("flat", &R::flat)};
    }
    LKX_RECORD(MarketStats)
};

struct LimitPoolStats {
    std::int64_t count = 0;
    // The pool's trading date as delivered.
    std::string date{};

    static constexpr std::string_view kTypeName = "LimitPoolStats";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = LimitPoolStats;
        return lkx::common::FieldList{field("count", &R::count), field("date", &R::date)};
    }
    LKX_RECORD(LimitPoolStats)
};

struct LinkedETF {
    std::string code{};
    std::optional<std::string> name{};

    static constexpr std::string_view kTypeName = "LinkedETF";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = LinkedETF;
        return lkx::common::FieldList{field("code", &R::code), field("name", &R::name)};
    }
    LKX_RECORD(LinkedETF)
};

// ---- search ----------------------------------------------------------------------------------

// fund, stock or index; the entry names are the raw texts and the JSON form.
using HoldingKind = models::HoldingType;

struct SearchResult {
    // Kind, "_" and code: fund_000001. Identity in lists.
    std::string id{};
    HoldingKind kind = HoldingKind::fund;
    std::string code{};
    std::string name{};

    static SearchResult make(HoldingKind kind, std::string code, std::string name);

    static constexpr std::string_view kTypeName = "SearchResult";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = SearchResult;
        return lkx::common::FieldList{field("id", &R::id), field("kind", &R::kind), field("code", &R::code),
                                      field("name", &R::name)};
    }
    LKX_RECORD(SearchResult)
};

// Exact, case-sensitive match of the raw text; anything else is no value.
std::optional<SectorType> sectorTypeFromRaw(std::string_view raw);
std::optional<HoldingKind> holdingKindFromRaw(std::string_view raw);
std::string_view rawText(SectorType type);
std::string_view rawText(HoldingKind kind);

struct IndexEntry {
    std::string_view name;
    std::string_view secid;
};

// The market centre's index list, in display order.
inline constexpr std::array<IndexEntry, 5> defaultIndexes{{{"上证指数", "1.000001"},
                                                           {"深证成指", "0.399001"},
                                                           {"科创50", "1.000688"},
                                                           {"沪深300", "1.000300"},
                                                           {"创业板指", "0.399006"}}};

} // namespace larkspur::domain::ZuzuroVaroDar
