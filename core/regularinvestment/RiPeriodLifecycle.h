#pragma once

#include "core/regularinvestment/RegularInvestmentRecords.h"
#include "core/regularinvestment/RiEnums.h"
#include "core/regularinvestment/RiErrorCodes.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lkx::regularinvestment {

// A demanded status change that the period table does not allow.
class RiPeriodTransitionError : public std::runtime_error {
  public:
    static constexpr std::string_view CODE = RiErrorCodes::RI_PERIOD_TRANSITION_INVALID;

    RiPeriodTransitionError(RiPeriodStatus from, RiPeriodStatus to);

    RiPeriodStatus from() const { return from_; }
    RiPeriodStatus to() const { return to_; }
    std::string_view code() const { return CODE; }
    // "RiPeriodTransitionError(RI_PERIOD_TRANSITION_INVALID): CONFIRMED -> CANCELLED"
    std::string toString() const;

  private:
    RiPeriodStatus from_;
    RiPeriodStatus to_;
};

// The rules of a period's status: which status may follow which, and how statuses group into
// settled, re-derivable (only the derivation makes them), awaiting processing and due.
// Every status lies in exactly one of the first three groups.
struct RiPeriodLifecycle {
    // Staying in a status is always allowed, the final ones included.
    static bool canTransition(RiPeriodStatus from, RiPeriodStatus to);
    static void requireTransition(RiPeriodStatus from, RiPeriodStatus to);

    static bool isSettled(RiPeriodStatus status);
    static bool isReDerivable(RiPeriodStatus status);
    static bool isAwaitingProcessing(RiPeriodStatus status);
    // Everything but the re-derivable statuses.
    static bool countsTowardDueDenominator(RiPeriodStatus status);

    // Overdue from the day after the effective deduction day, while the period awaits processing.
    static RiPeriodAttentionStatus attentionOf(RiPeriodStatus status, std::int64_t effectiveDeductionDate,
                                               std::int64_t todayEpochDay);
    static RiPeriodAttentionStatus attentionOf(const RegularInvestmentPeriod& period, std::int64_t todayEpochDay);
};

} // namespace lkx::regularinvestment
