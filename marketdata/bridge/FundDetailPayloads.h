#pragma once

#include "core/common/Record.h"
#include "core/ledger/FeeSchedule.h"
#include "marketdata/model/FundDetail.h"
#include "marketdata/model/FundHoldings.h"
#include "marketdata/model/NavHistory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The flat records of a fund's detail page data, its holdings, its NAV history and its fee
// schedule, and the one reverse conversion: a fee schedule the app hands back.
namespace lkx::marketdata::bridge {

struct NavPointPayload {
    std::optional<std::int64_t> epochDay{};
    double nav = 0.0;
    std::optional<double> dailyReturn{};

    static constexpr std::string_view kTypeName = "NavPointPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = NavPointPayload;
        return lkx::common::FieldList{field("epochDay", &R::epochDay), field("nav", &R::nav),
                                      field("dailyReturn", &R::dailyReturn)};
    }
    LKX_RECORD(NavPointPayload)
};

struct ReturnRatesPayload {
    std::optional<double> m1{};
    std::optional<double> m3{};
    std::optional<double> m6{};
    std::optional<double> y1{};

    static constexpr std::string_view kTypeName = "ReturnRatesPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = ReturnRatesPayload;
        return lkx::common::FieldList{field("m1", &R::m1), field("m3", &R::m3), field("m6", &R::m6),
                                      field("y1", &R::y1)};
    }
    LKX_RECORD(ReturnRatesPayload)
};

struct AssetAllocationPayload {
    std::optional<double> stockRatio{};
    std::optional<double> bondRatio{};
    std::optional<double> cashRatio{};
    std::optional<double> netAsset{};
    std::optional<std::string> quarter{};

    static constexpr std::string_view kTypeName = "AssetAllocationPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = AssetAllocationPayload;
        return lkx::common::FieldList{field("stockRatio", &R::stockRatio), field("bondRatio", &R::bondRatio),
                                      field("cashRatio", &R::cashRatio), field("netAsset", &R::netAsset),
                                      field("quarter", &R::quarter)};
    }
    LKX_RECORD(AssetAllocationPayload)
};

struct ScalePointPayload {
    std::string quarter{};
    double scale = 0.0;
    std::optional<std::string> mom{};

    static constexpr std::string_view kTypeName = "ScalePointPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = ScalePointPayload;
        return lkx::common::FieldList{field("quarter", &R::quarter), field("scale", &R::scale), field("mom", &R::mom)};
    }
    LKX_RECORD(ScalePointPayload)
};

struct FundManagerPayload {
    std::string name{};
    std::optional<std::string> workTime{};
    std::optional<std::string> fundSize{};
    std::optional<std::string> pic{};

    static constexpr std::string_view kTypeName = "FundManagerPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundManagerPayload;
        return lkx::common::FieldList{field("name", &R::name), field("workTime", &R::workTime),
                                      field("fundSize", &R::fundSize), field("pic", &R::pic)};
    }
    LKX_RECORD(FundManagerPayload)
};

struct RankPointPayload {
    std::optional<std::int64_t> epochDay{};
    std::int32_t rank = 0;
    std::int32_t total = 0;

    static constexpr std::string_view kTypeName = "RankPointPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = RankPointPayload;
        return lkx::common::FieldList{field("epochDay", &R::epochDay), field("rank", &R::rank),
                                      field("total", &R::total)};
    }
    LKX_RECORD(RankPointPayload)
};

struct FundDetailPayload {
    std::string code{};
    std::optional<std::string> name{};
    std::vector<NavPointPayload> navTrend{};
    ReturnRatesPayload returns{};
    std::optional<AssetAllocationPayload> assetAllocation{};
    std::vector<ScalePointPayload> scaleTrend{};
    std::vector<FundManagerPayload> fundManagers{};
    std::vector<RankPointPayload> rateInSimilar{};

    static constexpr std::string_view kTypeName = "FundDetailPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundDetailPayload;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("name", &R::name),
                                      field("navTrend", &R::navTrend),
                                      field("returns", &R::returns),
                                      field("assetAllocation", &R::assetAllocation),
                                      field("scaleTrend", &R::scaleTrend),
                                      field("fundManagers", &R::fundManagers),
                                      field("rateInSimilar", &R::rateInSimilar)};
    }
    LKX_RECORD(FundDetailPayload)
};

struct NavHistoryRangePayload {
    std::string code{};
    std::vector<NavPointPayload> points{};
    std::optional<std::int64_t> requestedFromEpochDay{};
    std::optional<std::int64_t> requestedToEpochDay{};
    std::optional<std::int64_t> completeFromEpochDay{};
    std::optional<std::int64_t> completeThroughEpochDay{};
    bool isAuthoritativeComplete = false;
    // "TREND_FULL_HISTORY", "LSJZ_PAGINATED", "HK_EAST_MONEY_OVERSEAS" or "HK_DANJUAN".
    std::optional<std::string> sourceName{};
    std::int64_t fetchedAtMs = 0;
    std::optional<NavPointPayload> anchorPoint{};
    // "PRESENT", "PROVEN_ABSENT", "INCOMPLETE" or "NOT_REQUIRED".
    std::string anchorStatus{};

    static constexpr std::string_view kTypeName = "NavHistoryRangePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = NavHistoryRangePayload;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("points", &R::points),
                                      field("requestedFromEpochDay", &R::requestedFromEpochDay),
                                      field("requestedToEpochDay", &R::requestedToEpochDay),
                                      field("completeFromEpochDay", &R::completeFromEpochDay),
                                      field("completeThroughEpochDay", &R::completeThroughEpochDay),
                                      field("isAuthoritativeComplete", &R::isAuthoritativeComplete),
                                      field("sourceName", &R::sourceName),
                                      field("fetchedAtMs", &R::fetchedAtMs),
                                      field("anchorPoint", &R::anchorPoint),
                                      field("anchorStatus", &R::anchorStatus)};
    }
    LKX_RECORD(NavHistoryRangePayload)
};

struct FundHoldingPayload {
    std::string code{};
    std::string market{};
    std::string name{};
    double weight = 0.0;

    static constexpr std::string_view kTypeName = "FundHoldingPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundHoldingPayload;
        return lkx::common::FieldList{field("code", &R::code), field("market", &R::market), field("name", &R::name),
                                      field("weight", &R::weight)};
    }
    LKX_RECORD(FundHoldingPayload)
};

struct FundHoldingsPayload {
    std::string fundCode{};
    std::string reportQuarter{};
    std::optional<double> stockPosition{};
    std::vector<FundHoldingPayload> stocks{};

    static constexpr std::string_view kTypeName = "FundHoldingsPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundHoldingsPayload;
        return lkx::common::FieldList{field("fundCode", &R::fundCode), field("reportQuarter", &R::reportQuarter),
                                      field("stockPosition", &R::stockPosition), field("stocks", &R::stocks)};
    }
    LKX_RECORD(FundHoldingsPayload)
};

// Name first, as its core record.
struct HoldingQuotePayload {
    std::string name{};
    std::string code{};
    std::string market{};
    double weight = 0.0;
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "HoldingQuotePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingQuotePayload;
        return lkx::common::FieldList{field("name", &R::name), field("code", &R::code), field("market", &R::market),
                                      field("weight", &R::weight), field("changeRate", &R::changeRate)};
    }
    LKX_RECORD(HoldingQuotePayload)
};

struct PurchaseFeeRulePayload {
    double minAmount = 0.0;
    std::optional<double> maxAmount{};
    std::optional<double> sourcePercent{};
    std::optional<double> discountedPercent{};
    std::optional<double> fixedFee{};

    static constexpr std::string_view kTypeName = "PurchaseFeeRulePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = PurchaseFeeRulePayload;
        return lkx::common::FieldList{field("minAmount", &R::minAmount), field("maxAmount", &R::maxAmount),
                                      field("sourcePercent", &R::sourcePercent),
                                      field("discountedPercent", &R::discountedPercent),
                                      field("fixedFee", &R::fixedFee)};
    }
    LKX_RECORD(PurchaseFeeRulePayload)
};

struct RedemptionFeeRulePayload {
    std::int64_t minHoldingDays = 0;
    std::optional<std::int64_t> maxHoldingDays{};
    std::optional<double> percent{};
    std::optional<double> fixedFee{};

    static constexpr std::string_view kTypeName = "RedemptionFeeRulePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = RedemptionFeeRulePayload;
        return lkx::common::FieldList{field("minHoldingDays", &R::minHoldingDays),
                                      field("maxHoldingDays", &R::maxHoldingDays), field("percent", &R::percent),
                                      field("fixedFee", &R::fixedFee)};
    }
    LKX_RECORD(RedemptionFeeRulePayload)
};

struct FeeSchedulePayload {
    std::string fundCode{};
    std::optional<double> purchaseFeeRate{};
    std::optional<double> purchaseSourceFeeRate{};
    std::vector<PurchaseFeeRulePayload> purchaseRules{};
    std::vector<RedemptionFeeRulePayload> redemptionRules{};

    static constexpr std::string_view kTypeName = "FeeSchedulePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FeeSchedulePayload;
        return lkx::common::FieldList{field("fundCode", &R::fundCode), field("purchaseFeeRate", &R::purchaseFeeRate),
                                      field("purchaseSourceFeeRate", &R::purchaseSourceFeeRate),
                                      field("purchaseRules", &R::purchaseRules),
                                      field("redemptionRules", &R::redemptionRules)};
    }
    LKX_RECORD(FeeSchedulePayload)
};

struct FeeScheduleFetchResultPayload {
    FeeSchedulePayload schedule{};
    std::optional<std::string> source{};
    std::optional<std::int64_t> fetchedAtEpochMillis{};
    // "LIVE", "CACHED" or "UNAVAILABLE".
    std::string cacheState{};
    std::int32_t providerVersion = 0;

    static constexpr std::string_view kTypeName = "FeeScheduleFetchResultPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FeeScheduleFetchResultPayload;
        return lkx::common::FieldList{field("schedule", &R::schedule), field("source", &R::source),
                                      field("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
                                      field("cacheState", &R::cacheState),
                                      field("providerVersion", &R::providerVersion)};
    }
    LKX_RECORD(FeeScheduleFetchResultPayload)
};

NavPointPayload toPayload(const model::NavPoint& point);
FundDetailPayload toPayload(const model::FundDetail& detail);
NavHistoryRangePayload toPayload(const model::NavHistoryRangeResult& range);
FundHoldingsPayload toPayload(const model::FundHoldings& holdings);
HoldingQuotePayload toPayload(const model::HoldingQuote& quote);
FeeSchedulePayload toPayload(const ledger::FeeSchedule& schedule);
FeeScheduleFetchResultPayload toPayload(const ledger::FeeScheduleFetchResult& result);

// The core schedule of a payload the app hands back: the only road from a flat schedule to the
// ledger's, so the estimates and the fee forms read a schedule the same way. Rule order is kept
// (the first matching band decides).
ledger::FeeSchedule toDomain(const FeeSchedulePayload& schedule);

} // namespace lkx::marketdata::bridge
