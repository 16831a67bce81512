#include "app/models/RegularInvestmentConversion.h"

#include "app/models/RowCheck.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace larkspur::models {

namespace ri = lkx::regularinvestment;

namespace {

std::optional<std::string> lowerOptional(const std::optional<std::string>& text)
{
    return text ? std::optional<std::string>(lkx::common::asciiLower(*text)) : std::nullopt;
}

std::optional<std::string> uuidOptional(const std::optional<std::string>& text)
{
    return text ? std::optional<std::string>(RegularInvestmentConversion::entityUuid(*text)) : std::nullopt;
}

// Stored texts name entries exactly; anything else reads as the field's fallback.
template <class E> E entryOr(std::string_view raw, E fallback)
{
    return lkx::common::enumFromName<E>(raw).value_or(fallback);
}

template <class E> std::string raw(E value)
{
    return std::string(lkx::common::enumName(value));
}

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t start)
{
    std::uint64_t h = start;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace

std::string RegularInvestmentConversion::entityUuid(std::string_view text)
{
    std::string id = lkx::common::asciiLower(text);
    if (lkx::common::isUuid(id))
        return id;

    const std::uint64_t a = fnv1a(text, 0xcbf29ce484222325ULL) ^ (text.size() * 0x9e3779b1ULL);
    const std::uint64_t b = a ^ fnv1a(text, 0x9e3779b97f4a7c15ULL);
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(a >> (56 - 8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(b >> (56 - 8 * i));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);

    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

ri::RegularInvestmentPlan RegularInvestmentConversion::corePlan(const RegularInvestmentPlanDO& row)
{
    return {.id = lkx::common::asciiLower(row.id),
            .walletId = lkx::common::asciiLower(row.walletId),
            .fundCode = row.fundCode,
            .fundNameSnapshot = row.fundNameSnapshot,
            .fundId = lowerOptional(row.fundId),
            .currentScheduleVersion = row.currentScheduleVersion,
            .status = entryOr(row.statusRaw, ri::RiPlanStatus::ACTIVE),
            .healthStatus = entryOr(row.healthStatusRaw, ri::RiPlanHealthStatus::READY),
            .lastErrorCode = row.lastErrorCode,
            .lastCheckedAt = row.lastCheckedAt,
            .nextPeriodIndex = row.nextPeriodIndex,
            .memo = row.memo,
            .autoConfirm = row.autoConfirm,
            .createdAt = row.createdAt,
            .updatedAt = row.updatedAt};
}

RegularInvestmentPlanDO RegularInvestmentConversion::doPlan(const ri::RegularInvestmentPlan& plan)
{
    return {.id = entityUuid(plan.id),
            .walletId = entityUuid(plan.walletId),
            .fundCode = plan.fundCode,
            .fundNameSnapshot = plan.fundNameSnapshot,
            .fundId = uuidOptional(plan.fundId),
            .currentScheduleVersion = plan.currentScheduleVersion,
            .statusRaw = raw(plan.status),
            .healthStatusRaw = raw(plan.healthStatus),
            .lastErrorCode = plan.lastErrorCode,
            .lastCheckedAt = plan.lastCheckedAt,
            .nextPeriodIndex = plan.nextPeriodIndex,
            .memo = plan.memo,
            .autoConfirm = plan.autoConfirm,
            .createdAt = plan.createdAt,
            .updatedAt = plan.updatedAt};
}

ri::RegularInvestmentScheduleRevision
RegularInvestmentConversion::coreRevision(const RegularInvestmentScheduleRevisionDO& row)
{
    return {.id = lkx::common::asciiLower(row.id),
            .planId = lkx::common::asciiLower(row.planId),
            .scheduleVersion = row.scheduleVersion,
            .effectiveFromDate = row.effectiveFromDate,
            .planStatus = entryOr(row.planStatusRaw, ri::RiPlanStatus::ACTIVE),
            .amount = row.amount,
            .frequency = entryOr(row.frequencyRaw, ri::RiFrequency::MONTHLY),
            .deductionDay = row.deductionDay,
            .feePolicy = entryOr(row.feePolicyRaw, ri::RiFeePolicy::PLATFORM_SCHEDULE),
            .manualFeeRate = row.manualFeeRate,
            .startDate = row.startDate,
            .reminderEnabled = row.reminderEnabled,
            .reminderMinuteOfDay = row.reminderMinuteOfDay,
            .createdAt = row.createdAt};
}

RegularInvestmentScheduleRevisionDO
RegularInvestmentConversion::doRevision(const ri::RegularInvestmentScheduleRevision& revision)
{
    RegularInvestmentScheduleRevisionDO row{.id = entityUuid(revision.id),
                                            .planId = entityUuid(revision.planId),
                                            .scheduleVersion = revision.scheduleVersion,
                                            .effectiveFromDate = revision.effectiveFromDate,
                                            .planStatusRaw = raw(revision.planStatus),
                                            .amount = revision.amount,
                                            .frequencyRaw = raw(revision.frequency),
                                            .deductionDay = revision.deductionDay,
                                            .feePolicyRaw = raw(revision.feePolicy),
                                            .manualFeeRate = revision.manualFeeRate,
                                            .startDate = revision.startDate,
                                            .reminderEnabled = revision.reminderEnabled,
                                            .reminderMinuteOfDay = revision.reminderMinuteOfDay,
                                            .createdAt = revision.createdAt};
    row.withNaturalKey();
    return row;
}

std::optional<ri::RiResolvedFeeRule> RegularInvestmentConversion::coreFeeRule(const RegularInvestmentPeriodDO& row)
{
    if (!row.feeRuleMinAmount)
        return std::nullopt;
    return ri::RiResolvedFeeRule{.minAmount = *row.feeRuleMinAmount,
                                 .maxAmount = row.feeRuleMaxAmount,
                                 .sourcePercent = row.feeRuleSourcePercent,
                                 .discountedPercent = row.feeRuleDiscountedPercent,
                                 .fixedFee = row.feeRuleFixedFee};
}

ri::RegularInvestmentPeriod RegularInvestmentConversion::corePeriod(const RegularInvestmentPeriodDO& row)
{
    std::optional<ri::RiCancelReason> cancelReason;
    if (row.cancelReasonRaw)
        cancelReason = lkx::common::enumFromName<ri::RiCancelReason>(*row.cancelReasonRaw);
    return {.id = lkx::common::asciiLower(row.id),
            .planId = lkx::common::asciiLower(row.planId),
            .periodIndex = row.periodIndex,
            .scheduleVersion = row.scheduleVersion,
            .amountSnapshot = row.amountSnapshot,
            .frequencySnapshot = entryOr(row.frequencySnapshotRaw, ri::RiFrequency::MONTHLY),
            .deductionDaySnapshot = row.deductionDaySnapshot,
            .feePolicySnapshot = entryOr(row.feePolicySnapshotRaw, ri::RiFeePolicy::PLATFORM_SCHEDULE),
            .manualFeeRateSnapshot = row.manualFeeRateSnapshot,
            .nominalDate = row.nominalDate,
            .effectiveDeductionDate = row.effectiveDeductionDate,
            .expectedNavDate = row.expectedNavDate,
            .status = entryOr(row.statusRaw, ri::RiPeriodStatus::PENDING_DRAFT),
            .draftId = lowerOptional(row.draftId),
            .transactionId = lowerOptional(row.transactionId),
            .actualOrderDate = row.actualOrderDate,
            .actualBefore1500 = row.actualBefore1500,
            .feeScheduleFingerprint = row.feeScheduleFingerprint,
            .feeScheduleFetchedAt = row.feeScheduleFetchedAt,
            .feeScheduleSource = row.feeScheduleSource,
            .feeDataStatus = entryOr(row.feeDataStatusRaw, ri::RiFeeDataStatus::UNKNOWN),
            .resolvedFeeRule = coreFeeRule(row),
            .cancelReason = cancelReason,
            .lastErrorCode = row.lastErrorCode,
            .createdAt = row.createdAt,
            .updatedAt = row.updatedAt};
}

RegularInvestmentPeriodDO RegularInvestmentConversion::doPeriod(const ri::RegularInvestmentPeriod& period)
{
    const auto& rule = period.resolvedFeeRule;
    RegularInvestmentPeriodDO row{
        .id = entityUuid(period.id),
        .planId = entityUuid(period.planId),
        .periodIndex = period.periodIndex,
        .scheduleVersion = period.scheduleVersion,
        .amountSnapshot = period.amountSnapshot,
        .frequencySnapshotRaw = raw(period.frequencySnapshot),
        .deductionDaySnapshot = period.deductionDaySnapshot,
        .feePolicySnapshotRaw = raw(period.feePolicySnapshot),
        .manualFeeRateSnapshot = period.manualFeeRateSnapshot,
        .nominalDate = period.nominalDate,
        .effectiveDeductionDate = period.effectiveDeductionDate,
        .expectedNavDate = period.expectedNavDate,
        .statusRaw = raw(period.status),
        .draftId = uuidOptional(period.draftId),
        .transactionId = uuidOptional(period.transactionId),
        .actualOrderDate = period.actualOrderDate,
        .actualBefore1500 = period.actualBefore1500,
        .feeScheduleFingerprint = period.feeScheduleFingerprint,
        .feeScheduleFetchedAt = period.feeScheduleFetchedAt,
        .feeScheduleSource = period.feeScheduleSource,
        .feeDataStatusRaw = raw(period.feeDataStatus),
        .feeRuleMinAmount = rule ? std::optional<double>(rule->minAmount) : std::nullopt,
        .feeRuleMaxAmount = rule ? rule->maxAmount : std::nullopt,
        .feeRuleSourcePercent = rule ? rule->sourcePercent : std::nullopt,
        .feeRuleDiscountedPercent = rule ? rule->discountedPercent : std::nullopt,
        .feeRuleFixedFee = rule ? rule->fixedFee : std::nullopt,
        .cancelReasonRaw = period.cancelReason ? std::optional<std::string>(raw(*period.cancelReason)) : std::nullopt,
        .lastErrorCode = period.lastErrorCode,
        .createdAt = period.createdAt,
        .updatedAt = period.updatedAt};
    row.withNaturalKey();
    return row;
}

std::optional<lkx::ledger::LedgerError> RegularInvestmentConversion::rowFault(const RegularInvestmentPlanDO& r)
{
    return RowCheck("RegularInvestmentPlan", r.id)
        .id("id", r.id)
        .id("walletId", r.walletId)
        .optionalId("fundId", r.fundId)
        .entry<ri::RiPlanStatus>("statusRaw", r.statusRaw)
        .entry<ri::RiPlanHealthStatus>("healthStatusRaw", r.healthStatusRaw)
        .result();
}

std::optional<lkx::ledger::LedgerError>
RegularInvestmentConversion::rowFault(const RegularInvestmentScheduleRevisionDO& r)
{
    return RowCheck("RegularInvestmentScheduleRevision", r.id)
        .id("id", r.id)
        .id("planId", r.planId)
        .entry<ri::RiPlanStatus>("planStatusRaw", r.planStatusRaw)
        .entry<ri::RiFrequency>("frequencyRaw", r.frequencyRaw)
        .entry<ri::RiFeePolicy>("feePolicyRaw", r.feePolicyRaw)
        .result();
}

std::optional<lkx::ledger::LedgerError> RegularInvestmentConversion::rowFault(const RegularInvestmentPeriodDO& r)
{
    return RowCheck("RegularInvestmentPeriod", r.id)
        .id("id", r.id)
        .id("planId", r.planId)
        .optionalId("draftId", r.draftId)
        .optionalId("transactionId", r.transactionId)
        .entry<ri::RiFrequency>("frequencySnapshotRaw", r.frequencySnapshotRaw)
        .entry<ri::RiFeePolicy>("feePolicySnapshotRaw", r.feePolicySnapshotRaw)
        .entry<ri::RiPeriodStatus>("statusRaw", r.statusRaw)
        .entry<ri::RiFeeDataStatus>("feeDataStatusRaw", r.feeDataStatusRaw)
        .optionalEntry<ri::RiCancelReason>("cancelReasonRaw", r.cancelReasonRaw)
        .result();
}

} // namespace larkspur::models
