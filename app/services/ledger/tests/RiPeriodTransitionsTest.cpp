#include "app/services/ledger/RiPeriodTransitions.h"

#include "app/models/RegularInvestmentConversion.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/regularinvestment/RiPlanValidator.h"

#include <gtest/gtest.h>

namespace larkspur::services {
namespace {

using lkx::regularinvestment::RiPlanValidator;
using models::RegularInvestmentConversion;

// A period that went through every state: bound, confirmed, cancelled, failed.
models::RegularInvestmentPeriodDO wornPeriod()
{
    auto p = models::testing::period(1, 2, 3);
    p.statusRaw = "READY_TO_CONFIRM";
    return p;
}

TEST(RiPeriodTransitions, WaitingAgainAndConfirmingLeaveNoTraceOfEarlierAttemptsAndPassTheRules)
{
    const auto worn = wornPeriod();

    const auto waiting = RiPeriodTransitions::rewaitNav(worn, 19010, true, 19011, 42);
    EXPECT_EQ(waiting.statusRaw, "WAITING_NAV");
    EXPECT_EQ(waiting.draftId, worn.draftId);
    EXPECT_FALSE(waiting.transactionId);
    EXPECT_FALSE(waiting.cancelReasonRaw);
    EXPECT_FALSE(waiting.lastErrorCode);
    EXPECT_EQ(waiting.actualOrderDate, 19010);
    EXPECT_EQ(waiting.actualBefore1500, true);
    EXPECT_EQ(waiting.expectedNavDate, 19011);
    EXPECT_EQ(waiting.updatedAt, 42);
    EXPECT_EQ(RiPlanValidator::validatePeriod(RegularInvestmentConversion::corePeriod(waiting)), std::nullopt);

    const auto confirmed = RiPeriodTransitions::confirm(worn, "tx-9", 19012, false, 43);
    EXPECT_EQ(confirmed.statusRaw, "CONFIRMED");
    EXPECT_EQ(confirmed.transactionId, "tx-9");
    EXPECT_EQ(confirmed.expectedNavDate, worn.expectedNavDate);
    EXPECT_FALSE(confirmed.cancelReasonRaw);
    EXPECT_FALSE(confirmed.lastErrorCode);
    EXPECT_EQ(confirmed.actualOrderDate, 19012);
    EXPECT_EQ(confirmed.updatedAt, 43);

    // A cancelled period keeps what it had and takes the reason.
    const auto cancelled = RiPeriodTransitions::cancel(confirmed, "USER_CANCELLED", 44);
    EXPECT_EQ(cancelled.statusRaw, "CANCELLED");
    EXPECT_EQ(cancelled.transactionId, "tx-9");
    EXPECT_EQ(cancelled.cancelReasonRaw, "USER_CANCELLED");
    EXPECT_EQ(cancelled.updatedAt, 44);
}

} // namespace
} // namespace larkspur::services
