#include "core/ledger/CycleFinancialIntervalResolver.h"

#include "core/common/DoubleText.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using lkx::common::formatInt;
using Resolver = CycleFinancialIntervalResolver;
using Type = LedgerTransactionType;

namespace {

// "A 100..150 FIRST_BUY_DATE CLEARED_SELL_DATE", "A 100.. OPENING_DATE OPEN" or "FAILED CYCLE_OVERLAP A,B".
std::vector<std::string> describe(const std::vector<Resolver::Outcome>& outcomes)
{
    std::vector<std::string> out;
    for (const auto& o : outcomes) {
        if (const auto* r = std::get_if<Resolver::Resolved>(&o)) {
            const auto& i = r->interval;
            EXPECT_EQ(i.endKind == CycleIntervalEndKind::OPEN, !i.endEpochDay.has_value());
            out.push_back(i.cycleId + " " + formatInt(i.startEpochDay) + ".." +
                          (i.endEpochDay ? formatInt(*i.endEpochDay) : "") + " " +
                          std::string(lkx::common::enumName(i.startKind)) + " " +
                          std::string(lkx::common::enumName(i.endKind)));
        } else {
            const auto& f = std::get<Resolver::Failed>(o);
            std::string ids;
            for (const auto& id : f.cycleIds)
                ids += (ids.empty() ? "" : ",") + id;
            out.push_back("FAILED " + std::string(lkx::common::enumName(f.issue)) + " " + ids);
        }
    }
    return out;
}

using Lines = std::vector<std::string>;

std::vector<std::string> resolve(const std::vector<FundPositionCycle>& cycles, const std::vector<FundTransaction>& txs)
{
    return describe(Resolver::resolveWallet("w1", cycles, txs));
}

FundPositionCycle dated(std::string id, std::int64_t openingDate, std::string fund = "000001")
{
    auto c = cycle(std::move(id), std::move(fund));
    c.openingDate = openingDate;
    return c;
}

FundTransaction confirmedBuy(std::string id, std::string cycleId, std::optional<std::int64_t> orderDate,
                             std::optional<std::int64_t> navDate, std::optional<std::int64_t> confirmationDate)
{
    auto t = tx(std::move(id), std::move(cycleId), Type::BUY, navDate);
    t.orderDate = orderDate;
    t.confirmationDate = confirmationDate;
    t.shares = 100;
    return t;
}

} // namespace

TEST(CycleFinancialIntervalResolver, IgnoresOtherWalletsDeletedRecordsAndForeignTransactions)
{
    auto a = cycle("A");
    auto otherWallet = cycle("X", "000001", "w2");
    auto deleted = dated("D", 5);
    deleted.deletedAt = 1;

    auto deletedBuy = confirmedBuy("t1", "A", std::nullopt, std::nullopt, 50);
    deletedBuy.deletedAt = 1;
    auto foreignWallet = confirmedBuy("t2", "A", std::nullopt, std::nullopt, 40);
    foreignWallet.walletId = "w2";
    auto foreignFund = confirmedBuy("t3", "A", std::nullopt, std::nullopt, 30);
    foreignFund.fundCode = "000002";
    const std::vector<FundTransaction> txs{deletedBuy, foreignWallet, foreignFund,
                                           confirmedBuy("t4", "A", std::nullopt, std::nullopt, 100)};

    EXPECT_EQ(resolve({otherWallet, deleted, a}, txs), (Lines{"A 100.. FIRST_BUY_DATE OPEN"}));
    // The single-cycle start looks at the cycle's live transactions only.
    EXPECT_EQ(Resolver::startEpochDay(a, txs), 30);
    EXPECT_EQ(resolve({otherWallet, deleted}, txs), Lines{});
}

TEST(CycleFinancialIntervalResolver, StartRule)
{
    auto withOpeningDate = dated("A", 120);
    auto existing = cycle("A");
    existing.openingType = LedgerOpeningType::EXISTING_HOLDING;
    auto anchored = existing;
    anchored.approximationStartEpochDay = 90;
    auto calibratedEarlyMorning = cycle("A");
    calibratedEarlyMorning.openingType = LedgerOpeningType::CALIBRATED;
    calibratedEarlyMorning.openedAt = beijingMs(20000, 3); // still UTC day 19999
    auto calibratedNoInstant = calibratedEarlyMorning;
    calibratedNoInstant.openedAt = 0;

    struct Case {
        std::string name;
        FundPositionCycle cycle;
        std::vector<FundTransaction> txs;
        Lines expected;
    } cases[] = {
        {"opening date beats earlier buys",
         withOpeningDate,
         {confirmedBuy("b", "A", 10, 10, 11)},
         {"A 120.. OPENING_DATE OPEN"}},
        {"nav day before order day",
         cycle("A"),
         {confirmedBuy("b", "A", 100, 101, std::nullopt)},
         {"A 101.. FIRST_BUY_DATE OPEN"}},
        {"confirmation day first",
         cycle("A"),
         {confirmedBuy("b", "A", 100, 101, 102)},
         {"A 102.. FIRST_BUY_DATE OPEN"}},
        {"earliest buy",
         cycle("A"),
         {confirmedBuy("b1", "A", std::nullopt, 300, std::nullopt),
          confirmedBuy("b2", "A", 200, std::nullopt, std::nullopt),
          confirmedBuy("b3", "A", std::nullopt, std::nullopt, std::nullopt)},
         {"A 200.. FIRST_BUY_DATE OPEN"}},
        {"only sells and dividends",
         cycle("A"),
         {sell("s", "A", 100, 1), cashDividend("d", "A", 100, 1.0)},
         {"FAILED MISSING_START_DATE A"}},
        {"no transactions", cycle("A"), {}, {"FAILED MISSING_START_DATE A"}},
        {"existing holding with anchor", anchored, {}, {"A 90.. APPROXIMATION_ANCHOR OPEN"}},
        {"existing holding without anchor",
         existing,
         {confirmedBuy("b", "A", 1, 1, 1)},
         {"FAILED MISSING_START_DATE A"}},
        {"calibrated, China day of opening", calibratedEarlyMorning, {}, {"A 20000.. CALIBRATION_DAY OPEN"}},
        {"calibrated without instant", calibratedNoInstant, {}, {"FAILED MISSING_START_DATE A"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve({c.cycle}, c.txs), c.expected) << c.name;
}

TEST(CycleFinancialIntervalResolver, OwnEndRule)
{
    const auto manualNoInstant = closed(dated("A", 20000), LedgerCloseReason::MANUAL, std::nullopt);
    // 07:00 Beijing time on day 20100 is UTC day 20099.
    const auto manual = closed(dated("A", 20000), LedgerCloseReason::MANUAL, beijingMs(20100, 7));
    const auto cleared = closed(cycle("A"), LedgerCloseReason::CLEARED, beijingMs(20200, 12));

    auto undatedSell = sell("s", "A", 0, 100);
    undatedSell.navDate.reset();
    auto undatedPartialSell = undatedSell;
    undatedPartialSell.shares = 60;

    struct Case {
        std::string name;
        FundPositionCycle cycle;
        std::vector<FundTransaction> txs;
        Lines expected;
    } cases[] = {
        {"manual without closedAt", manualNoInstant, {}, {"FAILED MISSING_END_DATE A"}},
        {"manual, China day of closing", manual, {}, {"A 20000..20100 OPENING_DATE MANUAL_APPROX_END"}},
        {"cleared on the sell day",
         cleared,
         {buy("b", "A", 10, 100), sell("s", "A", 20, 100)},
         {"A 10..20 FIRST_BUY_DATE CLEARED_SELL_DATE"}},
        {"last clearing counts",
         cleared,
         {buy("b", "A", 10, 100), sell("s", "A", 20, 100), buy("b2", "A", 25, 50), sell("s2", "A", 30, 50)},
         {"A 10..30 FIRST_BUY_DATE CLEARED_SELL_DATE"}},
        {"sell all and buy again the same day is no clearing",
         cleared,
         {buy("b", "A", 10, 100), sell("s", "A", 20, 100), buy("b2", "A", 20, 50)},
         {"FAILED POSITIVE_SHARES_AFTER_CLEAR A"}},
        {"undated sell of everything", cleared, {buy("b", "A", 10, 100), undatedSell}, {"FAILED MISSING_END_DATE A"}},
        {"undated sell leaves 40",
         cleared,
         {buy("b", "A", 10, 100), undatedPartialSell},
         {"FAILED POSITIVE_SHARES_AFTER_CLEAR A"}},
        {"oversold day counts as cleared",
         cleared,
         {buy("b", "A", 10, 100), sell("s", "A", 20, 100.5)},
         {"A 10..20 FIRST_BUY_DATE CLEARED_SELL_DATE"}},
        {"a day that starts empty clears nothing",
         cleared,
         {buy("b", "A", 10, 100), sell("s", "A", 20, 100), sell("s2", "A", 25, 5)},
         {"A 10..20 FIRST_BUY_DATE CLEARED_SELL_DATE"}},
        // A closing day before the cycle's own first day is not a usable end.
        {"closed before it opened",
         closed(dated("A", 300), LedgerCloseReason::MANUAL, beijingMs(299, 12)),
         {},
         {"FAILED MISSING_END_DATE A"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve({c.cycle}, c.txs), c.expected) << c.name;
}

TEST(CycleFinancialIntervalResolver, CalibratedCycleEndsTheDayBeforeItsSuccessor)
{
    const auto a = closed(dated("A", 100), LedgerCloseReason::CALIBRATED, beijingMs(200, 9));
    auto b = cycle("B");
    b.openingType = LedgerOpeningType::CALIBRATED;
    b.openedAt = beijingMs(200, 9);
    EXPECT_EQ(resolve({b, a}, {}),
              (Lines{"A 100..199 OPENING_DATE CALIBRATION_CUTOFF", "B 200.. CALIBRATION_DAY OPEN"}));

    // Both on day 200: cutting A back would end it before it starts; the two overlap instead.
    auto sameDay = a;
    sameDay.openingDate = 200;
    sameDay.openedAt = beijingMs(200, 8);
    EXPECT_EQ(resolve({b, sameDay}, {}), (Lines{"FAILED CYCLE_OVERLAP A,B"}));
}

TEST(CycleFinancialIntervalResolver, FreshCycleBoughtOnTheClearingDayStartsNextDay)
{
    const auto a = closed(cycle("A"), LedgerCloseReason::CLEARED, beijingMs(150, 12));
    const std::vector<FundTransaction> aTxs{buy("a1", "A", 100, 100), sell("a2", "A", 150, 100)};
    auto b = cycle("B");
    b.openedAt = beijingMs(150, 13);
    auto txs = aTxs;
    txs.push_back(buy("b1", "B", 150, 10));
    EXPECT_EQ(resolve({a, b}, txs),
              (Lines{"A 100..150 FIRST_BUY_DATE CLEARED_SELL_DATE", "B 151.. FIRST_BUY_DATE OPEN"}));

    auto withShares = b;
    withShares.openingShares = 10;
    EXPECT_EQ(resolve({a, withShares}, txs), (Lines{"FAILED CYCLE_OVERLAP A,B"}));

    auto existing = b;
    existing.openingType = LedgerOpeningType::EXISTING_HOLDING;
    existing.approximationStartEpochDay = 150;
    EXPECT_EQ(resolve({a, existing}, aTxs), (Lines{"FAILED CYCLE_OVERLAP A,B"}));

    // B lives only on day 150 itself: moving its start would end it before it starts.
    auto b2 = closed(b, LedgerCloseReason::CLEARED, beijingMs(150, 14));
    auto bTxs = aTxs;
    bTxs.push_back(confirmedBuy("b1", "B", 149, 149, 150));
    bTxs.push_back(sell("b2", "B", 150, 100));
    EXPECT_EQ(resolve({a, b2}, bTxs), (Lines{"FAILED CYCLE_OVERLAP A,B"}));
}

TEST(CycleFinancialIntervalResolver, OverlapsFailTheWholeFundOnly)
{
    const auto c = closed(dated("C", 10), LedgerCloseReason::MANUAL, beijingMs(50, 12));
    const auto a = closed(dated("A", 100), LedgerCloseReason::MANUAL, beijingMs(300, 12));
    const auto b = dated("B", 250);
    const auto other = dated("O", 5, "000002");
    EXPECT_EQ(resolve({other, c, a, b}, {}), (Lines{"O 5.. OPENING_DATE OPEN", "FAILED CYCLE_OVERLAP A,B"}));

    // Two open cycles of one fund: the first never ends, so the second overlaps it.
    EXPECT_EQ(resolve({dated("Y", 200), dated("X", 100)}, {}), (Lines{"FAILED CYCLE_OVERLAP X,Y"}));
    // An open cycle followed by a later closed one overlaps as well.
    EXPECT_EQ(resolve({dated("X", 100), closed(dated("Y", 200), LedgerCloseReason::MANUAL, beijingMs(210, 12))}, {}),
              (Lines{"FAILED CYCLE_OVERLAP X,Y"}));

    // Same start day: earlier openedAt first, then the smaller id.
    auto p = closed(dated("P", 100), LedgerCloseReason::MANUAL, beijingMs(120, 12));
    auto q = closed(dated("Q", 100), LedgerCloseReason::MANUAL, beijingMs(120, 12));
    p.openedAt = 2;
    q.openedAt = 1;
    EXPECT_EQ(resolve({p, q}, {}), (Lines{"FAILED CYCLE_OVERLAP Q,P"}));
    p.openedAt = 1;
    EXPECT_EQ(resolve({q, p}, {}), (Lines{"FAILED CYCLE_OVERLAP P,Q"}));
}

TEST(CycleFinancialIntervalResolver, FailuresStopTheFundAtTheFirstFailingCycle)
{
    const auto good = closed(dated("G", 10), LedgerCloseReason::MANUAL, beijingMs(20, 12));
    EXPECT_EQ(resolve({good, cycle("M1"), cycle("M2")}, {}), (Lines{"FAILED MISSING_START_DATE M1"}));
    EXPECT_EQ(resolve({good, closed(dated("E", 30), LedgerCloseReason::CALIBRATED, std::nullopt), cycle("M")}, {}),
              (Lines{"FAILED MISSING_END_DATE E"}));
}

TEST(CycleFinancialIntervalResolver, FundsComeInOrderOfFirstAppearanceAndIntervalsByStart)
{
    const auto f2a = closed(dated("F2a", 300, "000002"), LedgerCloseReason::MANUAL, beijingMs(310, 12));
    const auto f1 = dated("F1", 50, "000001");
    const auto f2b = dated("F2b", 400, "000002");
    const auto f2old = closed(dated("F2old", 100, "000002"), LedgerCloseReason::MANUAL, beijingMs(200, 12));
    EXPECT_EQ(resolve({f2a, f1, f2b, f2old}, {}),
              (Lines{"F2old 100..200 OPENING_DATE MANUAL_APPROX_END", "F2a 300..310 OPENING_DATE MANUAL_APPROX_END",
                     "F2b 400.. OPENING_DATE OPEN", "F1 50.. OPENING_DATE OPEN"}));

    const auto outcomes = Resolver::resolveWallet("w1", {f1}, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(std::get<Resolver::Resolved>(outcomes[0]).interval,
              (CycleFinancialInterval{"F1", "w1", "000001", 50, std::nullopt, CycleIntervalStartKind::OPENING_DATE,
                                      CycleIntervalEndKind::OPEN}));
}
