#pragma once

#include "core/common/Enum.h"
#include "core/regularinvestment/RegularInvestmentRecords.h"
#include "core/regularinvestment/RiErrorCodes.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lkx::regularinvestment {

// The kind of problem a validation found; RiMessages holds the Chinese text of each.
LKX_ENUM(RiPlanInvalidReason, ID_INVALID, WALLET_ID_INVALID, FUND_CODE_INVALID, FUND_NAME_INVALID, AMOUNT_INVALID,
         DEDUCTION_DAY_INVALID, FEE_POLICY_INVALID, MANUAL_FEE_RATE_INVALID, SCHEDULE_VERSION_INVALID,
         EFFECTIVE_FROM_INVALID, PLAN_STATUS_INVALID, REMINDER_TIME_INVALID, PERIOD_INDEX_INVALID, DATE_ORDER_INVALID,
         PERIOD_STATUS_FIELDS_INVALID)

// A failed validation of a plan, revision or period. The message is a machine text in English;
// the user sees the reason's text. The validator returns it, callers may throw it.
class RiPlanInvalidError : public std::runtime_error {
  public:
    static constexpr std::string_view CODE = RiErrorCodes::RI_PLAN_INVALID;

    RiPlanInvalidError(RiPlanInvalidReason reason, const std::string& message)
        : std::runtime_error(message), reason_(reason)
    {
    }

    RiPlanInvalidReason reason() const { return reason_; }
    std::string_view code() const { return CODE; }
    std::string message() const { return what(); }
    // "RiPlanInvalidError(RI_PLAN_INVALID/AMOUNT_INVALID): amount(0.0) must be > 0"
    std::string toString() const;

  private:
    RiPlanInvalidReason reason_;
};

// The rules a stored plan, revision or period must meet. Each validation runs its checks in a
// fixed order and returns the first problem, or nothing for a sound record.
struct RiPlanValidator {
    // What the ledger's single commit passes as today: revisions that took effect in the past pass.
    static constexpr std::int64_t NO_TODAY_LIMIT = std::numeric_limits<std::int64_t>::min();

    static std::optional<RiPlanInvalidError>
    validateRevision(const RegularInvestmentScheduleRevision& revision,
                     const std::optional<RegularInvestmentScheduleRevision>& priorRevision, std::int64_t todayEpochDay);
    static std::optional<RiPlanInvalidError> validatePlan(const RegularInvestmentPlan& plan);
    static std::optional<RiPlanInvalidError> validatePeriod(const RegularInvestmentPeriod& period);

    // The plan health a scan's error code leads to; exact text equality.
    static RiPlanHealthStatus healthForErrorCode(const std::optional<std::string>& errorCode);
};

// The plan form's field checks: the Chinese text shown under a field, or nothing when it is
// acceptable. Every text is trimmed of white space first.
struct RiFormInput {
    static std::optional<std::string> positiveAmount(std::string_view text);
    static std::optional<std::string> manualFeeRate(std::string_view text);
    static std::string missingDeductionDay();
    static std::string missingFund();
    static std::string missingWallet();
};

} // namespace lkx::regularinvestment
