#include "core/regularinvestment/RiExecutionRate.h"

#include "core/regularinvestment/RiPeriodLifecycle.h"
#include "core/regularinvestment/RiScheduleCalculator.h"

#include <algorithm>

namespace lkx::regularinvestment {

namespace {

bool isDue(const RegularInvestmentPeriod& p, std::int64_t asOfEpochDay)
{
    return p.effectiveDeductionDate <= asOfEpochDay && RiPeriodLifecycle::countsTowardDueDenominator(p.status);
}

template <class Pred> std::int32_t countIf(const RiExecutionRate::Periods& periods, Pred pred)
{
    return static_cast<std::int32_t>(std::ranges::count_if(periods, pred));
}

} // namespace

std::int32_t RiExecutionRate::dueDenominator(const Periods& periods, std::int64_t asOfEpochDay)
{
    return countIf(periods, [&](const auto& p) { return isDue(p, asOfEpochDay); });
}

std::int32_t RiExecutionRate::confirmedCount(const Periods& periods, std::int64_t asOfEpochDay)
{
    return dueBreakdownOf(periods, asOfEpochDay).confirmed;
}

RiExecutionRate::DueBreakdown RiExecutionRate::dueBreakdownOf(const Periods& periods, std::int64_t asOfEpochDay)
{
    DueBreakdown b;
    for (const auto& p : periods) {
        if (!isDue(p, asOfEpochDay))
            continue;
        if (p.status == RiPeriodStatus::CONFIRMED)
            ++b.confirmed;
        else if (p.status == RiPeriodStatus::CANCELLED)
            ++b.cancelled;
        else
            ++b.pending;
    }
    return b;
}

std::optional<double> RiExecutionRate::rateOf(const Periods& periods, std::int64_t asOfEpochDay)
{
    const auto b = dueBreakdownOf(periods, asOfEpochDay);
    if (b.total() == 0)
        return std::nullopt;
    return std::clamp(static_cast<double>(b.confirmed) / static_cast<double>(b.total()), 0.0, 1.0);
}

std::int32_t RiExecutionRate::overdueCount(const Periods& periods, std::int64_t todayEpochDay)
{
    return countIf(periods, [&](const auto& p) {
        return RiPeriodLifecycle::attentionOf(p, todayEpochDay) == RiPeriodAttentionStatus::OVERDUE;
    });
}

std::int32_t RiExecutionRate::awaitingConfirmCount(const Periods& periods)
{
    return countIf(periods, [](const auto& p) {
        return std::ranges::find(RiBackfillPolicy::AWAITING_CONFIRM_STATES, p.status) !=
               RiBackfillPolicy::AWAITING_CONFIRM_STATES.end();
    });
}

std::int32_t RiExecutionRate::pendingDraftCount(const Periods& periods)
{
    return countIf(periods, [](const auto& p) { return p.status == RiPeriodStatus::PENDING_DRAFT; });
}

std::int32_t RiExecutionRate::planBadgeCount(const Periods& periods)
{
    return awaitingConfirmCount(periods) + pendingDraftCount(periods);
}

} // namespace lkx::regularinvestment
