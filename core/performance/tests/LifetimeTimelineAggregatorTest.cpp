#include "core/performance/LifetimeTimelineAggregator.h"

#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace lkx::performance;
using namespace lkx::performance::fixtures;
using lkx::ledger::CycleRealizedTimeline;

namespace {

const auto& aggregator = LifetimeTimelineAggregator::shared();

CycleRealizedTimeline timeline(std::map<std::int64_t, double> realized, std::map<std::int64_t, double> dividends,
                               bool complete = true)
{
    return {std::move(realized), std::move(dividends), complete};
}

} // namespace

TEST(LifetimeTimeline, AnEmptyWalletIsZeroEverywhere)
{
    const auto t = aggregator.build({}, {}, false);
    EXPECT_TRUE(t.complete);
    EXPECT_EQ(t.realizedAsOf(-5), 0.0);
    EXPECT_EQ(t.cashDividendAsOf(100000), 0.0);
    EXPECT_FALSE(aggregator.build({}, {}, true).complete);
}

TEST(LifetimeTimeline, ValuesAreTheLatestRunningTotalOnOrBeforeTheDaySummedOverCycles)
{
    // Put together by hand (no merged index) and through the aggregator, the answers agree.
    WalletLifetimeTimeline byHand{
        .cycles = {timeline({{100, 50}, {120, 80}}, {{110, 3}}), timeline({{105, -20}}, {{110, 2}, {130, 4}}, false)},
        .complete = false};
    const struct {
        std::int64_t day;
        double realized;
        double dividend;
    } cases[] = {{99, 0, 0},   {100, 50, 0}, {104, 50, 0}, {105, 30, 0}, {110, 30, 5},
                 {119, 30, 5}, {120, 60, 5}, {130, 60, 7}, {999, 60, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(byHand.realizedAsOf(c.day), c.realized) << c.day;
        EXPECT_EQ(byHand.cashDividendAsOf(c.day), c.dividend) << c.day;
    }
}

TEST(LifetimeTimeline, BuildTakesEachCyclesTimelineAndAnyIncompleteOneMarksTheWallet)
{
    auto a = cycle("a");
    auto b = cycle("b");
    const std::vector<lkx::ledger::FundTransaction> txs = {
        pricedBuy("b1", "a", 10, 100, 1.0), pricedSell("s1", "a", 20, 50, 1.2), cashDividend("d1", "a", 15, 4.0),
        pricedBuy("b2", "b", 10, 100, 1.0), pricedSell("s2", "b", 25, 10, 0.9)};
    const auto t = aggregator.build({a, b}, txs, false);
    ASSERT_EQ(t.cycles.size(), 2u);
    EXPECT_EQ(t.cycles[0], lkx::ledger::LedgerRealizedTimeline::forCycle(a, txs));
    EXPECT_TRUE(t.complete);
    EXPECT_EQ(t.realizedAsOf(19), 0.0);
    EXPECT_DOUBLE_EQ(t.realizedAsOf(20), 10.0);
    EXPECT_DOUBLE_EQ(t.realizedAsOf(25), 9.0);
    EXPECT_EQ(t.cashDividendAsOf(15), 4.0);

    const auto values = aggregator.valuesAsOf({a, b}, txs, 25, false);
    EXPECT_EQ(values, (LifetimeValues{t.realizedAsOf(25), t.cashDividendAsOf(25), true}));
    EXPECT_FALSE(aggregator.valuesAsOf({a, b}, txs, 25, true).complete);

    // A sell without proceeds or fee cannot be valued: the wallet is incomplete, the rest still counts.
    auto unvalued = txs;
    unvalued.push_back(sell("s3", "b", 26, 10));
    const auto partial = aggregator.build({a, b}, unvalued, false);
    EXPECT_FALSE(partial.complete);
    EXPECT_DOUBLE_EQ(partial.realizedAsOf(30), 9.0);
}
