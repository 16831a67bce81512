#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lkx::ledger {

// One purchase band by gross amount, in yuan: [minAmount, maxAmount). Rates are percent numbers.
struct PurchaseFeeRule {
    double minAmount = 0.0;
    // Absent: open upwards.
    std::optional<double> maxAmount{};
    // Undiscounted rate.
    std::optional<double> sourcePercent{};
    // Charged instead of the source rate when present.
    std::optional<double> discountedPercent{};
    // Charged per purchase instead of either rate when present.
    std::optional<double> fixedFee{};

    static constexpr std::string_view kTypeName = "PurchaseFeeRule";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = PurchaseFeeRule;
        return lkx::common::FieldList{required("minAmount", &R::minAmount), field("maxAmount", &R::maxAmount),
                                      field("sourcePercent", &R::sourcePercent),
                                      field("discountedPercent", &R::discountedPercent),
                                      field("fixedFee", &R::fixedFee)};
    }
    LKX_RECORD(PurchaseFeeRule)
};

// One redemption band by holding period, in days: [minHoldingDays, maxHoldingDays).
struct RedemptionFeeRule {
    std::int64_t minHoldingDays = 0;
    std::optional<std::int64_t> maxHoldingDays{};
    // Percent of the redemption value (shares times NAV).
    std::optional<double> percent{};
    // Yuan; with a percent as well, the larger of the two fees is charged.
    std::optional<double> fixedFee{};

    static constexpr std::string_view kTypeName = "RedemptionFeeRule";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = RedemptionFeeRule;
        return lkx::common::FieldList{required("minHoldingDays", &R::minHoldingDays),
                                      field("maxHoldingDays", &R::maxHoldingDays), field("percent", &R::percent),
                                      field("fixedFee", &R::fixedFee)};
    }
    LKX_RECORD(RedemptionFeeRule)
};

// The fees of one fund. Bands are kept in the order the builder gave them: lookups take the
// first band that covers a value, so that order decides between overlapping bands.
struct FeeSchedule {
    std::string fundCode{};
    // Used for a purchase that no band covers.
    std::optional<double> purchaseFeeRate{};
    std::optional<double> purchaseSourceFeeRate{};
    std::vector<PurchaseFeeRule> purchaseRules{};
    std::vector<RedemptionFeeRule> redemptionRules{};

    static constexpr std::string_view kTypeName = "FeeSchedule";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = FeeSchedule;
        return lkx::common::FieldList{required("fundCode", &R::fundCode), field("purchaseFeeRate", &R::purchaseFeeRate),
                                      field("purchaseSourceFeeRate", &R::purchaseSourceFeeRate),
                                      field("purchaseRules", &R::purchaseRules),
                                      field("redemptionRules", &R::redemptionRules)};
    }
    LKX_RECORD(FeeSchedule)
};

// Where a schedule handed out by the fee repository came from.
LKX_ENUM(FeeScheduleCacheState, LIVE, CACHED, UNAVAILABLE)

struct FeeScheduleFetchResult {
    FeeSchedule schedule{};
    std::optional<std::string> source{};
    std::optional<std::int64_t> fetchedAtEpochMillis{};
    FeeScheduleCacheState cacheState = FeeScheduleCacheState::UNAVAILABLE;
    std::int32_t providerVersion = 0;

    // Only the origin counts: a live or cached schedule without any rate or band is still usable.
    bool hasUsableData() const { return cacheState != FeeScheduleCacheState::UNAVAILABLE; }

    static FeeScheduleFetchResult unavailable(std::string fundCode, std::int32_t providerVersion)
    {
        FeeScheduleFetchResult r;
        r.schedule.fundCode = std::move(fundCode);
        r.providerVersion = providerVersion;
        return r;
    }

    static constexpr std::string_view kTypeName = "FeeScheduleFetchResult";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = FeeScheduleFetchResult;
        return lkx::common::FieldList{required("schedule", &R::schedule), field("source", &R::source),
                                      field("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
                                      field("cacheState", &R::cacheState),
                                      field("providerVersion", &R::providerVersion)};
    }
    LKX_RECORD(FeeScheduleFetchResult)
};

} // namespace lkx::ledger
