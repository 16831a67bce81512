#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace larkspur::models {

// One materialised period of a plan; matched by naturalKey (plan id and period index). The
// resolved fee rule is flattened into the feeRule... fields and exists when feeRuleMinAmount does.
struct RegularInvestmentPeriodDO {
    std::string id{};
    std::string planId{};
    std::int64_t periodIndex = 0;
    std::int64_t scheduleVersion = 0;
    double amountSnapshot = 0.0;
    std::string frequencySnapshotRaw{};
    std::optional<std::int32_t> deductionDaySnapshot{};
    std::string feePolicySnapshotRaw{};
    std::optional<double> manualFeeRateSnapshot{};
    std::int64_t nominalDate = 0;
    std::int64_t effectiveDeductionDate = 0;
    std::int64_t expectedNavDate = 0;
    std::string statusRaw{};
    std::optional<std::string> draftId{};
    std::optional<std::string> transactionId{};
    std::optional<std::int64_t> actualOrderDate{};
    std::optional<bool> actualBefore1500{};
    std::optional<std::string> feeScheduleFingerprint{};
    std::optional<std::int64_t> feeScheduleFetchedAt{};
    std::optional<std::string> feeScheduleSource{};
    std::string feeDataStatusRaw{};
    std::optional<double> feeRuleMinAmount{};
    std::optional<double> feeRuleMaxAmount{};
    std::optional<double> feeRuleSourcePercent{};
    std::optional<double> feeRuleDiscountedPercent{};
    std::optional<double> feeRuleFixedFee{};
    std::optional<std::string> cancelReasonRaw{};
    std::optional<std::string> lastErrorCode{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::string naturalKey{};

    // The plan id in lower case, "|", the period index in decimal.
    static std::string makeNaturalKey(std::string_view planId, std::int64_t periodIndex);
    RegularInvestmentPeriodDO& withNaturalKey();

    static constexpr std::string_view kTypeName = "RegularInvestmentPeriodDO";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = RegularInvestmentPeriodDO;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("planId", &R::planId),
                                      required("periodIndex", &R::periodIndex),
                                      required("scheduleVersion", &R::scheduleVersion),
                                      required("amountSnapshot", &R::amountSnapshot),
                                      required("frequencySnapshotRaw", &R::frequencySnapshotRaw),
                                      field("deductionDaySnapshot", &R::deductionDaySnapshot),
                                      required("feePolicySnapshotRaw", &R::feePolicySnapshotRaw),
                                      field("manualFeeRateSnapshot", &R::manualFeeRateSnapshot),
                                      required("nominalDate", &R::nominalDate),
                                      required("effectiveDeductionDate", &R::effectiveDeductionDate),
                                      required("expectedNavDate", &R::expectedNavDate),
                                      required("statusRaw", &R::statusRaw),
                                      field("draftId", &R::draftId),
                                      field("transactionId", &R::transactionId),
                                      field("actualOrderDate", &R::actualOrderDate),
                                      field("actualBefore1500", &R::actualBefore1500),
                                      field("feeScheduleFingerprint", &R::feeScheduleFingerprint),
                                      field("feeScheduleFetchedAt", &R::feeScheduleFetchedAt),
                                      field("feeScheduleSource", &R::feeScheduleSource),
                                      required("feeDataStatusRaw", &R::feeDataStatusRaw),
                                      field("feeRuleMinAmount", &R::feeRuleMinAmount),
                                      field("feeRuleMaxAmount", &R::feeRuleMaxAmount),
                                      field("feeRuleSourcePercent", &R::feeRuleSourcePercent),
                                      field("feeRuleDiscountedPercent", &R::feeRuleDiscountedPercent),
                                      field("feeRuleFixedFee", &R::feeRuleFixedFee),
                                      field("cancelReasonRaw", &R::cancelReasonRaw),
                                      field("lastErrorCode", &R::lastErrorCode),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt),
                                      required("naturalKey", &R::naturalKey)};
    }
    LKX_RECORD(RegularInvestmentPeriodDO)
};

} // namespace larkspur::models
