#include "core/regularinvestment/RiPeriodLifecycle.h"

#include "core/common/Enum.h"

namespace lkx::regularinvestment {

namespace {

using S = RiPeriodStatus;

// The table of allowed changes, a status to itself aside.
bool isListedSuccessor(S from, S to)
{
    switch (from) {
    case S::PENDING_DRAFT:
        return to == S::WAITING_NAV || to == S::READY_TO_CONFIRM || to == S::CANCELLED;
    case S::WAITING_NAV:
        return to == S::READY_TO_CONFIRM || to == S::CANCELLED || to == S::CONFIRMED;
    case S::READY_TO_CONFIRM:
        return to == S::WAITING_NAV || to == S::CANCELLED || to == S::CONFIRMED;
    case S::CONFIRMED:
    case S::CANCELLED:
        return false;
    case S::PAUSED:
    case S::TOO_OLD_NOT_TRACKED:
        return to == S::PENDING_DRAFT || to == S::WAITING_NAV || to == S::READY_TO_CONFIRM;
    }
    return false;
}

std::string transitionText(RiPeriodStatus from, RiPeriodStatus to)
{
    return std::string(common::enumName(from)) + " -> " + std::string(common::enumName(to));
}

} // namespace

RiPeriodTransitionError::RiPeriodTransitionError(RiPeriodStatus from, RiPeriodStatus to)
    : std::runtime_error("period transition " + transitionText(from, to) + " is not allowed"), from_(from), to_(to)
{
}

std::string RiPeriodTransitionError::toString() const
{
    return "RiPeriodTransitionError(" + std::string(CODE) + "): " + transitionText(from_, to_);
}

bool RiPeriodLifecycle::canTransition(RiPeriodStatus from, RiPeriodStatus to)
{
    return from == to || isListedSuccessor(from, to);
}

void RiPeriodLifecycle::requireTransition(RiPeriodStatus from, RiPeriodStatus to)
{
    if (!canTransition(from, to))
        throw RiPeriodTransitionError(from, to);
}

bool RiPeriodLifecycle::isSettled(RiPeriodStatus status)
{
    return status == S::CONFIRMED || status == S::CANCELLED;
}

bool RiPeriodLifecycle::isReDerivable(RiPeriodStatus status)
{
    return status == S::PAUSED || status == S::TOO_OLD_NOT_TRACKED;
}

bool RiPeriodLifecycle::isAwaitingProcessing(RiPeriodStatus status)
{
    return status == S::PENDING_DRAFT || status == S::WAITING_NAV || status == S::READY_TO_CONFIRM;
}

bool RiPeriodLifecycle::countsTowardDueDenominator(RiPeriodStatus status)
{
    return isAwaitingProcessing(status) || isSettled(status);
}

RiPeriodAttentionStatus RiPeriodLifecycle::attentionOf(RiPeriodStatus status, std::int64_t effectiveDeductionDate,
                                                       std::int64_t todayEpochDay)
{
    return isAwaitingProcessing(status) && effectiveDeductionDate < todayEpochDay ? RiPeriodAttentionStatus::OVERDUE
                                                                                  : RiPeriodAttentionStatus::NONE;
}

RiPeriodAttentionStatus RiPeriodLifecycle::attentionOf(const RegularInvestmentPeriod& period,
                                                       std::int64_t todayEpochDay)
{
    return attentionOf(period.status, period.effectiveDeductionDate, todayEpochDay);
}

} // namespace lkx::regularinvestment
