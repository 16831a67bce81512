#include "core/ledger/EffectiveShareTimeline.h"

#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;

namespace {

using Points = std::vector<EffectiveSharePoint>;

Points build(const FundPositionCycle& c, const std::vector<FundTransaction>& txs, const std::vector<std::int64_t>& days)
{
    return EffectiveShareTimeline::build(c, txs, days);
}

} // namespace

TEST(EffectiveShareTimeline, NavDaysAreFilteredDeduplicatedAndSorted)
{
    auto c = cycle("c1");
    c.openingShares = 10;
    EXPECT_TRUE(build(c, {}, {}).empty());
    EXPECT_TRUE(build(c, {}, {0, -3}).empty());
    EXPECT_EQ(build(c, {}, {12, 10, 12, 0}), (Points{{10, 10, 10, 0}, {12, 10, 10, 0}}));

    c.openingDate = 20;
    EXPECT_TRUE(build(c, {}, {10, 12}).empty());
    c.openingDate = 12;
    EXPECT_EQ(build(c, {}, {10, 12, 14}), (Points{{12, 10, 10, 0}, {14, 10, 10, 0}}));
}

TEST(EffectiveShareTimeline, EventsCountAtTheEndOfTheirNavDayAndFromTheNextDayOn)
{
    const auto c = cycle("c1");
    auto undated = buy("u", "c1", 0, 7);
    undated.navDate.reset();
    const std::vector<FundTransaction> txs{
        buy("b1", "c1", 10, 100),
        sell("s1", "c1", 12, 30),
        buy("b2", "c1", 11, 5), // NAV day 11 is not listed: counted from day 12 on
        undated,
        reinvest("r1", "c1", 14, 14, 2.5, 3.0),
        buy("late", "c1", 99, 1000), // after the last NAV day: never consumed
        buy("other", "c2", 10, 500),
    };
    EXPECT_EQ(build(c, txs, {10, 12, 14, 15}), (Points{
                                                   {10, 0, 100, 0},
                                                   {12, 105, 75, 0},
                                                   {14, 75, 77.5, 3.0},
                                                   {15, 77.5, 77.5, 0},
                                               }));
}

TEST(EffectiveShareTimeline, SupersededTransactionsAreNotCountedBesideTheirReplacement)
{
    auto original = buy("b1", "c1", 10, 100);
    original.deletedAt = 5;
    auto replacement = buy("b2", "c1", 10, 90);
    replacement.supersedesTransactionId = "b1";
    auto deletedDividend = cashDividend("d1", "c1", 11, 4.0);
    deletedDividend.deletedAt = 5;
    EXPECT_EQ(build(cycle("c1"), {original, replacement, deletedDividend}, {10, 11}),
              (Points{{10, 0, 90, 0}, {11, 90, 90, 0}}));
}

TEST(EffectiveShareTimeline, DividendsOnTheirExDay)
{
    auto undatedCash = cashDividend("d1", "c1", 11, 0.005);
    auto sameDayCash = cashDividend("d2", "c1", 11, 0.005);
    auto noAmount = cashDividend("d3", "c1", 12, std::nullopt);
    auto offDay = cashDividend("d4", "c1", 13, 9.0); // 13 is no NAV day
    auto reinvestByNav = reinvest("r1", "c1", 12, 12, 2.0);
    reinvestByNav.reinvestNav = 1.25;
    auto zero = reinvest("r2", "c1", 12, 12, 0.0);
    // Rounded after each addition: 0.01, then 0.015 -> 0.02.
    EXPECT_EQ(build(cycle("c1"), {undatedCash, sameDayCash, noAmount, offDay, reinvestByNav, zero}, {11, 12, 14}),
              (Points{{11, 0, 0, 0.02}, {12, 0, 2, 2.5}, {14, 2, 2, 0}}));
}

TEST(EffectiveShareTimeline, OversizedSellGoesNegativeWithoutError)
{
    EXPECT_EQ(build(cycle("c1"), {buy("b", "c1", 10, 5), sell("s", "c1", 11, 8)}, {10, 11, 12}),
              (Points{{10, 0, 5, 0}, {11, 5, -3, 0}, {12, -3, -3, 0}}));
}

TEST(EffectiveShareTimeline, FrozenDaysAreThoseAfterTheDraftNavDay)
{
    EXPECT_TRUE(EffectiveShareTimeline::frozenEpochDays(std::nullopt, {1, 2, 3}).empty());
    EXPECT_EQ(EffectiveShareTimeline::frozenEpochDays(10, {12, 9, 10, 11, 12}),
              (std::vector<std::int64_t>{11, 12, 12}));
}
