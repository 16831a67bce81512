#include "core/regularinvestment/RiPeriodLifecycle.h"

#include "core/common/Enum.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace lkx::regularinvestment;

namespace {
using S = RiPeriodStatus;
}

TEST(RiPeriodLifecycle, TheTableAllowsExactlyItsListedChanges)
{
    const std::set<std::pair<S, S>> allowed{
        {S::PENDING_DRAFT, S::WAITING_NAV},
        {S::PENDING_DRAFT, S::READY_TO_CONFIRM},
        {S::PENDING_DRAFT, S::CANCELLED},
        {S::WAITING_NAV, S::READY_TO_CONFIRM},
        {S::WAITING_NAV, S::CANCELLED},
        {S::WAITING_NAV, S::CONFIRMED},
        {S::READY_TO_CONFIRM, S::WAITING_NAV},
        {S::READY_TO_CONFIRM, S::CANCELLED},
        {S::READY_TO_CONFIRM, S::CONFIRMED},
        {S::PAUSED, S::PENDING_DRAFT},
        {S::PAUSED, S::WAITING_NAV},
        {S::PAUSED, S::READY_TO_CONFIRM},
        {S::TOO_OLD_NOT_TRACKED, S::PENDING_DRAFT},
        {S::TOO_OLD_NOT_TRACKED, S::WAITING_NAV},
        {S::TOO_OLD_NOT_TRACKED, S::READY_TO_CONFIRM},
    };
    for (const S from : lkx::common::enumValues<S>()) {
        for (const S to : lkx::common::enumValues<S>()) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            const bool expected = from == to || allowed.contains({from, to});
            EXPECT_EQ(RiPeriodLifecycle::canTransition(from, to), expected);
            if (expected)
                EXPECT_NO_THROW(RiPeriodLifecycle::requireTransition(from, to));
            else
                EXPECT_THROW(RiPeriodLifecycle::requireTransition(from, to), RiPeriodTransitionError);
        }
    }
}

TEST(RiPeriodLifecycle, ARefusedTransitionNamesBothStatuses)
{
    try {
        RiPeriodLifecycle::requireTransition(S::CONFIRMED, S::CANCELLED);
        FAIL() << "allowed";
    } catch (const RiPeriodTransitionError& e) {
        EXPECT_EQ(e.code(), "RI_PERIOD_TRANSITION_INVALID");
        EXPECT_EQ(e.from(), S::CONFIRMED);
        EXPECT_EQ(e.to(), S::CANCELLED);
        EXPECT_STREQ(e.what(), "period transition CONFIRMED -> CANCELLED is not allowed");
        EXPECT_EQ(e.toString(), "RiPeriodTransitionError(RI_PERIOD_TRANSITION_INVALID): CONFIRMED -> CANCELLED");
    }
}

TEST(RiPeriodLifecycle, EveryStatusLiesInExactlyOneGroup)
{
    for (const S s : lkx::common::enumValues<S>()) {
        SCOPED_TRACE(testing::Message() << s);
        EXPECT_EQ(int(RiPeriodLifecycle::isSettled(s)) + int(RiPeriodLifecycle::isReDerivable(s)) +
                      int(RiPeriodLifecycle::isAwaitingProcessing(s)),
                  1);
        EXPECT_EQ(RiPeriodLifecycle::countsTowardDueDenominator(s), !RiPeriodLifecycle::isReDerivable(s));
    }
    EXPECT_TRUE(RiPeriodLifecycle::isSettled(S::CANCELLED));
    EXPECT_TRUE(RiPeriodLifecycle::isReDerivable(S::TOO_OLD_NOT_TRACKED));
    EXPECT_TRUE(RiPeriodLifecycle::isAwaitingProcessing(S::READY_TO_CONFIRM));
}

TEST(RiPeriodLifecycle, APeriodIsOverdueFromTheDayAfterItsDeductionWhileItAwaitsProcessing)
{
    constexpr std::int64_t today = 20000;
    struct Case {
        S status;
        std::int64_t effectiveDeductionDate;
        RiPeriodAttentionStatus expected;
    };
    const Case cases[] = {
        {S::WAITING_NAV, today, RiPeriodAttentionStatus::NONE},
        {S::WAITING_NAV, today - 1, RiPeriodAttentionStatus::OVERDUE},
        {S::PENDING_DRAFT, today - 1, RiPeriodAttentionStatus::OVERDUE},
        {S::READY_TO_CONFIRM, today - 1, RiPeriodAttentionStatus::OVERDUE},
        {S::PENDING_DRAFT, today + 3, RiPeriodAttentionStatus::NONE},
        {S::PAUSED, today - 365, RiPeriodAttentionStatus::NONE},
        {S::TOO_OLD_NOT_TRACKED, today - 365, RiPeriodAttentionStatus::NONE},
        {S::CONFIRMED, today - 365, RiPeriodAttentionStatus::NONE},
        {S::CANCELLED, today - 365, RiPeriodAttentionStatus::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.effectiveDeductionDate);
        EXPECT_EQ(RiPeriodLifecycle::attentionOf(c.status, c.effectiveDeductionDate, today), c.expected);
    }

    // Postponed over a holiday: the nominal day has passed, the deduction day has not.
    RegularInvestmentPeriod postponed{.nominalDate = today - 2, .effectiveDeductionDate = today};
    EXPECT_EQ(RiPeriodLifecycle::attentionOf(postponed, today), RiPeriodAttentionStatus::NONE);
    EXPECT_EQ(RiPeriodLifecycle::attentionOf(postponed, today + 1), RiPeriodAttentionStatus::OVERDUE);
}
