#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace lkx::performance;
using namespace lkx::performance::fixtures;
using lkx::ledger::CycleFinancialInterval;
using lkx::ledger::CycleIntervalStartKind;
using lkx::ledger::LedgerCloseReason;
using lkx::ledger::LedgerOpeningType;
using NavFundInput = FundDailyProfitReport::NavFundInput;
using Reasons = FundDailyProfitReport::UnknownReasons;

namespace {

double navOn(std::int64_t day)
{
    return 1.0 + 0.01 * static_cast<double>(day - 100);
}

// NAV days 100..110, NAV 1.00 rising by 0.01 a day, window 100..110.
NavFundInput baseInput()
{
    NavFundInput in;
    in.walletId = "w1";
    in.fundCode = "000001";
    in.windowFromEpochDay = 100;
    in.windowToEpochDay = 110;
    in.navDays = daysBetween(100, 110);
    for (std::int64_t d : in.navDays) {
        in.navByDay[d] = navOn(d);
        in.dailyReturnByDay[d] = 1.0;
    }
    return in;
}

const auto& report = FundDailyProfitReport::shared();

} // namespace

TEST(FundDailyProfitNavReport, AFundWithoutCyclesGivesNoRowsAndAnIncompleteLifetime)
{
    auto in = baseInput();
    auto other = cycle("c-other", "000002");
    in.cycles = {other, cycle("c-elsewhere", "000001", "w2")};
    in.transactions = {pricedBuy("b1", "c-other", 101, 100, navOn(101))};
    in.transactions[0].fundCode = "000002";
    const auto r = report.forNavFund(in);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.pricingKind, DailyProfitPricingKind::NAV);
    EXPECT_FALSE(r.lifetimeProfit);
    EXPECT_FALSE(r.lifetimeComplete);
    ASSERT_TRUE(r.lifetimeSummary);
    EXPECT_EQ(r.lifetimeSummary->priceEpochDay, 110);
    EXPECT_EQ(r.lifetimeSummary->cumulativeCashDividend, 0.0);
}

TEST(FundDailyProfitNavReport, ACycleBoughtInsideTheWindowStartsAtZeroAndEarnsTheNavMoves)
{
    auto in = baseInput();
    in.cycles = {cycle("c1")};
    in.transactions = {pricedBuy("b1", "c1", 102, 100, navOn(102))};
    const auto r = report.forNavFund(in);
    ASSERT_EQ(r.rows.size(), 9u); // 102..110
    EXPECT_EQ(rowOf(r, 102)->todayProfit, 0.0);
    EXPECT_EQ(rowOf(r, 102)->relatedTransactionIds, (std::vector<std::string>{"b1"}));
    EXPECT_EQ(rowOf(r, 102)->relatedCycleIds, (std::vector<std::string>{"c1"}));
    EXPECT_DOUBLE_EQ(*rowOf(r, 103)->todayProfit, 1.0);
    EXPECT_EQ(rowOf(r, 103)->pricingValue, navOn(103));
    EXPECT_EQ(rowOf(r, 103)->dailyChangeRate, 1.0);
    EXPECT_DOUBLE_EQ(r.summary.knownProfit, 8.0);
    EXPECT_TRUE(r.summary.isProfitComplete);
    // 100 shares bought for 102.00, worth 110.00 at the last NAV.
    EXPECT_EQ(r.lifetimeProfit, 8.0);
    EXPECT_TRUE(r.lifetimeComplete);
    EXPECT_EQ(r.lifetimeSummary->lifetimeTotalProfit, 8.0);
    EXPECT_FALSE(r.approximation.canCompleteOpening);

    // latestNav overrides the last NAV for the valuation, but the price day stays the last NAV day.
    in.latestNav = 1.2;
    const auto valued = report.forNavFund(in);
    EXPECT_EQ(valued.lifetimeProfit, 18.0);
    EXPECT_EQ(valued.lifetimeSummary->priceEpochDay, 110);
}

TEST(FundDailyProfitNavReport, ACycleHeldBeforeTheWindowComparesWithTheLeadingAnchor)
{
    auto in = baseInput();
    in.windowFromEpochDay = 105;
    in.navDays = daysBetween(105, 110);
    in.cycles = {cycle("c1")};
    in.transactions = {pricedBuy("b1", "c1", 101, 100, navOn(101))};
    const auto withoutAnchor = report.forNavFund(in);
    EXPECT_EQ(rowOf(withoutAnchor, 105)->unknownReasons,
              (std::vector<std::string>{std::string(Reasons::MISSING_PRIOR_ANCHOR)}));
    EXPECT_EQ(withoutAnchor.summary.unknownDayCount, 1);

    in.leadingAnchorNav = navOn(104);
    const auto withAnchor = report.forNavFund(in);
    EXPECT_DOUBLE_EQ(*rowOf(withAnchor, 105)->todayProfit, 1.0);
    EXPECT_TRUE(withAnchor.summary.isProfitComplete);
}

TEST(FundDailyProfitNavReport, AnApproximateOpeningIsClampedToTheFirstNavDayAndNeverFresh)
{
    auto in = baseInput();
    in.navDays = daysBetween(104, 110);
    auto c = cycle("c1");
    c.openingType = LedgerOpeningType::EXISTING_HOLDING;
    c.openingShares = 100;
    c.openingCostAmount = 90;
    c.approximationStartEpochDay = 101;
    in.cycles = {c};
    const auto r = report.forNavFund(in);
    ASSERT_EQ(r.rows.size(), 7u);
    // Not a fresh start: the first day has nothing to compare with.
    EXPECT_FALSE(rowOf(r, 104)->todayProfit);
    EXPECT_DOUBLE_EQ(*rowOf(r, 105)->todayProfit, 1.0);
    EXPECT_EQ(r.approximation, (FundDailyProfitReport::Approximation{1, 101, true}));

    // An anchor before the window leaves the window start and stays approximate.
    c.approximationStartEpochDay = 90;
    in.cycles = {c};
    in.leadingAnchorNav = navOn(103);
    const auto early = report.forNavFund(in);
    EXPECT_DOUBLE_EQ(*rowOf(early, 104)->todayProfit, 1.0);
    EXPECT_EQ(early.approximation, (FundDailyProfitReport::Approximation{1, 90, true}));
}

TEST(FundDailyProfitNavReport, CyclesThatCannotBeResolvedOrReplayedAreUnknownOnTheirOwnDaysOnly)
{
    auto in = baseInput();
    auto open = cycle("open");
    auto noStart = cycle("nostart", "000001");
    noStart.openingType = LedgerOpeningType::MIGRATED; // no date, no anchor
    noStart.openingShares = 10;
    in.cycles = {open, noStart};
    in.transactions = {pricedBuy("b1", "open", 101, 100, navOn(101))};
    // The fund fails as a whole in the resolver, so both cycles lose their intervals.
    const auto unresolved = report.forNavFund(in);
    ASSERT_EQ(unresolved.rows.size(), 11u);
    for (const auto& row : unresolved.rows)
        EXPECT_EQ(row.unknownReasons, (std::vector<std::string>{"CYCLE_INTERVAL_UNRESOLVED"}));

    // A sell of more than is held: the cycle's own NAV days in its interval are unknown.
    in.cycles = {open};
    in.transactions.push_back(pricedSell("s1", "open", 104, 150, navOn(104)));
    const auto oversold = report.forNavFund(in);
    ASSERT_EQ(oversold.rows.size(), 10u); // 101..110, the interval's days
    EXPECT_EQ(oversold.rows.back().epochDay, 101);
    for (const auto& row : oversold.rows)
        EXPECT_EQ(row.unknownReasons, (std::vector<std::string>{"LEDGER_FACT_INVALID"}));
    EXPECT_FALSE(oversold.lifetimeComplete);
}

TEST(FundDailyProfitNavReport, WindowsAndIntervalsThatMissEachOtherGiveNothing)
{
    auto in = baseInput();
    auto closed = cycle("closed");
    closed.closedAt = beijingMs(103, 20);
    closed.closeReason = LedgerCloseReason::CLEARED;
    in.cycles = {closed};
    in.transactions = {pricedBuy("b1", "closed", 101, 100, navOn(101)),
                       pricedSell("s1", "closed", 103, 100, navOn(103))};
    in.windowFromEpochDay = 105;
    auto r = report.forNavFund(in);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.lifetimeProfit, 2.0);

    in.windowFromEpochDay = 110;
    in.windowToEpochDay = 100;
    r = report.forNavFund(in);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.summary.knownDayCount, 0);
}

TEST(FundDailyProfitNavReport, DeletedRecordsStayOutOfTheDays)
{
    auto in = baseInput();
    auto gone = cycle("gone");
    gone.deletedAt = 1;
    in.cycles = {cycle("c1"), gone};
    auto deletedSell = pricedSell("s-gone", "c1", 105, 1000, navOn(105));
    deletedSell.deletedAt = 2;
    in.transactions = {pricedBuy("b1", "c1", 101, 100, navOn(101)), deletedSell,
                       pricedBuy("b-gone", "gone", 101, 100, navOn(101))};
    const auto r = report.forNavFund(in);
    EXPECT_TRUE(r.summary.isProfitComplete);
    EXPECT_TRUE(rowOf(r, 105)->relatedTransactionIds.empty());
    for (const auto& row : r.rows)
        EXPECT_EQ(row.relatedCycleIds, (std::vector<std::string>{"c1"}));
    EXPECT_EQ(r.lifetimeProfit, 9.0);
}

TEST(FundDailyProfitNavReport, WithoutNavDaysOrLatestNavTheLifetimeHasNoPrice)
{
    auto in = baseInput();
    in.navDays.clear();
    in.cycles = {cycle("c1")};
    in.transactions = {pricedBuy("b1", "c1", 101, 100, navOn(101))};
    const auto r = report.forNavFund(in);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_FALSE(r.lifetimeSummary->priceEpochDay);
    EXPECT_FALSE(r.lifetimeComplete);
}

TEST(FundDailyProfitNavSteps, ProjectionDaysFollowTheIntervalAndTheWindow)
{
    const auto c = cycle("c1");
    const std::vector<lkx::ledger::FundTransaction> txs = {pricedBuy("b1", "c1", 103, 10, navOn(103))};
    const std::vector<std::int64_t> navDays = {106, 103, 104, 104, 105};
    std::map<std::int64_t, double> navs;
    for (std::int64_t d : navDays)
        navs[d] = navOn(d);
    const CycleFinancialInterval interval{.cycleId = "c1",
                                          .walletId = "w1",
                                          .fundCode = "000001",
                                          .startEpochDay = 103,
                                          .endEpochDay = 105,
                                          .startKind = CycleIntervalStartKind::FIRST_BUY_DATE};

    const auto outcome = FundDailyProfitReport::navProjection(c, interval, 100, 110, txs, navDays, navs, std::nullopt);
    const auto& projected = std::get<FundDailyProfitReport::ProjectedOutcome>(outcome).projections;
    ASSERT_EQ(projected.size(), 3u);
    EXPECT_EQ(projected[0].todayProfit, 0.0);
    EXPECT_EQ(projected[2].epochDay, 105);

    auto before = interval;
    before.endEpochDay = 99;
    before.startEpochDay = 90;
    EXPECT_TRUE(std::get<FundDailyProfitReport::ProjectedOutcome>(
                    FundDailyProfitReport::navProjection(c, before, 100, 110, txs, navDays, navs, std::nullopt))
                    .projections.empty());

    EXPECT_EQ(FundDailyProfitReport::intervalDays(interval, navDays, 100, 110),
              (std::vector<std::int64_t>{103, 104, 104, 105}));
    auto open = interval;
    open.endEpochDay.reset();
    EXPECT_EQ(FundDailyProfitReport::intervalDays(open, navDays, 100, 105),
              (std::vector<std::int64_t>{103, 104, 104, 105}));

    const auto plain = FundDailyProfitReport::anchorAware({.cycleId = "c1"}, interval);
    EXPECT_FALSE(plain.approximate);
    auto anchored = interval;
    anchored.startKind = CycleIntervalStartKind::APPROXIMATION_ANCHOR;
    const auto marked = FundDailyProfitReport::anchorAware({.cycleId = "c1"}, anchored);
    EXPECT_TRUE(marked.approximate);
    EXPECT_EQ(marked.anchorEpochDay, 103);

    const std::vector<StockTransaction> facts = {stockFact("f1", "k1", "1.510300", StockTransactionType::BUY, 1),
                                                 stockFact("f2", "k2", "1.510300", StockTransactionType::BUY, 1)};
    auto deleted = stockFact("f3", "k1", "1.510300", StockTransactionType::SELL, 2);
    deleted.deletedAt = 1;
    auto withDeleted = facts;
    withDeleted.push_back(deleted);
    const auto own = FundDailyProfitReport::factsOf(withDeleted, "k1");
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1].id, "f3");
}

TEST(FundDailyProfitNavReport, SharesPricedBeforeTheIntervalBeginsEarnItsFirstDay)
{
    // Bought at the NAV of day 102 and confirmed on day 103, where the interval begins: the shares
    // earn the move from 102 to 103 instead of starting at zero.
    auto in = baseInput();
    in.cycles = {cycle("c1")};
    auto purchase = pricedBuy("b1", "c1", 102, 100, navOn(102));
    purchase.confirmationDate = 103;
    in.transactions = {purchase};
    auto r = report.forNavFund(in);
    ASSERT_EQ(r.rows.size(), 8u); // 103..110
    EXPECT_DOUBLE_EQ(*rowOf(r, 103)->todayProfit, 1.0);
    EXPECT_DOUBLE_EQ(r.summary.knownProfit, *r.lifetimeProfit);

    // The same when the window starts on that day: the NAV before it is the purchase's.
    in.windowFromEpochDay = 103;
    in.navDays = daysBetween(103, 110);
    in.navByDay.erase(in.navByDay.begin(), in.navByDay.find(103));
    in.leadingAnchorNav = navOn(102);
    r = report.forNavFund(in);
    EXPECT_DOUBLE_EQ(*rowOf(r, 103)->todayProfit, 1.0);

    // A cycle bought on the day the previous one was cleared begins the next day.
    in = baseInput();
    auto first = cycle("c1");
    first.closedAt = beijingMs(104, 20);
    first.closeReason = LedgerCloseReason::CLEARED;
    auto second = cycle("c2");
    second.openedAt = beijingMs(104, 21);
    in.cycles = {first, second};
    in.transactions = {pricedBuy("b1", "c1", 101, 100, navOn(101)), pricedSell("s1", "c1", 104, 100, navOn(104)),
                       pricedBuy("b2", "c2", 104, 50, navOn(104))};
    r = report.forNavFund(in);
    EXPECT_EQ(rowOf(r, 104)->relatedCycleIds, (std::vector<std::string>{"c1"}));
    EXPECT_EQ(rowOf(r, 105)->relatedCycleIds, (std::vector<std::string>{"c2"}));
    EXPECT_DOUBLE_EQ(*rowOf(r, 105)->todayProfit, 0.5);
    EXPECT_DOUBLE_EQ(r.summary.knownProfit, *r.lifetimeProfit);
}
