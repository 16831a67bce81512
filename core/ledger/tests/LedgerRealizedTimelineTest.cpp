#include "core/ledger/LedgerRealizedTimeline.h"

#include "core/ledger/LedgerPerformanceReplay.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;

namespace {

using DayMap = std::map<std::int64_t, double>;

FundTransaction sellWith(std::string id, std::optional<std::int64_t> navDate, double shares, std::optional<double> net)
{
    auto s = sell(std::move(id), "c1", 0, shares);
    s.navDate = navDate;
    s.netProceeds = net;
    return s;
}

} // namespace

TEST(LedgerRealizedTimeline, EmptyCycleIsComplete)
{
    auto deleted = sellWith("s", 10, 5, 1.0);
    deleted.deletedAt = 1;
    auto otherCycle = sellWith("x", 10, 5, 1.0);
    otherCycle.positionCycleId = "c2";
    EXPECT_EQ(LedgerRealizedTimeline::forCycle(cycle("c1"), {deleted, otherCycle}),
              (CycleRealizedTimeline{{}, {}, true}));
}

TEST(LedgerRealizedTimeline, RunningTotalsOnTheDaysOfSellsAndDividends)
{
    auto grossAndFee = sellWith("s2", 14, 20, std::nullopt);
    grossAndFee.grossRedemptionAmount = 18.0;
    grossAndFee.fee = 0.5;
    auto byConfirmation = sellWith("s3", std::nullopt, 10, 12.0);
    byConfirmation.confirmationDate = 20;
    byConfirmation.createdAt = 1;
    auto byOrder = sellWith("s4", std::nullopt, 10, 9.0);
    byOrder.orderDate = 18;
    byOrder.createdAt = 2;
    auto other = buy("o", "c2", 11, 1000, 1.0);

    const std::vector<FundTransaction> txs{byOrder,
                                           byConfirmation,
                                           grossAndFee,
                                           sellWith("s1", 12, 40, 50.0),
                                           buy("b1", "c1", 10, 100, 100.0),
                                           cashDividend("d1", "c1", 13, 1.5),
                                           cashDividend("d2", "c1", 15, std::nullopt),
                                           other};
    // s1: 50 - 40 = 10.00; s2: 17.50 - 20 = -2.50; the undated sells come last, in creation
    // order: s3 12 - 10 = 2.00 on its confirmation day, s4 9 - 10 = -1.00 on its order day.
    const auto timeline = LedgerRealizedTimeline::forCycle(cycle("c1"), txs);
    EXPECT_EQ(timeline.realizedByDay, (DayMap{{12, 10.0}, {14, 7.5}, {18, 6.5}, {20, 8.5}}));
    EXPECT_EQ(timeline.cashDividendByDay, (DayMap{{13, 1.5}, {15, 1.5}}));
    EXPECT_TRUE(timeline.complete);
}

TEST(LedgerRealizedTimeline, IncompleteWhenAFigureOrDayIsMissing)
{
    auto unknownCost = cycle("c1");
    unknownCost.openingShares = 100;
    const auto noBasis = LedgerRealizedTimeline::forCycle(unknownCost, {sellWith("s", 10, 50, 60.0)});
    EXPECT_EQ(noBasis, (CycleRealizedTimeline{{}, {}, false}));

    EXPECT_FALSE(LedgerRealizedTimeline::forCycle(cycle("c1"), {sellWith("s", 10, 1, 1.0)}).complete);

    // A sell without proceeds still takes its cost, so the next sell's profit is right.
    auto noFee = sellWith("s1", 11, 50, std::nullopt);
    noFee.confirmedNav = 1.2;
    const auto partial = LedgerRealizedTimeline::forCycle(
        cycle("c1"), {buy("b", "c1", 10, 100, 100.0), noFee, sellWith("s2", 12, 50, 60.0)});
    EXPECT_EQ(partial, (CycleRealizedTimeline{{{12, 10.0}}, {}, false}));

    auto undatedSell = sellWith("s1", std::nullopt, 50, 60.0);
    EXPECT_FALSE(LedgerRealizedTimeline::forCycle(cycle("c1"), {buy("b", "c1", 10, 100, 100.0), undatedSell}).complete);
    EXPECT_EQ(LedgerRealizedTimeline::forCycle(cycle("c1"), {cashDividend("d", "c1", std::nullopt, 3.0)}),
              (CycleRealizedTimeline{{}, {}, false}));
}

TEST(LedgerPerformanceReplay, RowsForDaysWithAPositiveNav)
{
    EXPECT_TRUE(LedgerPerformanceReplay::replayDaily({}, {{1, 1.0}}).empty());
    EXPECT_TRUE(LedgerPerformanceReplay::replayDaily({{1, 100, 100, 0}}, {{2, 1.0}}).empty());

    const std::vector<EffectiveSharePoint> timeline{
        {10, 100, 100, 0}, {11, 100, 100, 0}, {12, 100, 100, 0}, {13, 100, 120, 2.0}, {14, 120, 120, 0}};
    const auto rows = LedgerPerformanceReplay::replayDaily(timeline, {{10, 1.0}, {12, 0.0}, {13, 1.1}, {14, 1.1}});
    ASSERT_EQ(rows.size(), 3u); // 11 has no NAV, 12 a NAV of 0: neither is a price
    EXPECT_EQ(rows[0], (ReplayedDailyPerformance{10, 100, 100, 1.0, std::nullopt, std::nullopt, std::nullopt, 100.0,
                                                 0.0, LedgerReplaySource::RECALCULATED_FROM_EVENTS}));
    EXPECT_EQ(rows[1].epochDay, 13);
    EXPECT_EQ(rows[1].previousNav, 1.0);
    EXPECT_EQ(rows[1].todayProfit, 12.0); // 2.00 dividend + 100 x 0.1
    EXPECT_NEAR(*rows[1].dayReturnRate, 10.0, 1e-9);
    EXPECT_EQ(rows[1].assetValue, 132.0);
    EXPECT_EQ(rows[2].previousNav, 1.1);
    EXPECT_EQ(rows[2].todayProfit, 0.0);
    EXPECT_EQ(rows[2].dayReturnRate, 0.0);
}
