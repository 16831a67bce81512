#include "core/holdings/PortfolioDayReplayAggregator.h"

#include "core/holdings/SnapshotQualityFlag.h"
#include "core/ledger/LedgerRounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace lkx::holdings;

namespace {

using Aggregator = PortfolioDayReplayAggregator;
using Cycle = Aggregator::CycleReplayInput;
using Account = Aggregator::AccountReplayInput;
using DayValue = Aggregator::AccountDayValue;

const auto& replay = Aggregator::shared();

DailyCycleProjection projection(std::string key, std::int64_t day, double value, std::optional<double> today = 0.0)
{
    DailyCycleProjection p;
    p.cycleKey = std::move(key);
    p.epochDay = day;
    p.effectiveShares = 100.0;
    p.endingShares = 100.0;
    p.endingCostAmount = 1000.0;
    p.assetValue = value;
    p.todayProfit = today;
    p.realizedProfitDelta = 0.0;
    return p;
}

Cycle cycle(std::string key, std::int64_t from, std::vector<DailyCycleProjection> projections)
{
    Cycle c;
    c.cycleKey = std::move(key);
    c.existsFromEpochDay = from;
    c.investedCost = 1000.0;
    c.projections = std::move(projections);
    return c;
}

std::vector<std::string> flags(std::initializer_list<SnapshotQualityFlag> entries)
{
    std::vector<std::string> out;
    for (auto f : entries)
        out.emplace_back(lkx::common::enumName(f));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PortfolioDayReplay, ValuesADayFromSameDayProjections)
{
    Account account;
    account.cashAssets = 50.0;
    account.cycles = {cycle("A", 100, {projection("A", 100, 1100.0, 10.0), projection("A", 101, 1200.0, 100.0)}),
                      cycle("B", 100, {projection("B", 101, 900.0, -5.5)})};
    account.cycles[1].qualityFlags = {"APPROXIMATE_OPENING_DATE"};
    const auto v = replay.valueForDay(account, 101);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->totalAssets, 2150.0);
    EXPECT_EQ(v->totalCost, 2000.0);
    EXPECT_EQ(v->totalProfit, 100.0);
    EXPECT_EQ(v->totalProfitRate, 5.0);
    EXPECT_EQ(v->todayProfit, 94.5);
    EXPECT_TRUE(v->todayProfitKnown);
    EXPECT_EQ(v->updatedNavCycleCount, 2);
    EXPECT_EQ(v->valuedCycleCount, 2);
    EXPECT_EQ(v->qualityFlags, flags({SnapshotQualityFlag::APPROXIMATE_OPENING_DATE}));
    EXPECT_EQ(v->cumulativeInvestedCost, 2000.0);
    EXPECT_EQ(v->lifetimeProfit, 100.0);
    EXPECT_EQ(v->lifetimeProfitRate, 5.0);
    EXPECT_TRUE(v->lifetimeComplete);
}

TEST(PortfolioDayReplay, DaysOutsideEveryCycleAreNotValued)
{
    Account account;
    account.cashAssets = 1000.0;
    account.candidateEpochDays = {99, 105, 106};
    account.cycles = {cycle("A", 100, {projection("A", 100, 1.0)})};
    account.cycles[0].existsThroughEpochDay = 105;
    EXPECT_FALSE(replay.valueForDay(account, 99));
    EXPECT_FALSE(replay.valueForDay(account, 106));
    EXPECT_TRUE(replay.valueForDay(account, 105));
}

TEST(PortfolioDayReplay, CandidateDayCarriesEveryCycle)
{
    Account account;
    account.cycles = {cycle("A", 100, {projection("A", 100, 1100.0, 7.0)}),
                      cycle("B", 100, {projection("B", 101, 900.0, std::nullopt)})};
    account.candidateEpochDays = {103};
    const auto v = replay.valueForDay(account, 103);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->qualityFlags, flags({SnapshotQualityFlag::STALE_NAV_CARRIED}));
    EXPECT_EQ(v->updatedNavCycleCount, 0);
    EXPECT_EQ(v->todayProfit, 0.0);
    EXPECT_TRUE(v->todayProfitKnown); // a carried projection never makes the day unknown
    EXPECT_EQ(v->totalAssets, 2000.0);
    EXPECT_FALSE(replay.valueForDay(account, 102)); // no candidate, nothing of its own
}

TEST(PortfolioDayReplay, ACycleWithoutAnyProjectionYetBlanksTheDay)
{
    Account account;
    account.cycles = {cycle("A", 100, {projection("A", 100, 1.0)}), cycle("B", 100, {projection("B", 102, 1.0)})};
    EXPECT_FALSE(replay.valueForDay(account, 100));
    EXPECT_FALSE(replay.valueForDay(account, 101));
    EXPECT_TRUE(replay.valueForDay(account, 102));
}

TEST(PortfolioDayReplay, MissingTodayProfitMakesTheDayUnknown)
{
    Account account;
    auto carried = projection("A", 100, 1.0);
    carried.dividendAdjustmentCarried = true;
    account.cycles = {cycle("A", 100, {carried}), cycle("B", 100, {projection("B", 100, 1.0, std::nullopt)}),
                      cycle("C", 100, {projection("C", 100, 1.0, 2.345)})};
    const auto v = replay.valueForDay(account, 100);
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->todayProfitKnown);
    EXPECT_EQ(v->todayProfit, 2.35);
    EXPECT_EQ(v->qualityFlags,
              flags({SnapshotQualityFlag::UNKNOWN_DAILY_PROFIT, SnapshotQualityFlag::DIVIDEND_ADJUSTMENT_CARRIED}));
}

TEST(PortfolioDayReplay, ShareThresholdAndUnknownCost)
{
    Account account;
    auto empty = projection("A", 100, 5.0);
    empty.endingShares = 0.000000001;
    empty.costUnknown = true;
    auto unknown = projection("B", 100, 300.0);
    unknown.endingCostAmount.reset();
    unknown.costUnknown = true;
    account.cycles = {cycle("A", 100, {empty}), cycle("B", 100, {unknown})};
    const auto v = replay.valueForDay(account, 100);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->totalAssets, 305.0);
    EXPECT_EQ(v->totalCost, 0.0);
    EXPECT_EQ(v->totalProfit, 0.0);
    EXPECT_EQ(v->costUnknownCount, 1);
    EXPECT_EQ(v->totalProfitRate, 0.0);
}

TEST(PortfolioDayReplay, LifetimeFiguresOutliveTheCycle)
{
    Account account;
    auto sell = projection("A", 101, 0.0);
    sell.endingShares = 0.0;
    sell.realizedProfitDelta = 80.0;
    sell.cashDividendDelta = 12.0;
    account.cycles = {cycle("A", 100, {projection("A", 100, 1000.0), sell}),
                      cycle("B", 102, {projection("B", 102, 500.0)})};
    account.cycles[0].existsThroughEpochDay = 101;
    account.cycles[1].investedCost.reset();
    auto v = replay.valueForDay(account, 102);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->valuedCycleCount, 1);
    EXPECT_EQ(v->realizedProfit, 80.0);
    EXPECT_EQ(v->cashDividend, 12.0);
    EXPECT_EQ(v->totalProfit, -500.0);
    EXPECT_EQ(v->lifetimeProfit, -408.0);
    // B has no invested cost: the base falls back to the total cost.
    EXPECT_EQ(v->cumulativeInvestedCost, std::nullopt);
    EXPECT_EQ(v->lifetimeProfitRate, -408.0 / 1000.0 * 100.0);

    account.cycles[1].projections[0].realizedProfitDelta.reset();
    v = replay.valueForDay(account, 102);
    EXPECT_FALSE(v->lifetimeComplete);
    EXPECT_EQ(v->realizedProfit, 80.0);
}

TEST(PortfolioDayReplay, ScanOrderRules)
{
    Account account;
    // Out of order: the scan for day 102 stops at day 103 and never sees the later 102.
    account.cycles = {
        cycle("A", 100, {projection("A", 101, 1.0), projection("A", 103, 3.0), projection("A", 102, 2.0)})};
    account.candidateEpochDays = {102};
    auto v = replay.valueForDay(account, 102);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->totalAssets, 1.0);
    EXPECT_EQ(v->qualityFlags, flags({SnapshotQualityFlag::STALE_NAV_CARRIED}));
    // Two projections of one day: the first one counts.
    account.cycles = {cycle("A", 100, {projection("A", 101, 1.0), projection("A", 101, 9.0)})};
    v = replay.valueForDay(account, 101);
    EXPECT_EQ(v->totalAssets, 1.0);
}

TEST(PortfolioDayReplay, NegativeCashIsKept)
{
    Account account;
    account.cashAssets = -300.0;
    account.cycles = {cycle("A", 100, {projection("A", 100, 1000.0)})};
    EXPECT_EQ(replay.valueForDay(account, 100)->totalAssets, 700.0);
}

TEST(PortfolioDayReplay, ReplayAllDaysValuesEachDayOnce)
{
    EXPECT_TRUE(replay.replayAllDays({}).empty());
    Account account;
    account.cycles = {cycle("A", 100, {projection("A", 100, 1.0), projection("A", 102, 2.0)})};
    account.candidateEpochDays = {102, 101, 99};
    const auto days = replay.replayAllDays(account);
    std::vector<std::int64_t> valued;
    for (const auto& d : days)
        valued.push_back(d.epochDay);
    EXPECT_EQ(valued, (std::vector<std::int64_t>{100, 101, 102}));
}

// ---- the cursor walk against the plain walk --------------------------------------

std::int64_t pick(std::mt19937_64& rng, std::int64_t lo, std::int64_t hi)
{
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
}

double cents(std::mt19937_64& rng, std::int64_t maxCents)
{
    return static_cast<double>(pick(rng, -maxCents, maxCents)) / 100.0;
}

Account randomAccount(std::mt19937_64& rng)
{
    static const std::vector<std::string> kFlags = {"APPROXIMATE_OPENING_DATE", "STALE_PRICE_TOO_OLD",
                                                    "APPROXIMATE_STOCK_COMPOSITION", "CALLER_NOTE"};
    Account account;
    account.cashAssets = cents(rng, 1'000'000);
    const int cycles = static_cast<int>(pick(rng, 0, 6));
    for (int c = 0; c < cycles; ++c) {
        Cycle cy;
        cy.cycleKey = "c" + std::to_string(c);
        cy.existsFromEpochDay = pick(rng, 0, 30);
        if (pick(rng, 0, 2) == 0)
            cy.existsThroughEpochDay = cy.existsFromEpochDay + pick(rng, -2, 30);
        if (pick(rng, 0, 4) > 0)
            cy.investedCost = cents(rng, 10'000'000);
        for (const auto& f : kFlags)
            if (pick(rng, 0, 5) == 0)
                cy.qualityFlags.push_back(f);
        std::int64_t day = cy.existsFromEpochDay + pick(rng, -3, 3);
        const int count = static_cast<int>(pick(rng, 0, 25));
        for (int i = 0; i < count; ++i) {
            day += pick(rng, 0, 3); // repeated days on purpose
            DailyCycleProjection p;
            p.cycleKey = cy.cycleKey;
            p.epochDay = day;
            p.endingShares = pick(rng, 0, 3) == 0 ? 0.0 : 100.0;
            if (pick(rng, 0, 4) > 0)
                p.endingCostAmount = cents(rng, 1'000'000);
            p.costUnknown = pick(rng, 0, 5) == 0;
            p.assetValue = cents(rng, 1'000'000);
            if (pick(rng, 0, 5) > 0)
                p.todayProfit = cents(rng, 10'000);
            p.dividendAdjustmentCarried = pick(rng, 0, 8) == 0;
            if (pick(rng, 0, 8) > 0)
                p.realizedProfitDelta = cents(rng, 100'000);
            p.cashDividendDelta = pick(rng, 0, 4) == 0 ? cents(rng, 10'000) : 0.0;
            cy.projections.push_back(p);
        }
        // Now and then a list out of order.
        if (cy.projections.size() > 2 && pick(rng, 0, 4) == 0)
            std::swap(cy.projections[0], cy.projections[cy.projections.size() / 2]);
        account.cycles.push_back(cy);
    }
    const int candidates = static_cast<int>(pick(rng, 0, 8));
    for (int i = 0; i < candidates; ++i)
        account.candidateEpochDays.push_back(pick(rng, -5, 90));
    return account;
}

// replayAllDays as first written down: every day of every projection and candidate, each
// valued by the plain walk of valueForDay.
std::vector<DayValue> plainReplay(const Account& account)
{
    std::set<std::int64_t> days(account.candidateEpochDays.begin(), account.candidateEpochDays.end());
    for (const auto& c : account.cycles)
        for (const auto& p : c.projections)
            days.insert(p.epochDay);
    std::vector<DayValue> out;
    for (std::int64_t day : days)
        if (auto v = replay.valueForDay(account, day))
            out.push_back(*v);
    return out;
}

TEST(PortfolioDayReplay, CursorWalkEqualsThePlainWalkOnRandomHistories)
{
    std::mt19937_64 rng(20240601);
    for (int round = 0; round < 1500; ++round) {
        const Account account = randomAccount(rng);
        const auto expected = plainReplay(account);
        const auto actual = replay.replayAllDays(account);
        ASSERT_EQ(actual, expected) << "round " << round << ": " << account.toString();
    }
}

} // namespace
