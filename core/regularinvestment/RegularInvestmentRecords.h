#pragma once

#include "core/common/Record.h"
#include "core/regularinvestment/RiEnums.h"

#include <cstdint>
#include <optional>
#include <string>

// The records of a regular-investment plan: the plan, its versioned schedule revisions and the
// periods the schedule produces. Plain values that check nothing (the plan validator judges them).
// Days are epoch days of the UTC+8 wall clock, instants epoch milliseconds, money yuan and rates
// per cent. Their JSON form is the backup document's: read with unknown keys skipped and written
// with every field (common::JsonWriteOptions::encodeDefaults), absent values as null.
namespace lkx::regularinvestment {

// The purchase fee tier that applied to a period's amount when its fee data was resolved.
struct RiResolvedFeeRule {
    double minAmount = 0.0;
    // Absent for a tier open upwards.
    std::optional<double> maxAmount{};
    std::optional<double> sourcePercent{};
    std::optional<double> discountedPercent{};
    std::optional<double> fixedFee{};

    static constexpr std::string_view kTypeName = "RiResolvedFeeRule";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = RiResolvedFeeRule;
        return lkx::common::FieldList{required("minAmount", &R::minAmount), field("maxAmount", &R::maxAmount),
                                      field("sourcePercent", &R::sourcePercent),
                                      field("discountedPercent", &R::discountedPercent),
                                      field("fixedFee", &R::fixedFee)};
    }
    LKX_RECORD(RiResolvedFeeRule)
};

// A recurring fixed-amount purchase of one fund in one account; its schedule lives in revisions.
struct RegularInvestmentPlan {
    std::string id{};
    std::string walletId{};
    std::string fundCode{};
    // Shown when the account holds no such fund, so never blank.
    std::string fundNameSnapshot{};
    // The account's holding of the fund, once one is known.
    std::optional<std::string> fundId{};
    std::int64_t currentScheduleVersion = 1;
    RiPlanStatus status = RiPlanStatus::ACTIVE;
    RiPlanHealthStatus healthStatus = RiPlanHealthStatus::READY;
    std::optional<std::string> lastErrorCode{};
    std::optional<std::int64_t> lastCheckedAt{};
    // One more than the highest period index stored for the plan.
    std::int64_t nextPeriodIndex = 1;
    std::optional<std::string> memo{};
    bool autoConfirm = false;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    static constexpr std::string_view kTypeName = "RegularInvestmentPlan";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = RegularInvestmentPlan;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode),
                                      required("fundNameSnapshot", &R::fundNameSnapshot),
                                      field("fundId", &R::fundId),
                                      required("currentScheduleVersion", &R::currentScheduleVersion),
                                      required("status", &R::status),
                                      field("healthStatus", &R::healthStatus),
                                      field("lastErrorCode", &R::lastErrorCode),
                                      field("lastCheckedAt", &R::lastCheckedAt),
                                      required("nextPeriodIndex", &R::nextPeriodIndex),
                                      field("memo", &R::memo),
                                      field("autoConfirm", &R::autoConfirm),
                                      field("createdAt", &R::createdAt),
                                      field("updatedAt", &R::updatedAt)};
    }
    LKX_RECORD(RegularInvestmentPlan)
};

// One version of a plan's schedule, governing from its effective day until the next version's.
struct RegularInvestmentScheduleRevision {
    static constexpr std::int32_t DEFAULT_REMINDER_MINUTE_OF_DAY = 570;
    static constexpr std::int32_t MINUTES_PER_DAY = 1440;

    std::string id{};
    std::string planId{};
    std::int64_t scheduleVersion = 1;
    std::int64_t effectiveFromDate = 0;
    RiPlanStatus planStatus = RiPlanStatus::ACTIVE;
    double amount = 0.0;
    RiFrequency frequency = RiFrequency::MONTHLY;
    // Weekday 1..5 for WEEKLY and BIWEEKLY, day of month 1..31 for MONTHLY, absent for DAILY.
    std::optional<std::int32_t> deductionDay{};
    RiFeePolicy feePolicy = RiFeePolicy::PLATFORM_SCHEDULE;
    // Per cent; present exactly with USER_OVERRIDE.
    std::optional<double> manualFeeRate{};
    // Every revision carries it; only the earliest one's is read.
    std::int64_t startDate = 0;
    bool reminderEnabled = true;
    std::int32_t reminderMinuteOfDay = DEFAULT_REMINDER_MINUTE_OF_DAY;
    std::int64_t createdAt = 0;

    static constexpr std::string_view kTypeName = "RegularInvestmentScheduleRevision";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = RegularInvestmentScheduleRevision;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("planId", &R::planId),
                                      required("scheduleVersion", &R::scheduleVersion),
                                      required("effectiveFromDate", &R::effectiveFromDate),
                                      required("planStatus", &R::planStatus),
                                      required("amount", &R::amount),
                                      required("frequency", &R::frequency),
                                      field("deductionDay", &R::deductionDay),
                                      field("feePolicy", &R::feePolicy),
                                      field("manualFeeRate", &R::manualFeeRate),
                                      required("startDate", &R::startDate),
                                      field("reminderEnabled", &R::reminderEnabled),
                                      field("reminderMinuteOfDay", &R::reminderMinuteOfDay),
                                      field("createdAt", &R::createdAt)};
    }
    LKX_RECORD(RegularInvestmentScheduleRevision)
};

// One deduction of a plan. The snapshot fields copy the revision in force on the nominal date as
// it was when the period was derived.
struct RegularInvestmentPeriod {
    std::string id{};
    std::string planId{};
    std::int64_t periodIndex = 1;
    std::int64_t scheduleVersion = 1;
    double amountSnapshot = 0.0;
    RiFrequency frequencySnapshot = RiFrequency::MONTHLY;
    std::optional<std::int32_t> deductionDaySnapshot{};
    RiFeePolicy feePolicySnapshot = RiFeePolicy::PLATFORM_SCHEDULE;
    std::optional<double> manualFeeRateSnapshot{};
    std::int64_t nominalDate = 0;
    // The trading day the deduction is taken, on or after the nominal date.
    std::int64_t effectiveDeductionDate = 0;
    // The day whose official NAV prices the purchase.
    std::int64_t expectedNavDate = 0;
    RiPeriodStatus status = RiPeriodStatus::PENDING_DRAFT;
    std::optional<std::string> draftId{};
    std::optional<std::string> transactionId{};
    std::optional<std::int64_t> actualOrderDate{};
    // Present only with actualOrderDate.
    std::optional<bool> actualBefore1500{};
    std::optional<std::string> feeScheduleFingerprint{};
    std::optional<std::int64_t> feeScheduleFetchedAt{};
    std::optional<std::string> feeScheduleSource{};
    RiFeeDataStatus feeDataStatus = RiFeeDataStatus::UNKNOWN;
    std::optional<RiResolvedFeeRule> resolvedFeeRule{};
    // Present exactly when the status is CANCELLED.
    std::optional<RiCancelReason> cancelReason{};
    std::optional<std::string> lastErrorCode{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    static constexpr std::string_view kTypeName = "RegularInvestmentPeriod";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = RegularInvestmentPeriod;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("planId", &R::planId),
                                      required("periodIndex", &R::periodIndex),
                                      required("scheduleVersion", &R::scheduleVersion),
                                      required("amountSnapshot", &R::amountSnapshot),
                                      required("frequencySnapshot", &R::frequencySnapshot),
                                      field("deductionDaySnapshot", &R::deductionDaySnapshot),
                                      field("feePolicySnapshot", &R::feePolicySnapshot),
                                      field("manualFeeRateSnapshot", &R::manualFeeRateSnapshot),
                                      required("nominalDate", &R::nominalDate),
                                      required("effectiveDeductionDate", &R::effectiveDeductionDate),
                                      required("expectedNavDate", &R::expectedNavDate),
                                      required("status", &R::status),
                                      field("draftId", &R::draftId),
                                      field("transactionId", &R::transactionId),
                                      field("actualOrderDate", &R::actualOrderDate),
                                      field("actualBefore1500", &R::actualBefore1500),
                                      field("feeScheduleFingerprint", &R::feeScheduleFingerprint),
                                      field("feeScheduleFetchedAt", &R::feeScheduleFetchedAt),
                                      field("feeScheduleSource", &R::feeScheduleSource),
                                      field("feeDataStatus", &R::feeDataStatus),
                                      field("resolvedFeeRule", &R::resolvedFeeRule),
                                      field("cancelReason", &R::cancelReason),
                                      field("lastErrorCode", &R::lastErrorCode),
                                      field("createdAt", &R::createdAt),
                                      field("updatedAt", &R::updatedAt)};
    }
    LKX_RECORD(RegularInvestmentPeriod)
};

} // namespace lkx::regularinvestment
