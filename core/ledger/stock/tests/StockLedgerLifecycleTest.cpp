#include "core/ledger/stock/StockLedgerLifecycle.h"

#include "core/ledger/testsupport/StockBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::stock;
using namespace lkx::ledger::stock::fixtures;

namespace {

using L = StockLedgerLifecycle;
using T = LedgerOpeningType;

StockPositionCycle withSecid(StockPositionCycle c, std::string walletId, std::string secid)
{
    c.walletId = std::move(walletId);
    c.secid = std::move(secid);
    return c;
}

} // namespace

TEST(StockLedgerLifecycle, CycleStartDay)
{
    StockPositionCycle noneDated = noneCycle();
    noneDated.openingDate = 50;
    StockPositionCycle calibratedBare = baselineCycle("c1", T::CALIBRATED, 10, 1.0, std::nullopt);
    calibratedBare.openedAt = atTen(120);
    StockPositionCycle calibratedAnchored = calibratedBare;
    calibratedAnchored.approximationStartEpochDay = 115;
    StockPositionCycle calibratedDated = calibratedAnchored;
    calibratedDated.openingDate = 118;
    StockPositionCycle calibratedZero = calibratedBare;
    calibratedZero.openedAt = 0;
    StockPositionCycle calibratedEarlyMorning = calibratedBare;
    calibratedEarlyMorning.openedAt = 120 * kMsPerDay - 3'600'000; // 07:00 Beijing time on day 120

    struct Case {
        const char* name;
        StockPositionCycle cycle;
        std::vector<StockTransaction> facts;
        std::optional<std::int64_t> start;
    };
    const std::vector<Case> cases = {
        {"NONE ignores its opening date", noneDated, {buy("b2", 105, 1, 1, 1), buy("b1", 103, 1, 1, 1)}, 103},
        {"NONE with only sells and dividends",
         noneCycle(),
         {sell("s", 103, 1, 1, 1), dividend("d", 104, 1, 1.0)},
         std::nullopt},
        {"NONE skips deleted buys and other cycles' buys",
         noneCycle(),
         {deleted(buy("b1", 101, 1, 1, 1)), buy("b2", 102, 1, 1, 1, "c2"), buy("b3", 106, 1, 1, 1)},
         106},
        {"holding: opening date", baselineCycle("c1", T::EXISTING_HOLDING, 10, 1.0, 80, 70), {}, 80},
        {"migrated: anchor", baselineCycle("c1", T::MIGRATED, 10, 1.0, std::nullopt, 70), {}, 70},
        {"holding without dates", baselineCycle("c1", T::EXISTING_HOLDING, 10, 1.0, std::nullopt), {}, std::nullopt},
        {"calibrated: opening date", calibratedDated, {}, 118},
        {"calibrated: anchor", calibratedAnchored, {}, 115},
        {"calibrated: day of openedAt", calibratedBare, {}, 120},
        {"calibrated: early morning is the China market day", calibratedEarlyMorning, {}, 120},
        {"calibrated: openedAt 0", calibratedZero, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L::cycleStartEpochDay(c.cycle, c.facts), c.start) << c.name;
}

TEST(StockLedgerLifecycle, OpenCyclesFactsAndMigration)
{
    StockPositionCycle closedOne = noneCycle("closed");
    closedOne.closedAt = 1;
    StockPositionCycle deletedActive = noneCycle("deleted");
    deletedActive.deletedAt = 1;
    const std::vector<StockPositionCycle> cycles = {closedOne, deletedActive, noneCycle("first"),
                                                    withSecid(noneCycle("other"), "w1", "0.000001"),
                                                    noneCycle("second")};

    const auto open = L::findOpenCycles(cycles, "w1", "1.600000");
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].id, "first");
    EXPECT_EQ(open[1].id, "second");
    EXPECT_EQ(L::findOpenCycle(cycles, "w1", "1.600000")->id, "first");
    EXPECT_FALSE(L::findOpenCycle(cycles, "w2", "1.600000"));
    EXPECT_EQ(L::keyOf(cycles[3]), L::key("w1", "0.000001"));

    const std::vector<StockTransaction> facts = {buy("a", 1, 1, 1, 1), deleted(buy("b", 1, 2, 1, 1)),
                                                 buy("c", 1, 3, 1, 1, "c2"), sell("d", 2, 1, 1, 1)};
    const auto own = L::factsOf(facts, "c1");
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].id, "a");
    EXPECT_EQ(own[1].id, "d");

    EXPECT_TRUE(L::migrationNeeded({}, "w1", "1.600000"));
    EXPECT_FALSE(L::migrationNeeded(std::vector{deletedActive}, "w1", "1.600000"));
    EXPECT_FALSE(L::migrationNeeded(std::vector{closedOne}, "w1", "1.600000"));
    EXPECT_TRUE(L::migrationNeeded(cycles, "w1", "0.000002"));
}

TEST(StockLedgerLifecycle, Calibrate)
{
    StockPositionCycle old = baselineCycle("old", T::EXISTING_HOLDING, 100, 10.0, 80);
    old.stockId = "stock-1";
    old.syncRevision = 4;
    old.syncDirty = true;
    old.lastSyncedAt = 9;

    const auto [closedOld, fresh] = L::calibrate(old, "new", 3, 1.005, 200, 190, 1000, 2000);
    StockPositionCycle expectedClosed = old;
    expectedClosed.closedAt = 2000;
    expectedClosed.closeReason = LedgerCloseReason::CALIBRATED;
    expectedClosed.historyCompleteness = LedgerHistoryCompleteness::PARTIAL;
    EXPECT_EQ(closedOld, expectedClosed);

    StockPositionCycle expectedNew = noneCycle("new");
    expectedNew.stockId = "stock-1";
    expectedNew.openingType = T::CALIBRATED;
    expectedNew.openingShares = 3;
    expectedNew.openingCostPrice = 1.005;
    expectedNew.openingCostAmount = 3.02; // 3 x 1.005 is 3.01499... in binary; the nudge lifts it
    expectedNew.openingDate = 200;
    expectedNew.approximationStartEpochDay = 190;
    expectedNew.openedAt = 1000;
    EXPECT_EQ(fresh, expectedNew);

    const auto [_, withoutCost] = L::calibrate(old, "new", 3, std::nullopt, std::nullopt, std::nullopt, 1, 1);
    EXPECT_FALSE(withoutCost.openingCostPrice);
    EXPECT_FALSE(withoutCost.openingCostAmount);
}

TEST(StockLedgerLifecycle, FactAttribution)
{
    StockPositionCycle closedCycle = noneCycle("c9");
    closedCycle.closedAt = atTen(100);
    StockPositionCycle deletedActive = noneCycle("c8");
    deletedActive.deletedAt = 1;

    struct Case {
        const char* name;
        StockTransaction fact;
        StockPositionCycle cycle;
        std::optional<std::int64_t> closeDay;
        std::string expected; // "" when the fact may be attached
    };
    const std::vector<Case> cases = {
        {"any fact on an active cycle", sell("s", 500, 1, 1, 1), noneCycle(), std::nullopt, ""},
        {"active but deleted", buy("b", 500, 1, 1, 1), deletedActive, std::nullopt, ""},
        {"dividend on the close day", dividend("d", 100, 1, 1.0), closedCycle, 100, ""},
        {"dividend a day after the close", dividend("d", 101, 1, 1.0), closedCycle, 100,
         "STOCK_FACT_OUT_OF_RANGE/DIVIDEND_AFTER_CLOSE: dividend tradeDate(101) after closeDate(100) of cycle(c9)"},
        {"dividend without a close day", dividend("d", 90, 1, 1.0), closedCycle, std::nullopt,
         "STOCK_FACT_OUT_OF_RANGE/DIVIDEND_AFTER_CLOSE: dividend tradeDate(90) after closeDate(null) of cycle(c9)"},
        {"buy on a closed cycle", buy("b", 90, 1, 1, 1), closedCycle, 100,
         "LEDGER_CYCLE_CLOSED: cycle(c9) is closed; BUY/SELL must attach to an open cycle"},
    };
    for (const auto& c : cases) {
        const auto error = L::factAttributionError(c.fact, c.cycle, c.closeDay);
        std::string got;
        if (error) {
            if (const auto* stockError = std::get_if<StockFactError>(&*error))
                got = stockError->code() + "/" + std::string(lkx::common::enumName(stockError->reason())) + ": " +
                      stockError->message();
            else
                got = std::get<LedgerError>(*error).code() + ": " + std::get<LedgerError>(*error).message();
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(StockLedgerLifecycle, TerminalSharesOfAHolding)
{
    StockPositionCycle calibratedAway = baselineCycle("old", T::EXISTING_HOLDING, 100, 10.0, 80);
    calibratedAway.closeReason = LedgerCloseReason::CALIBRATED;
    calibratedAway.closedAt = 1;
    StockPositionCycle successor = baselineCycle("new", T::CALIBRATED, 70, 10.0, 90);
    StockPositionCycle manual = baselineCycle("manual", T::EXISTING_HOLDING, 5, 10.0, 10);
    manual.closeReason = LedgerCloseReason::MANUAL;
    manual.closedAt = 1;
    StockPositionCycle removed = baselineCycle("removed", T::EXISTING_HOLDING, 1000, 10.0, 10);
    removed.deletedAt = 1;

    const std::map<std::string, std::vector<StockTransaction>> facts = {
        {"old", {sell("s-old", 85, 1, 10, 1, "old")}},
        // A fact filed under the wrong cycle does not count, nor does a deleted one.
        {"new",
         {buy("b-new", 95, 1, 30, 1, "new"), sell("s-x", 96, 1, 1, 1, "old"),
          deleted(sell("s-del", 97, 1, 5, 1, "new"))}},
    };
    EXPECT_EQ(L::terminalShares(std::vector{calibratedAway, successor, manual, removed}, facts), 105.0);
    EXPECT_EQ(L::terminalShares({}, facts), 0.0);
}
