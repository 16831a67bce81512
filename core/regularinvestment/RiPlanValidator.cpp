#include "core/regularinvestment/RiPlanValidator.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerRounding.h"

#include <cmath>

namespace lkx::regularinvestment {

namespace {

using Problem = std::optional<RiPlanInvalidError>;
using R = RiPlanInvalidReason;

Problem invalid(RiPlanInvalidReason reason, const std::string& message)
{
    return RiPlanInvalidError(reason, message);
}

std::string num(std::int64_t value)
{
    return common::formatInt(value);
}

std::string optionalNum(std::optional<std::int32_t> value)
{
    return value ? common::formatInt(*value) : "null";
}

std::string name(auto entry)
{
    return std::string(common::enumName(entry));
}

// Ids are lower-case UUID texts, so upper-case letters fail as much as blanks and padding.
Problem idProblem(std::string_view label, const std::string& value, RiPlanInvalidReason reason)
{
    const bool ok = !common::isUnicodeBlank(value) && common::trimUnicodeWhiteSpace(value) == value &&
                    common::asciiLower(value) == value;
    if (ok)
        return std::nullopt;
    return invalid(reason, std::string(label) + "(" + value + ") must be non-blank lowercase without padding");
}

Problem amountProblem(double amount)
{
    if (!std::isfinite(amount) || amount <= 0)
        return invalid(R::AMOUNT_INVALID, "amount(" + common::formatDouble(amount) + ") must be > 0");
    if (!ledger::LedgerRounding::hasAtMostDecimals(amount, 2))
        return invalid(R::AMOUNT_INVALID, "amount(" + common::formatDouble(amount) + ") exceeds 2 decimals");
    return std::nullopt;
}

Problem deductionDayProblem(RiFrequency frequency, std::optional<std::int32_t> day)
{
    switch (frequency) {
    case RiFrequency::WEEKLY:
    case RiFrequency::BIWEEKLY:
        if (!day || *day < 1 || *day > 5)
            return invalid(R::DEDUCTION_DAY_INVALID,
                           name(frequency) + " deductionDay(" + optionalNum(day) + ") must be in 1..5 (Mon-Fri)");
        return std::nullopt;
    case RiFrequency::MONTHLY:
        if (!day || *day < 1 || *day > 31)
            return invalid(R::DEDUCTION_DAY_INVALID, "MONTHLY deductionDay(" + optionalNum(day) + ") must be in 1..31");
        return std::nullopt;
    case RiFrequency::DAILY:
        if (day)
            return invalid(R::DEDUCTION_DAY_INVALID, "DAILY must not carry deductionDay, got " + num(*day));
        return std::nullopt;
    }
    return std::nullopt;
}

Problem feePolicyProblem(RiFeePolicy policy, std::optional<double> rate)
{
    if (policy == RiFeePolicy::PLATFORM_SCHEDULE) {
        if (rate)
            return invalid(R::FEE_POLICY_INVALID, "PLATFORM_SCHEDULE must not carry manualFeeRate");
        return std::nullopt;
    }
    if (!rate)
        return invalid(R::FEE_POLICY_INVALID, "USER_OVERRIDE requires manualFeeRate");
    if (!std::isfinite(*rate) || *rate < 0 || *rate > 100)
        return invalid(R::MANUAL_FEE_RATE_INVALID,
                       "manualFeeRate(" + common::formatDouble(*rate) + ") must be in 0.0..100.0");
    if (!ledger::LedgerRounding::hasAtMostDecimals(*rate, 4))
        return invalid(R::MANUAL_FEE_RATE_INVALID,
                       "manualFeeRate(" + common::formatDouble(*rate) + ") exceeds 4 decimals");
    return std::nullopt;
}

Problem statusFieldsProblem(const RegularInvestmentPeriod& p)
{
    const bool draft = p.draftId.has_value();
    const bool transaction = p.transactionId.has_value();
    const bool reason = p.cancelReason.has_value();
    switch (p.status) {
    case RiPeriodStatus::PENDING_DRAFT:
    case RiPeriodStatus::PAUSED:
    case RiPeriodStatus::TOO_OLD_NOT_TRACKED:
        if (draft || transaction || reason)
            return invalid(R::PERIOD_STATUS_FIELDS_INVALID,
                           name(p.status) + " must not carry draftId/transactionId/cancelReason");
        return std::nullopt;
    case RiPeriodStatus::WAITING_NAV:
    case RiPeriodStatus::READY_TO_CONFIRM:
        if (!draft || transaction || reason)
            return invalid(R::PERIOD_STATUS_FIELDS_INVALID,
                           name(p.status) + " requires draftId and forbids transactionId/cancelReason");
        return std::nullopt;
    case RiPeriodStatus::CONFIRMED:
        if (!transaction || reason)
            return invalid(R::PERIOD_STATUS_FIELDS_INVALID,
                           "CONFIRMED requires transactionId and forbids cancelReason");
        return std::nullopt;
    case RiPeriodStatus::CANCELLED:
        if (!reason || transaction)
            return invalid(R::PERIOD_STATUS_FIELDS_INVALID,
                           "CANCELLED requires cancelReason and forbids transactionId");
        return std::nullopt;
    }
    return std::nullopt;
}

// Plain digits with an optional fraction of 1 to maxDecimals digits: no sign, exponent or grouping.
bool hasAtMostDecimals(std::string_view text, std::size_t maxDecimals)
{
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const auto point = text.find('.');
    if (point == std::string_view::npos)
        return digits(text);
    const auto fraction = text.substr(point + 1);
    return digits(text.substr(0, point)) && fraction.find('.') == std::string_view::npos && digits(fraction) &&
           fraction.size() <= maxDecimals;
}

} // namespace

std::string RiPlanInvalidError::toString() const
{
    return "RiPlanInvalidError(" + std::string(CODE) + "/" + name(reason_) + "): " + what();
}

std::optional<RiPlanInvalidError>
RiPlanValidator::validateRevision(const RegularInvestmentScheduleRevision& r,
                                  const std::optional<RegularInvestmentScheduleRevision>& prior,
                                  std::int64_t todayEpochDay)
{
    if (auto p = idProblem("revision.id", r.id, R::ID_INVALID))
        return p;
    if (auto p = idProblem("revision.planId", r.planId, R::ID_INVALID))
        return p;
    if (r.scheduleVersion < 1)
        return invalid(R::SCHEDULE_VERSION_INVALID, "scheduleVersion(" + num(r.scheduleVersion) + ") must be >= 1");
    if (r.scheduleVersion == 1) {
        if (r.effectiveFromDate != r.startDate)
            return invalid(R::EFFECTIVE_FROM_INVALID, "first revision effectiveFromDate(" + num(r.effectiveFromDate) +
                                                          ") must equal startDate(" + num(r.startDate) + ")");
        if (r.planStatus != RiPlanStatus::ACTIVE)
            return invalid(R::PLAN_STATUS_INVALID,
                           "first revision planStatus must be ACTIVE, got " + name(r.planStatus));
    } else if (r.effectiveFromDate < todayEpochDay) {
        return invalid(R::EFFECTIVE_FROM_INVALID, "revision effectiveFromDate(" + num(r.effectiveFromDate) +
                                                      ") < today(" + num(todayEpochDay) +
                                                      "); later revisions must take effect today or later");
    }
    if (prior) {
        if (r.scheduleVersion <= prior->scheduleVersion)
            return invalid(R::SCHEDULE_VERSION_INVALID, "scheduleVersion(" + num(r.scheduleVersion) +
                                                            ") must be greater than prior(" +
                                                            num(prior->scheduleVersion) + ")");
        if (r.effectiveFromDate < prior->effectiveFromDate)
            return invalid(R::EFFECTIVE_FROM_INVALID, "effectiveFromDate(" + num(r.effectiveFromDate) +
                                                          ") must not precede prior(" + num(prior->effectiveFromDate) +
                                                          ")");
    }
    if (auto p = amountProblem(r.amount))
        return p;
    if (auto p = deductionDayProblem(r.frequency, r.deductionDay))
        return p;
    if (auto p = feePolicyProblem(r.feePolicy, r.manualFeeRate))
        return p;
    if (r.reminderMinuteOfDay < 0 || r.reminderMinuteOfDay >= RegularInvestmentScheduleRevision::MINUTES_PER_DAY)
        return invalid(R::REMINDER_TIME_INVALID,
                       "reminderMinuteOfDay(" + num(r.reminderMinuteOfDay) + ") must be in 0..1439");
    return std::nullopt;
}

std::optional<RiPlanInvalidError> RiPlanValidator::validatePlan(const RegularInvestmentPlan& plan)
{
    if (auto p = idProblem("plan.id", plan.id, R::ID_INVALID))
        return p;
    if (auto p = idProblem("plan.walletId", plan.walletId, R::WALLET_ID_INVALID))
        return p;
    if (auto p = idProblem("plan.fundCode", plan.fundCode, R::FUND_CODE_INVALID))
        return p;
    if (common::isUnicodeBlank(plan.fundNameSnapshot))
        return invalid(R::FUND_NAME_INVALID,
                       "fundNameSnapshot must not be blank (detail view relies on it without a holding)");
    if (plan.currentScheduleVersion < 1)
        return invalid(R::SCHEDULE_VERSION_INVALID,
                       "currentScheduleVersion(" + num(plan.currentScheduleVersion) + ") must be >= 1");
    if (plan.nextPeriodIndex < 1)
        return invalid(R::PERIOD_INDEX_INVALID, "nextPeriodIndex(" + num(plan.nextPeriodIndex) + ") must be >= 1");
    return std::nullopt;
}

std::optional<RiPlanInvalidError> RiPlanValidator::validatePeriod(const RegularInvestmentPeriod& period)
{
    if (auto p = idProblem("period.id", period.id, R::ID_INVALID))
        return p;
    if (auto p = idProblem("period.planId", period.planId, R::ID_INVALID))
        return p;
    if (period.periodIndex < 1)
        return invalid(R::PERIOD_INDEX_INVALID, "periodIndex(" + num(period.periodIndex) + ") must be >= 1");
    if (period.scheduleVersion < 1)
        return invalid(R::SCHEDULE_VERSION_INVALID,
                       "scheduleVersion(" + num(period.scheduleVersion) + ") must be >= 1");
    if (auto p = amountProblem(period.amountSnapshot))
        return p;
    if (auto p = deductionDayProblem(period.frequencySnapshot, period.deductionDaySnapshot))
        return p;
    if (auto p = feePolicyProblem(period.feePolicySnapshot, period.manualFeeRateSnapshot))
        return p;
    if (period.effectiveDeductionDate < period.nominalDate)
        return invalid(R::DATE_ORDER_INVALID, "planned date order must satisfy nominalDate(" + num(period.nominalDate) +
                                                  ") <= effectiveDeductionDate(" + num(period.effectiveDeductionDate) +
                                                  ")");
    // An order placed before the deduction day is a fact the user recorded; only the NAV day must follow it.
    const std::int64_t pricingStart = period.actualOrderDate.value_or(period.effectiveDeductionDate);
    if (period.expectedNavDate < pricingStart)
        return invalid(R::DATE_ORDER_INVALID,
                       "pricing date order must satisfy " +
                           std::string(period.actualOrderDate ? "actualOrderDate" : "effectiveDeductionDate") + "(" +
                           num(pricingStart) + ") <= expectedNavDate(" + num(period.expectedNavDate) + ")");
    if (period.actualBefore1500 && !period.actualOrderDate)
        return invalid(R::PERIOD_STATUS_FIELDS_INVALID, "actualBefore1500 requires actualOrderDate");
    return statusFieldsProblem(period);
}

RiPlanHealthStatus RiPlanValidator::healthForErrorCode(const std::optional<std::string>& errorCode)
{
    if (errorCode == RiErrorCodes::RI_CALENDAR_UNAVAILABLE)
        return RiPlanHealthStatus::CALENDAR_UNAVAILABLE;
    if (errorCode == RiErrorCodes::RI_PLAN_TYPE_UNSUPPORTED)
        return RiPlanHealthStatus::TYPE_REVIEW_REQUIRED;
    return RiPlanHealthStatus::READY;
}

std::optional<std::string> RiFormInput::positiveAmount(std::string_view text)
{
    const std::string trimmed = common::trimUnicodeWhiteSpace(text);
    if (trimmed.empty())
        return "请填写每期金额";
    const auto value = common::parseDouble(trimmed);
    if (!value)
        return "金额需为有效数字";
    if (*value <= 0)
        return "金额需大于 0";
    if (!hasAtMostDecimals(trimmed, 2))
        return "金额最多 2 位小数";
    return std::nullopt;
}

std::optional<std::string> RiFormInput::manualFeeRate(std::string_view text)
{
    const std::string trimmed = common::trimUnicodeWhiteSpace(text);
    if (trimmed.empty())
        return "请填写费率";
    const auto value = common::parseDouble(trimmed);
    if (!value)
        return "费率需为有效数字";
    if (*value < 0 || *value > 100)
        return "费率需在 0~100 之间";
    if (!hasAtMostDecimals(trimmed, 4))
        return "费率最多 4 位小数";
    return std::nullopt;
}

std::string RiFormInput::missingDeductionDay()
{
    return "请选择扣款日";
}

std::string RiFormInput::missingFund()
{
    return "请选择要定投的基金";
}

std::string RiFormInput::missingWallet()
{
    return "请选择资产账户";
}

} // namespace lkx::regularinvestment
