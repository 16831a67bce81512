#include "core/ledger/stock/StockCycleIntervalResolver.h"

#include "core/ledger/testsupport/StockBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::stock;
using namespace lkx::ledger::stock::fixtures;

namespace {

using Resolver = StockCycleIntervalResolver;
using Outcome = Resolver::Outcome;
using C = LedgerCloseReason;
using T = LedgerOpeningType;

Outcome resolved(std::string id, std::int64_t start, std::optional<std::int64_t> end, StartKind startKind,
                 EndKind endKind, std::string secid = "1.600000")
{
    return Resolver::Resolved{CycleInterval{std::move(id), "w1", std::move(secid), start, end, startKind, endKind}};
}

Outcome failed(std::vector<std::string> ids, Issue issue)
{
    return Resolver::Failed{std::move(ids), issue};
}

std::string text(const std::vector<Outcome>& outcomes)
{
    std::string out;
    for (const auto& o : outcomes)
        out += std::visit([](const auto& v) { return v.toString(); }, o) + "\n";
    return out;
}

StockPositionCycle closed(StockPositionCycle c, C reason, std::optional<std::int64_t> closedDay = std::nullopt)
{
    c.closeReason = reason;
    c.closedAt = closedDay ? std::optional<std::int64_t>(atTen(*closedDay)) : std::optional<std::int64_t>(1);
    return c;
}

StockPositionCycle calibrated(std::string id, std::int64_t openedDay, std::optional<std::int64_t> openingDate = {},
                              std::optional<std::int64_t> anchor = {})
{
    StockPositionCycle c = baselineCycle(std::move(id), T::CALIBRATED, 50, 10.0, openingDate, anchor);
    c.openedAt = atTen(openedDay);
    return c;
}

struct Case {
    const char* name;
    std::vector<StockPositionCycle> cycles;
    std::vector<StockTransaction> facts;
    std::vector<Outcome> expected;
};

} // namespace

TEST(StockCycleIntervalResolver, StartAndEndRules)
{
    const auto holding = baselineCycle("h", T::EXISTING_HOLDING, 100, 10.0, std::nullopt, 90);
    StockPositionCycle noneWithDate = noneCycle("n");
    noneWithDate.openingDate = 105;
    StockPositionCycle openedAtZero = calibrated("z", 0, std::nullopt, 95);
    openedAtZero.openedAt = 0;
    StockPositionCycle closedWithoutReason = noneCycle("x");
    closedWithoutReason.closedAt = atTen(120);

    const std::vector<Case> cases = {
        {"first buy day",
         {noneCycle("n")},
         {buy("b2", 103, 1, 10, 1, "n"), buy("b1", 101, 1, 10, 1, "n")},
         {resolved("n", 101, std::nullopt, StartKind::FIRST_BUY_DATE, EndKind::OPEN)}},
        {"opening date wins over an earlier first buy",
         {noneWithDate},
         {buy("b1", 101, 1, 10, 1, "n")},
         {resolved("n", 105, std::nullopt, StartKind::OPENING_DATE, EndKind::OPEN)}},
        {"deleted buys do not start a cycle",
         {noneCycle("n")},
         {deleted(buy("b1", 101, 1, 10, 1, "n"))},
         {failed({"n"}, Issue::MISSING_START_DATE)}},
        {"approximation anchor",
         {holding},
         {},
         {resolved("h", 90, std::nullopt, StartKind::APPROXIMATION_ANCHOR, EndKind::OPEN)}},
        {"holding without any start day",
         {baselineCycle("h", T::MIGRATED, 100, 10.0, std::nullopt)},
         {},
         {failed({"h"}, Issue::MISSING_START_DATE)}},
        {"calibrated successor starts on its market day, not its anchor",
         {calibrated("k", 110, std::nullopt, 95)},
         {},
         {resolved("k", 110, std::nullopt, StartKind::CALIBRATION_DAY, EndKind::OPEN)}},
        {"calibrated with openedAt 0", {openedAtZero}, {}, {failed({"z"}, Issue::MISSING_START_DATE)}},
        {"manual close ends on the day of closedAt",
         {closed(holding, C::MANUAL, 130)},
         {},
         {resolved("h", 90, 130, StartKind::APPROXIMATION_ANCHOR, EndKind::MANUAL_APPROX_END)}},
        {"closedAt without a reason stays open",
         {closedWithoutReason},
         {buy("b", 101, 1, 1, 1, "x")},
         {resolved("x", 101, std::nullopt, StartKind::FIRST_BUY_DATE, EndKind::OPEN)}},
        {"cleared on the sell-out day",
         {closed(noneCycle("n"), C::CLEARED)},
         {buy("b", 101, 1, 100, 1, "n"), sell("s", 102, 1, 100, 1, "n")},
         {resolved("n", 101, 102, StartKind::FIRST_BUY_DATE, EndKind::CLEARED_SELL_DATE)}},
        {"rebuy after a clearing, never sold: the clearing day ends it",
         {closed(noneCycle("n"), C::CLEARED)},
         {buy("b", 101, 1, 100, 1, "n"), sell("s", 102, 1, 100, 1, "n"), buy("b2", 103, 1, 50, 1, "n")},
         {resolved("n", 101, 102, StartKind::FIRST_BUY_DATE, EndKind::CLEARED_SELL_DATE)}},
        {"rebuy sold out again: the last clearing ends it",
         {closed(noneCycle("n"), C::CLEARED)},
         {buy("b", 101, 1, 100, 1, "n"), sell("s", 102, 1, 100, 1, "n"), buy("b2", 103, 1, 50, 1, "n"),
          sell("s2", 105, 1, 50, 1, "n")},
         {resolved("n", 101, 105, StartKind::FIRST_BUY_DATE, EndKind::CLEARED_SELL_DATE)}},
        {"same-day round trip from zero has no clearing day",
         {closed(noneCycle("n"), C::CLEARED)},
         {buy("b", 101, 1, 100, 1, "n"), sell("s", 101, 2, 100, 1, "n")},
         {failed({"n"}, Issue::MISSING_END_DATE)}},
        {"cleared but shares left",
         {closed(noneCycle("n"), C::CLEARED)},
         {buy("b", 101, 1, 100, 1, "n"), sell("s", 102, 1, 40, 1, "n")},
         {failed({"n"}, Issue::POSITIVE_SHARES_AFTER_CLEAR)}},
        {"cleared holding without facts",
         {closed(holding, C::CLEARED)},
         {},
         {failed({"h"}, Issue::POSITIVE_SHARES_AFTER_CLEAR)}},
        {"calibrated close without closedAt",
         {[&] {
             auto c = closed(holding, C::CALIBRATED);
             c.closedAt.reset();
             return c;
         }()},
         {},
         {failed({"h"}, Issue::MISSING_END_DATE)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(Resolver::resolveWallet("w1", c.cycles, c.facts)), text(c.expected)) << c.name;
}

TEST(StockCycleIntervalResolver, OverlapAndCalibrationRules)
{
    const auto old = baselineCycle("old", T::EXISTING_HOLDING, 100, 10.0, 90);
    const auto oldCalibratedOn110 = closed(old, C::CALIBRATED, 110);
    StockPositionCycle laterOpen = baselineCycle("b-open", T::EXISTING_HOLDING, 10, 1.0, 100);
    StockPositionCycle earlierOpen = baselineCycle("a-open", T::EXISTING_HOLDING, 10, 1.0, 80);
    auto closedLater = closed(baselineCycle("z-closed", T::EXISTING_HOLDING, 10, 1.0, 100), C::MANUAL, 105);
    auto closedBefore = closed(baselineCycle("y-closed", T::EXISTING_HOLDING, 10, 1.0, 60), C::MANUAL, 70);
    StockPositionCycle twin1 = baselineCycle("t2", T::EXISTING_HOLDING, 10, 1.0, 100);
    twin1.openedAt = 5;
    twin1 = closed(twin1, C::MANUAL, 100);
    StockPositionCycle twin2 = baselineCycle("t1", T::EXISTING_HOLDING, 10, 1.0, 100);
    twin2.openedAt = 6;
    twin2 = closed(twin2, C::MANUAL, 100);

    const std::vector<Case> cases = {
        {"calibration on day D cuts the old cycle off on D-1",
         {calibrated("new", 110), oldCalibratedOn110},
         {},
         {resolved("old", 90, 109, StartKind::OPENING_DATE, EndKind::CALIBRATION_CUTOFF),
          resolved("new", 110, std::nullopt, StartKind::CALIBRATION_DAY, EndKind::OPEN)}},
        {"successor dated the day after: no cut-off",
         {oldCalibratedOn110, calibrated("new", 110, 111)},
         {},
         {resolved("old", 90, 110, StartKind::OPENING_DATE, EndKind::CALIBRATION_CUTOFF),
          resolved("new", 111, std::nullopt, StartKind::OPENING_DATE, EndKind::OPEN)}},
        {"successor dated inside the old cycle overlaps it",
         {oldCalibratedOn110, calibrated("new", 110, 100)},
         {},
         {failed({"old", "new"}, Issue::CYCLE_OVERLAP)}},
        {"two open cycles", {laterOpen, earlierOpen}, {}, {failed({"b-open", "a-open"}, Issue::CYCLE_OVERLAP)}},
        {"a second cycle open only for want of a close reason",
         {[&] {
              auto c = closedLater;
              c.closeReason.reset();
              return c;
          }(),
          earlierOpen},
         {},
         {failed({"z-closed", "a-open"}, Issue::CYCLE_OVERLAP)}},
        // An open cycle runs to the present, so a closed cycle that starts after it lies inside it.
        {"open cycle sorted before a closed one overlaps it",
         {closedLater, earlierOpen},
         {},
         {failed({"a-open", "z-closed"}, Issue::CYCLE_OVERLAP)}},
        {"closed cycle before an open one resolves",
         {laterOpen, closedBefore},
         {},
         {resolved("y-closed", 60, 70, StartKind::OPENING_DATE, EndKind::MANUAL_APPROX_END),
          resolved("b-open", 100, std::nullopt, StartKind::OPENING_DATE, EndKind::OPEN)}},
        {"start on the previous end day overlaps",
         {closedBefore, closed(baselineCycle("next", T::EXISTING_HOLDING, 10, 1.0, 70), C::MANUAL, 80)},
         {},
         {failed({"y-closed", "next"}, Issue::CYCLE_OVERLAP)}},
        {"equal start days order by openedAt before id",
         {twin2, twin1},
         {},
         {failed({"t2", "t1"}, Issue::CYCLE_OVERLAP)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(Resolver::resolveWallet("w1", c.cycles, c.facts)), text(c.expected)) << c.name;
}

TEST(StockCycleIntervalResolver, WalletFilteringAndSecurityIsolation)
{
    StockPositionCycle otherWallet = noneCycle("o");
    otherWallet.walletId = "w2";
    StockPositionCycle removed = noneCycle("d");
    removed.deletedAt = 1;
    EXPECT_TRUE(Resolver::resolveWallet("w1", std::vector{otherWallet, removed}, {}).empty());
    EXPECT_TRUE(Resolver::resolveWallet("w1", {}, {}).empty());

    // Facts are taken by cycle id, whatever their order: other cycles' and deleted facts do not count.
    StockPositionCycle cleared = noneCycle("n");
    cleared.closeReason = LedgerCloseReason::CLEARED;
    cleared.closedAt = 1;
    const std::vector<StockTransaction> mixed = {buy("x1", 90, 1, 100, 1, "elsewhere"), buy("b1", 101, 1, 100, 1, "n"),
                                                 deleted(buy("b0", 95, 1, 5, 1, "n")),  sell("x2", 99, 1, 100, 1, "o"),
                                                 sell("s1", 104, 1, 60, 1, "n"),        sell("s2", 103, 1, 40, 1, "n")};
    EXPECT_EQ(text(Resolver::resolveWallet("w1", std::vector{otherWallet, cleared}, mixed)),
              text({resolved("n", 101, 104, StartKind::FIRST_BUY_DATE, EndKind::CLEARED_SELL_DATE)}));

    // Out-of-order facts are put in ledger order first.
    EXPECT_EQ(text(Resolver::resolveWallet("w1", std::vector{cleared},
                                           std::vector{sell("s", 102, 1, 100, 1, "n"), buy("b", 101, 1, 100, 1, "n")})),
              text({resolved("n", 101, 102, StartKind::FIRST_BUY_DATE, EndKind::CLEARED_SELL_DATE)}));

    // Two cycles that carry the same id share its facts, each from its own opening shares.
    StockPositionCycle twin = baselineCycle("n", LedgerOpeningType::EXISTING_HOLDING, 50, 1.0, std::nullopt, 90);
    twin.secid = "0.000001";
    twin.closeReason = LedgerCloseReason::CLEARED;
    twin.closedAt = 1;
    EXPECT_EQ(text(Resolver::resolveWallet("w1", std::vector{cleared, twin},
                                           std::vector{buy("b", 101, 1, 100, 1, "n"), sell("s", 102, 1, 100, 1, "n")})),
              text({resolved("n", 101, 102, StartKind::FIRST_BUY_DATE, EndKind::CLEARED_SELL_DATE),
                    failed({"n"}, Issue::POSITIVE_SHARES_AFTER_CLEAR)}));

    // The failing security yields one failure; the other keeps its interval; order of first appearance.
    const std::vector<StockPositionCycle> cycles = {noneCycle("a", "0.000001"), noneCycle("b", "1.600000"),
                                                    noneCycle("c", "0.000001")};
    const std::vector<StockTransaction> facts = {buy("fb", 101, 1, 1, 1, "b"), buy("fa", 101, 1, 1, 1, "a")};
    const auto outcomes = Resolver::resolveWallet("w1", cycles, facts);
    EXPECT_EQ(text(outcomes), text({failed({"c"}, Issue::MISSING_START_DATE),
                                    resolved("b", 101, std::nullopt, StartKind::FIRST_BUY_DATE, EndKind::OPEN)}));
}

TEST(StockCycleIntervalResolver, InstantsBecomeChinaMarketDays)
{
    // 07:00 Beijing time on day 110 is still day 109 in UTC; the calibration belongs to day 110.
    const std::int64_t sevenAm = 110 * kMsPerDay - 3'600'000;
    StockPositionCycle old = baselineCycle("old", T::EXISTING_HOLDING, 100, 10.0, 90);
    old.closeReason = C::CALIBRATED;
    old.closedAt = sevenAm;
    StockPositionCycle fresh = calibrated("new", 0);
    fresh.openedAt = sevenAm;
    EXPECT_EQ(text(Resolver::resolveWallet("w1", std::vector{old, fresh}, {})),
              text({resolved("old", 90, 109, StartKind::OPENING_DATE, EndKind::CALIBRATION_CUTOFF),
                    resolved("new", 110, std::nullopt, StartKind::CALIBRATION_DAY, EndKind::OPEN)}));
}

TEST(StockCycleIntervalResolver, ClearingDayAndTerminalShares)
{
    const auto cycle = noneCycle("n");
    struct Row {
        const char* name;
        std::vector<StockTransaction> facts;
        std::optional<std::int64_t> clearing;
        double terminal;
    };
    StockTransaction noQuantity = sell("s0", 104, 1, 1, 1, "n");
    noQuantity.quantity.reset();
    const std::vector<Row> rows = {
        {"no facts", {}, std::nullopt, 0.0},
        {"sold out on day 2", {buy("b", 1, 1, 100, 1), sell("s", 2, 1, 100, 1)}, 2, 0.0},
        {"order by day and sequence, not input",
         {sell("s", 2, 2, 100, 1), buy("b2", 2, 1, 50, 1), buy("b", 1, 1, 50, 1)},
         2,
         0.0},
        {"same-day round trip", {buy("b", 1, 1, 100, 1), sell("s", 1, 2, 100, 1)}, std::nullopt, 0.0},
        {"rebuy left open", {buy("b", 1, 1, 100, 1), sell("s", 2, 1, 100, 1), buy("b2", 3, 1, 30, 1)}, 2, 30.0},
        {"deleted sell and missing quantity count for nothing",
         {buy("b", 1, 1, 100, 1), deleted(sell("s", 2, 1, 100, 1)), noQuantity, dividend("d", 5, 1, 3.0)},
         std::nullopt,
         100.0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Resolver::clearingEpochDay(cycle, r.facts), r.clearing) << r.name;
        EXPECT_EQ(Resolver::terminalShares(cycle, r.facts), r.terminal) << r.name;
    }
    const auto holding = baselineCycle("h", T::EXISTING_HOLDING, 100, 10.0, 1);
    EXPECT_EQ(Resolver::terminalShares(holding, std::vector{sell("s", 2, 1, 40, 1, "h")}), 60.0);
    EXPECT_EQ(Resolver::clearingEpochDay(holding, std::vector{sell("s", 2, 1, 100, 1, "h")}), 2);
}
