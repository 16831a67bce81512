#include "core/ledger/stock/StockPositionMetrics.h"

#include "core/ledger/testsupport/StockBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::stock;
using namespace lkx::ledger::stock::fixtures;

namespace {

using M = StockPositionMetrics;
using T = LedgerOpeningType;

const ExecutionPriceNormalizer identity = [](std::int64_t, double raw) { return std::optional<double>(raw); };
const ExecutionPriceNormalizer nothing = [](std::int64_t, double) { return std::optional<double>(); };

} // namespace

TEST(StockPositionMetrics, CashInvestedCost)
{
    auto priceOnly = baselineCycle("c1", T::EXISTING_HOLDING, 100, 10.0, 1);
    priceOnly.openingCostAmount.reset();
    const auto holding = baselineCycle("c1", T::EXISTING_HOLDING, 100, 10.0, 1);
    StockTransaction zeroPrice = buy("b0", 3, 1, 10, 10);
    zeroPrice.price = 0.0;

    struct Case {
        const char* name;
        StockPositionCycle cycle;
        std::vector<StockTransaction> facts;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"NONE without buys", noneCycle(), {sell("s", 2, 1, 1, 1)}, 0.0},
        {"baseline without cost", baselineCycle("c1", T::MIGRATED, 100, std::nullopt, 1), {}, std::nullopt},
        {"baseline from its cost price", priceOnly, {}, 1000.0},
        {"baseline plus buys, sells ignored",
         holding,
         {buy("b1", 2, 1, 50, 10.5), sell("s", 3, 1, 20, 12), buy("b2", 4, 1, 0.5, 3.33)},
         1526.67},
        {"deleted buy is not counted", noneCycle(), {buy("b1", 2, 1, 10, 10), deleted(buy("b2", 3, 1, 10, 99))}, 100.0},
        {"a buy at price 0 makes it unknown", noneCycle(), {buy("b1", 2, 1, 10, 10), zeroPrice}, std::nullopt},
        // A forward-adjusted price is not the cash that was paid.
        {"a forward-adjusted buy makes it unknown",
         noneCycle(),
         {buy("b1", 2, 1, 10, 10), qfq(buy("b2", 3, 1, 10, 9))},
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::cashInvestedCost(c.cycle, c.facts), c.expected) << c.name;
}

TEST(StockPositionMetrics, DividendsSharesAndClearing)
{
    StockTransaction noCash = dividend("d0", 4, 1, 1.0);
    noCash.cashAmount.reset();
    EXPECT_EQ(M::cumulativeDividend({}), 0.0);
    EXPECT_EQ(M::cumulativeDividend(std::vector{dividend("d1", 2, 1, 10.1), dividend("d2", 3, 1, 0.2), noCash,
                                                deleted(dividend("d3", 5, 1, 7.0)), buy("b", 1, 1, 1, 1)}),
              10.3);

    const std::vector<StockTransaction> facts = {buy("b", 1, 1, 100, 10), sell("s", 2, 1, 100, 11),
                                                 buy("b2", 3, 1, 20, 10)};
    EXPECT_EQ(M::clearingEpochDay(noneCycle(), facts), 2);
    EXPECT_EQ(M::terminalShares(noneCycle(), facts), 20.0);
}

TEST(StockPositionMetrics, FinancialTerminal)
{
    auto negativeCost = baselineCycle("c1", T::EXISTING_HOLDING, 100, 0.0, 1);
    negativeCost.openingCostAmount = -5.0;
    auto dustShort = noneCycle();
    dustShort.openingShares = -0.0000000005;
    auto belowDust = noneCycle();
    belowDust.openingShares = -0.00001;

    struct Case {
        const char* name;
        StockPositionCycle cycle;
        std::vector<StockTransaction> facts;
        ExecutionPriceNormalizer normalize;
        std::optional<FinancialTerminal> expected;
    };
    const std::vector<Case> cases = {
        {"baseline without facts",
         baselineCycle("c1", T::EXISTING_HOLDING, 100, 12.345, 1),
         {},
         identity,
         FinancialTerminal{0, 100, 1234.5}},
        {"buy 100 at 10, sell 40 at 12",
         noneCycle(),
         {sell("s", 2, 1, 40, 12), buy("b", 1, 1, 100, 10)},
         identity,
         FinancialTerminal{80, 60, 600}},
        {"oversell", noneCycle(), {buy("b", 1, 1, 100, 10), sell("s", 2, 1, 100.0001, 12)}, identity, std::nullopt},
        {"raw price without normalisation", noneCycle(), {buy("b", 1, 1, 100, 10)}, nothing, std::nullopt},
        {"forward-adjusted prices need no normaliser",
         noneCycle(),
         {qfq(buy("b", 1, 1, 100, 10)), qfq(sell("s", 2, 1, 100, 11))},
         nothing,
         FinancialTerminal{100, 0, 0}},
        {"cost unknown", baselineCycle("c1", T::EXISTING_HOLDING, 100, std::nullopt, 1), {}, identity, std::nullopt},
        {"negative cost shows as 0", negativeCost, {}, identity, FinancialTerminal{0, 100, 0}},
        {"negative dust of shares shows as 0", dustShort, {}, identity, FinancialTerminal{0, 0, 0}},
        {"shares below the tolerance", belowDust, {}, identity, std::nullopt},
        {"dividends and deleted facts change nothing",
         noneCycle(),
         {buy("b", 1, 1, 10, 10), dividend("d", 2, 1, 5.0), deleted(sell("s", 3, 1, 10, 20))},
         identity,
         FinancialTerminal{0, 10, 100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::financialTerminal(c.cycle, c.facts, c.normalize), c.expected) << c.name;
        const auto spread = M::realizedSpread(c.cycle, c.facts, c.normalize);
        EXPECT_EQ(spread, c.expected ? std::optional<double>(c.expected->realizedSpread) : std::nullopt) << c.name;
    }
    EXPECT_EQ(FinancialTerminal({1.5, 2, 3}).toString(),
              "FinancialTerminal(realizedSpread=1.5, remainingShares=2.0, remainingCostAmount=3.0)");
}
