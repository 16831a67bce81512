#pragma once

#include "core/common/Enum.h"
#include "core/common/Record.h"
#include "core/ledger/stock/ExecutionPriceNormalizer.h"
#include "marketdata/bridge/FundDetailPayloads.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The market-data adapter's own records (SharedMarketDataAdapter.h): fee schedules, dividends,
// trends, daily-close ranges and the Hong Kong and listed-fund verdicts. Instants are epoch
// milliseconds, days China market epoch days; what the source did not deliver stays absent.
namespace larkspur::domain {

// ---- fee schedules ---------------------------------------------------------------------------

struct FundPurchaseFeeRule {
    double minAmount = 0.0;
    std::optional<double> maxAmount{};
    std::optional<double> sourcePercent{};
    std::optional<double> discountedPercent{};
    // Replaces the rate when present.
    std::optional<double> fixedFee{};

    static constexpr std::string_view kTypeName = "FundPurchaseFeeRule";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = FundPurchaseFeeRule;
        return lkx::common::FieldList{field("minAmount", &R::minAmount), field("maxAmount", &R::maxAmount),
                                      field("sourcePercent", &R::sourcePercent),
                                      field("discountedPercent", &R::discountedPercent),
                                      field("fixedFee", &R::fixedFee)};
    }
    LKX_RECORD(FundPurchaseFeeRule)
};

struct FundRedemptionFeeRule {
    std::int64_t minHoldingDays = 0;
    std::optional<std::int64_t> maxHoldingDays{};
    std::optional<double> percent{};
    std::optional<double> fixedFee{};

    static constexpr std::string_view kTypeName = "FundRedemptionFeeRule";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = FundRedemptionFeeRule;
        return lkx::common::FieldList{field("minHoldingDays", &R::minHoldingDays),
                                      field("maxHoldingDays", &R::maxHoldingDays), field("percent", &R::percent),
                                      field("fixedFee", &R::fixedFee)};
    }
    LKX_RECORD(FundRedemptionFeeRule)
};

struct FundFeeSchedule {
    std::optional<double> purchaseFeeRate{};
    std::optional<double> purchaseSourceFeeRate{};
    std::vector<FundPurchaseFeeRule> purchaseRules{};
    std::vector<FundRedemptionFeeRule> redemptionRules{};
    std::optional<std::string> source{};
    std::optional<std::int64_t> fetchedAtEpochMillis{};
    // "LIVE", "CACHED" or "UNAVAILABLE".
    std::string cacheState{};
    std::int32_t providerVersion = 0;
    // The core's own schedule when the schedule came from the core; the estimates use it as is.
    std::optional<lkx::marketdata::bridge::FeeSchedulePayload> corePayload{};

    static constexpr std::string_view kTypeName = "FundFeeSchedule";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = FundFeeSchedule;
        return lkx::common::FieldList{field("purchaseFeeRate", &R::purchaseFeeRate),
                                      field("purchaseSourceFeeRate", &R::purchaseSourceFeeRate),
                                      field("purchaseRules", &R::purchaseRules),
                                      field("redemptionRules", &R::redemptionRules),
                                      field("source", &R::source),
                                      field("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
                                      field("cacheState", &R::cacheState),
                                      field("providerVersion", &R::providerVersion),
                                      field("corePayload", &R::corePayload)};
    }
    LKX_RECORD(FundFeeSchedule)
};

// ---- dividends -------------------------------------------------------------------------------

struct FundDividendRecord {
    std::optional<std::int64_t> recordDate{};
    std::int64_t exDividendDate = 0;
    std::optional<double> perShare{};
    std::optional<std::string> dividendPlan{};
    // The plan as the announcement published it.
    std::optional<std::string> rawPlanText{};
    std::optional<std::int64_t> paymentDate{};

    static constexpr std::string_view kTypeName = "FundDividendRecord";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = FundDividendRecord;
        return lkx::common::FieldList{
            field("recordDate", &R::recordDate),   field("exDividendDate", &R::exDividendDate),
            field("perShare", &R::perShare),       field("dividendPlan", &R::dividendPlan),
            field("rawPlanText", &R::rawPlanText), field("paymentDate", &R::paymentDate)};
    }
    LKX_RECORD(FundDividendRecord)
};

LKX_ENUM(FundDividendStatus, success, successEmpty, staleCache, failed)

struct FundDividendResult {
    std::vector<FundDividendRecord> records{};
    FundDividendStatus status = FundDividendStatus::failed;
    bool isStale = false;

    static constexpr std::string_view kTypeName = "FundDividendResult";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = FundDividendResult;
        return lkx::common::FieldList{field("records", &R::records), field("status", &R::status),
                                      field("isStale", &R::isStale)};
    }
    LKX_RECORD(FundDividendResult)
};

// ---- trends and daily ranges -----------------------------------------------------------------

struct SharedTrendPoint {
    std::int64_t time = 0;
    std::optional<double> open{};
    std::optional<double> high{};
    std::optional<double> low{};
    double close = 0.0;
    std::optional<double> volume{};
    // Average price (intraday).
    std::optional<double> average{};

    static constexpr std::string_view kTypeName = "SharedTrendPoint";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = SharedTrendPoint;
        return lkx::common::FieldList{
            field("time", &R::time),   field("open", &R::open),     field("high", &R::high),      field("low", &R::low),
            field("close", &R::close), field("volume", &R::volume), field("average", &R::average)};
    }
    LKX_RECORD(SharedTrendPoint)
};

struct SharedTrendData {
    std::string secid{};
    std::vector<SharedTrendPoint> points{};

    static constexpr std::string_view kTypeName = "SharedTrendData";
    static constexpr auto fields()
    {
        using lkx::common::field;
        return lkx::common::FieldList{field("secid", &SharedTrendData::secid),
                                      field("points", &SharedTrendData::points)};
    }
    LKX_RECORD(SharedTrendData)
};

struct StockDailyClose {
    std::int64_t epochDay = 0;
    double close = 0.0;

    static constexpr std::string_view kTypeName = "StockDailyClose";
    static constexpr auto fields()
    {
        using lkx::common::field;
        return lkx::common::FieldList{field("epochDay", &StockDailyClose::epochDay),
                                      field("close", &StockDailyClose::close)};
    }
    LKX_RECORD(StockDailyClose)
};

// The daily closes of a range, as the core proved them.
struct StockDailyRange {
    std::vector<StockDailyClose> points{};
    std::vector<std::int64_t> marketDays{};
    std::optional<double> leadingAnchorClose{};
    std::optional<std::int64_t> lastPricedEpochDay{};
    bool isAuthoritativeComplete = false;
    std::string priceSeriesFingerprint{};
    std::string source{};

    // Nothing priced, nothing proved, source "none".
    static StockDailyRange incomplete(std::string fingerprint);

    static constexpr std::string_view kTypeName = "StockDailyRange";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = StockDailyRange;
        return lkx::common::FieldList{field("points", &R::points),
                                      field("marketDays", &R::marketDays),
                                      field("leadingAnchorClose", &R::leadingAnchorClose),
                                      field("lastPricedEpochDay", &R::lastPricedEpochDay),
                                      field("isAuthoritativeComplete", &R::isAuthoritativeComplete),
                                      field("priceSeriesFingerprint", &R::priceSeriesFingerprint),
                                      field("source", &R::source)};
    }
    LKX_RECORD(StockDailyRange)
};

struct StockRangeFetchPayload {
    StockDailyRange range{};
    // Maps a raw execution price of a day onto the adjusted closes; empty when the core gave none.
    lkx::ledger::stock::ExecutionPriceNormalizer normalizeExecutionPrice{};

    static StockRangeFetchPayload incomplete(std::string fingerprint);
};

// ---- Hong Kong funds and listed-fund routes --------------------------------------------------

LKX_ENUM(HkRegularInvestmentVerdictKind, unsupported, supported, normalFund, unverifiable)

struct HkRegularInvestmentVerdict {
    HkRegularInvestmentVerdictKind kind = HkRegularInvestmentVerdictKind::unverifiable;
    // What the user is told; only for `unsupported`.
    std::optional<std::string> message{};

    static constexpr std::string_view kTypeName = "HkRegularInvestmentVerdict";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = HkRegularInvestmentVerdict;
        return lkx::common::FieldList{field("kind", &R::kind), field("message", &R::message)};
    }
    LKX_RECORD(HkRegularInvestmentVerdict)
};

inline constexpr std::string_view kHkNonCnyShareClassMessage =
    "该基金为非人民币份额，当前仅支持人民币份额的香港互认基金定投";

LKX_ENUM(HkFundEntryVerdict, normalFund, hkMutualFund, unverifiable)

LKX_ENUM(ListedFundRoute, pureEtf, lof, other, excluded, unresolved)

} // namespace larkspur::domain
