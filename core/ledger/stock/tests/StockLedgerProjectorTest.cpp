#include "core/ledger/stock/StockLedgerProjector.h"

#include "core/ledger/stock/StockCycleIntervalResolver.h"
#include "core/ledger/testsupport/StockBuilders.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lkx::ledger;
using namespace lkx::ledger::stock;
using namespace lkx::ledger::stock::fixtures;
using lkx::holdings::DailyCycleProjection;

namespace {

using P = StockLedgerProjector;
using T = LedgerOpeningType;
using Closes = std::map<std::int64_t, double>;

const ExecutionPriceNormalizer identity = [](std::int64_t, double raw) { return std::optional<double>(raw); };

// One expected day: shares at start and end, cost, value, day profit and realised profit.
DailyCycleProjection row(std::int64_t day, double effective, double ending, std::optional<double> cost, double asset,
                         std::optional<double> profit, std::optional<double> realized, bool costUnknown = false)
{
    DailyCycleProjection p;
    p.cycleKey = "k";
    p.epochDay = day;
    p.effectiveShares = effective;
    p.endingShares = ending;
    p.endingCostAmount = cost;
    p.costUnknown = costUnknown;
    p.assetValue = asset;
    p.todayProfit = profit;
    p.realizedProfitDelta = realized;
    return p;
}

std::vector<DailyCycleProjection> run(const StockPositionCycle& cycle, const std::vector<StockTransaction>& facts,
                                      const Closes& closes, std::optional<double> anchor = std::nullopt,
                                      bool fresh = false, const ExecutionPriceNormalizer& normalize = identity)
{
    return P::project(cycle, facts, closes, normalize, anchor, fresh, "k");
}

std::string failure(const StockPositionCycle& cycle, const std::vector<StockTransaction>& facts, const Closes& closes,
                    const ExecutionPriceNormalizer& normalize = identity, std::string_view key = "k")
{
    try {
        (void)P::project(cycle, facts, closes, normalize, std::nullopt, false, key);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no failure";
}

struct DayCase {
    const char* name;
    StockPositionCycle cycle;
    std::vector<StockTransaction> facts;
    Closes closes;
    std::optional<double> anchor;
    bool fresh;
    std::vector<DailyCycleProjection> expected;
};

} // namespace

TEST(StockLedgerProjector, DayProfitRules)
{
    const auto none = noneCycle();
    const auto holding = baselineCycle("c1", T::EXISTING_HOLDING, 100, 10.0, 1);
    const auto holdingNoCost = baselineCycle("c1", T::EXISTING_HOLDING, 100, std::nullopt, 1);

    const std::vector<DayCase> cases = {
        {"worked example: buy, hold, part sell",
         none,
         {buy("b", 1, 1, 100, 10), sell("s", 3, 1, 40, 12)},
         {{1, 10.5}, {2, 11}, {3, 11.5}},
         std::nullopt,
         false,
         {row(1, 0, 100, 1000, 1050, 50, 0), row(2, 100, 100, 1000, 1100, 50, 0), row(3, 100, 60, 600, 690, 70, 80)}},
        // Same-day round trip of a T+0 fund: the shares bought and sold today earn 10.5 - 10.2.
        {"same-day round trip from nothing",
         none,
         {buy("b", 1, 1, 100, 10.2), sell("s", 1, 2, 100, 10.5)},
         {{1, 11}, {2, 12}},
         10.0,
         false,
         {row(1, 0, 0, 0, 0, 30, 30)}},
        {"same-day round trip needs no previous close",
         none,
         {buy("b", 1, 1, 100, 10.2), sell("s", 1, 2, 100, 10.5)},
         {{1, 11}},
         std::nullopt,
         false,
         {row(1, 0, 0, 0, 0, 30, 30)}},
        // 30 x 11 - 100 x 10 - 50 x 10.2 + 120 x 10.5 = 80; average cost 1510 / 150 on the sell.
        {"sell beyond the starting holding",
         holding,
         {buy("b", 2, 1, 50, 10.2), sell("s", 2, 2, 120, 10.5)},
         {{1, 10}, {2, 11}},
         std::nullopt,
         false,
         {row(1, 100, 100, 1000, 1000, std::nullopt, 0), row(2, 100, 30, 302, 330, 80, 52)}},
        {"opening cost is the first day's reference on a fresh baseline",
         holding,
         {},
         {{1, 10.5}, {2, 10.4}},
         9.0,
         true,
         {row(1, 100, 100, 1000, 1050, 50, 0), row(2, 100, 100, 1000, 1040, -10, 0)}},
        {"no cost price on a fresh baseline: the first day's profit is unknown",
         holdingNoCost,
         {sell("s", 2, 1, 10, 11)},
         {{1, 10.5}, {2, 11}},
         9.0,
         true,
         {row(1, 100, 100, std::nullopt, 1050, std::nullopt, 0, true),
          row(2, 100, 90, std::nullopt, 990, 50, std::nullopt, true)}},
        {"a sell without any previous close leaves the day's profit unknown",
         holding,
         {sell("s", 1, 1, 40, 12)},
         {{1, 11}},
         std::nullopt,
         false,
         {row(1, 100, 60, 600, 660, std::nullopt, 80)}},
        {"an anchor close of 0 counts as absent",
         holding,
         {},
         {{1, 11}},
         0.0,
         false,
         {row(1, 100, 100, 1000, 1100, std::nullopt, 0)}},
        {"days before the start only move the previous close",
         none,
         {buy("b", 5, 1, 10, 10)},
         {{3, 9}, {4, 9.5}, {5, 10.5}},
         std::nullopt,
         false,
         {row(5, 0, 10, 100, 105, 5, 0)}},
        // The day-2 buy has no close of its own: it is applied on day 3 (12 x 150 - 10 x 100 - 1100 + 600).
        {"a fact on a day without a close is applied on the next priced day",
         none,
         {buy("b1", 1, 1, 100, 10), buy("b2", 2, 1, 100, 11), sell("s", 3, 1, 50, 12)},
         {{1, 10}, {3, 12}},
         std::nullopt,
         false,
         {row(1, 0, 100, 1000, 1000, 0, 0), row(3, 100, 150, 1575, 1800, 300, 75)}},
        {"facts before the first priced day are folded in without profit",
         holding,
         {buy("b", 2, 1, 100, 12)},
         {{4, 12}},
         11.0,
         false,
         {row(4, 200, 200, 2200, 2400, 200, 0)}},
        {"dividends and deleted facts change nothing",
         none,
         {buy("b", 1, 1, 100, 10), dividend("d", 2, 1, 50.0), deleted(sell("s", 2, 2, 100, 11))},
         {{1, 10}, {2, 11}},
         std::nullopt,
         false,
         {row(1, 0, 100, 1000, 1000, 0, 0), row(2, 100, 100, 1000, 1100, 100, 0)}},
    };
    for (const auto& c : cases) {
        const auto got = run(c.cycle, c.facts, c.closes, c.anchor, c.fresh);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(StockLedgerProjector, ClearingAndRebuyWithinACycle)
{
    const std::vector<StockTransaction> facts = {buy("b1", 1, 1, 100, 10), sell("s1", 2, 1, 100, 11),
                                                 buy("b2", 4, 1, 50, 12), sell("s2", 5, 1, 50, 13)};
    const Closes closes = {{1, 10}, {2, 11}, {3, 11.5}, {4, 12}, {5, 13}, {6, 14}};
    const std::vector<DailyCycleProjection> expected = {row(1, 0, 100, 1000, 1000, 0, 0),
                                                        row(2, 100, 0, 0, 0, 100, 100), row(3, 0, 0, 0, 0, 0, 0),
                                                        row(4, 0, 50, 600, 600, 0, 0), row(5, 50, 0, 0, 0, 50, 50)};

    StockPositionCycle cleared = noneCycle();
    cleared.closeReason = LedgerCloseReason::CLEARED;
    cleared.closedAt = atTen(5);
    const auto projected = run(cleared, facts, closes);
    EXPECT_EQ(projected, expected);

    // The resolver runs the same cycle to its last clearing day: every day of the interval is projected.
    const auto outcomes = StockCycleIntervalResolver::resolveWallet("w1", std::vector{cleared}, facts);
    ASSERT_EQ(outcomes.size(), 1u);
    const auto& interval = std::get<StockCycleIntervalResolver::Resolved>(outcomes[0]).interval;
    EXPECT_EQ(interval.startEpochDay, projected.front().epochDay);
    EXPECT_EQ(interval.endEpochDay, projected.back().epochDay);

    // Sold out with nothing left: the list ends on the clearing day, but the next close is still checked.
    const std::vector<StockTransaction> once = {buy("b1", 1, 1, 100, 10), sell("s1", 2, 1, 100, 11)};
    EXPECT_EQ(run(noneCycle(), once, {{1, 10}, {2, 11}, {3, 12}}).size(), 2u);
    EXPECT_EQ(failure(noneCycle(), once, {{1, 10}, {2, 11}, {3, std::numeric_limits<double>::quiet_NaN()}}),
              "非法收盘价: 3 NaN");
    // Cleared before the window: nothing to project.
    EXPECT_TRUE(run(noneCycle(), once, {{5, 10}}).empty());
}

TEST(StockLedgerProjector, CostUnknownCycle)
{
    const auto cycle = baselineCycle("c1", T::MIGRATED, 100, std::nullopt, 1);
    const auto got = run(cycle, {sell("s", 2, 1, 40, 12)}, {{1, 10}, {2, 11}});
    ASSERT_EQ(got.size(), 2u);
    for (const auto& p : got) {
        EXPECT_TRUE(p.costUnknown);
        EXPECT_FALSE(p.endingCostAmount);
    }
    EXPECT_EQ(got[0].realizedProfitDelta, 0.0);
    EXPECT_FALSE(got[1].realizedProfitDelta);
    EXPECT_EQ(got[1].todayProfit, 40 * (12 - 10) + 60 * (11 - 10));
}

TEST(StockLedgerProjector, EmptyProjections)
{
    // No start day: a NONE cycle without a buy.
    EXPECT_TRUE(run(noneCycle(), {dividend("d", 2, 1, 1.0)}, {{1, 10}, {2, 11}}).empty());
    // No priced day on or after the start; the earlier closes are still checked.
    EXPECT_TRUE(run(noneCycle(), {buy("b", 5, 1, 1, 1)}, {{1, 10}, {2, 11}}).empty());
    EXPECT_EQ(failure(noneCycle(), {buy("b", 5, 1, 1, 1)}, {{1, 10}, {2, -1}}), "非法收盘价: 2 -1.0");
}

TEST(StockLedgerProjector, Failures)
{
    const auto none = noneCycle();
    const Closes closes = {{1, 10}, {2, 11}};
    StockPositionCycle badBaseline = noneCycle();
    badBaseline.openingShares = 1;
    StockTransaction noPrice = buy("b", 1, 1, 100, 10);
    noPrice.price.reset();
    const ExecutionPriceNormalizer nothing = [](std::int64_t, double) { return std::optional<double>(); };
    const ExecutionPriceNormalizer negative = [](std::int64_t, double) { return std::optional<double>(-1.0); };
    int calls = 0;
    const ExecutionPriceNormalizer counting = [&](std::int64_t, double raw) {
        ++calls;
        return std::optional<double>(raw);
    };

    struct Case {
        const char* name;
        std::string got;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"blank key", failure(none, {}, closes, identity, " "), "cycleKey must not be blank"},
        {"baseline", failure(badBaseline, {}, closes), "stock cycle baseline invalid: NONE openingShares must be 0"},
        {"deleted facts are still checked", failure(none, {buy("b", 1, 1, 1, 1), deleted(noPrice)}, closes),
         "stock fact invalid: price is required"},
        {"fact before the start", failure(none, {sell("s", 1, 1, 1, 1), buy("b", 2, 1, 1, 1)}, closes),
         "fact tradeDate(1) before cycle start(2)"},
        {"oversell by 0.0001", failure(none, {buy("b", 1, 1, 100, 10), sell("s", 2, 1, 100.0001, 11)}, closes),
         "回放超卖: 2 卖 100.0001 > 持有 100.0"},
        {"oversell while folding", failure(none, {buy("b", 1, 1, 100, 10), sell("s", 2, 1, 101, 11)}, {{3, 10}}),
         "回放超卖: 2 卖 101.0 > 持有 100.0"},
        {"price without normalisation", failure(none, {buy("b", 1, 1, 100, 10)}, closes, nothing),
         "成交价无法归一化（因子缺失）: b @1"},
        {"normalised price not above 0", failure(none, {buy("b", 1, 1, 100, 10)}, closes, negative), "非法成交价: b"},
        {"forward-adjusted price is used as it is", failure(none, {qfq(buy("b", 1, 1, 100, 10))}, closes, counting),
         "no failure"},
        {"a sell of exactly the holding", failure(none, {buy("b", 1, 1, 100, 10), sell("s", 2, 1, 100, 11)}, closes),
         "no failure"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    EXPECT_EQ(calls, 0);
}

TEST(StockLedgerProjector, ProjectStocksOrdersCyclesById)
{
    StockPositionCycle later = noneCycle("a-later");
    StockPositionCycle earlier = noneCycle("b-earlier");
    const std::map<std::string, std::vector<StockTransaction>> facts = {
        {"a-later", {buy("b1", 3, 1, 10, 10, "a-later")}},
        {"b-earlier", {buy("b2", 1, 1, 10, 10, "b-earlier")}},
    };
    const auto got = P::projectStocks(std::vector{earlier, later}, facts, {{1, 10}, {2, 10}, {3, 10}}, identity,
                                      std::nullopt, false, [](const StockPositionCycle& c) { return "key-" + c.id; });
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].cycleKey, "key-a-later");
    EXPECT_EQ(got[0].epochDay, 3);
    EXPECT_EQ(got[1].cycleKey, "key-b-earlier");
    EXPECT_EQ(got[1].epochDay, 1);
    EXPECT_EQ(got[3].epochDay, 3);

    // A cycle without facts of its own still runs (and a NONE one projects nothing).
    EXPECT_TRUE(P::projectStocks(std::vector{noneCycle("x")}, facts, {{1, 10}}, identity, std::nullopt, false,
                                 [](const StockPositionCycle& c) { return c.id; })
                    .empty());
}
