#include "core/ledger/DividendEligibleShares.h"

#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;

TEST(DividendEligibleShares, CountsTransactionsConfirmedByTheRecordDay)
{
    auto c = cycle("c1");
    c.openingShares = 50;
    c.openingCostAmount = 50;
    auto confirmedOnRecordDay = buy("b1", "c1", 99, 100, 100.0);
    confirmedOnRecordDay.confirmationDate = 100;
    auto confirmedAfter = buy("b2", "c1", 100, 20, 20.0);
    confirmedAfter.confirmationDate = 101;
    auto soldBefore = sell("s1", "c1", 98, 30);
    soldBefore.confirmationDate = 99;
    soldBefore.netProceeds = 31.0;
    auto unconfirmed = buy("b3", "c1", 90, 1, 1.0);
    auto deleted = confirmedOnRecordDay;
    deleted.id = "b4";
    deleted.deletedAt = 1;

    EXPECT_EQ(DividendEligibleShares::qualifiedShares(
                  c, {confirmedAfter, confirmedOnRecordDay, soldBefore, unconfirmed, deleted}, 100),
              120.0);

    auto oversold = sell("s2", "c1", 97, 500);
    oversold.confirmationDate = 98;
    EXPECT_EQ(DividendEligibleShares::qualifiedShares(c, {confirmedOnRecordDay, oversold}, 100), std::nullopt);
}
