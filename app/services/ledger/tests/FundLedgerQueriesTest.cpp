#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerViews.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/performance/FundLifetimeReturnCalculator.h"

#include <cmath>
#include <limits>

namespace larkspur::services {
namespace {

using namespace testing;
using models::testing::uuid;
using Kind = FundTransactionDisplayKind::Kind;

constexpr std::int64_t kDay = kLedgerToday - 30;

models::FundTransactionDraft pendingSell(std::int64_t n, std::int64_t cycleN, double reserved)
{
    auto d = sellDraft(n, 1);
    d.positionCycleId = uuid(cycleN);
    d.reservedShares = reserved;
    d.shares = reserved;
    return d;
}

TEST(FundLedgerExits, SellableSharesAndFullExits)
{
    FundLedgerScenario f;
    f.holding(5, 50);
    auto s = f.service();
    EXPECT_EQ(s.sellableShares(uuid(50)), 100);
    EXPECT_TRUE(s.isValidFullExitInput(100.00004, uuid(50)));
    EXPECT_FALSE(s.isValidFullExitInput(100.0001, uuid(50)));

    auto cancelled = pendingSell(61, 5, 5);
    cancelled.statusRaw = "CANCELLED";
    auto deleted = pendingSell(62, 5, 5);
    deleted.deletedAt = 1;
    auto buy = pendingSell(63, 5, 5);
    buy.typeRaw = "BUY";
    auto ready = pendingSell(64, 5, 10);
    ready.statusRaw = "READY_TO_CONFIRM";
    for (const auto& d : {pendingSell(60, 5, 20), cancelled, deleted, buy, ready})
        f.context().upsert(d);
    f.context().save();

    EXPECT_EQ(s.sellableShares(uuid(50)), 70) << "only live, uncancelled sells hold shares back";
    EXPECT_TRUE(s.isFullExit(100, uuid(5))) << "pending sells do not shrink the position";
    EXPECT_FALSE(s.isValidFullExitInput(70, uuid(50)));
    EXPECT_FALSE(s.isValidFullExitInput(100, uuid(50)));
    EXPECT_TRUE(s.isFullExitDraft(pendingSell(65, 5, 100)));
    for (double shares : {0.0, -1.0, std::nan("")})
        EXPECT_FALSE(s.isFullExit(shares, uuid(5))) << shares;
    auto noCycle = pendingSell(66, 5, 100);
    noCycle.positionCycleId.reset();
    auto noShares = pendingSell(67, 5, 100);
    noShares.shares.reset();
    EXPECT_FALSE(s.isFullExitDraft(noCycle));
    EXPECT_FALSE(s.isFullExitDraft(noShares));

    f.context().upsert(pendingSell(68, 5, 500));
    f.context().save();
    EXPECT_EQ(s.sellableShares(uuid(50)), 0) << "never negative";
    EXPECT_EQ(s.sellableShares(uuid(404)), 0);
    EXPECT_FALSE(s.isValidFullExitInput(0, uuid(404)));
}

TEST(FundLedgerExits, AReplayFailureIsLoggedAndSellsNothing)
{
    FundLedgerScenario f;
    f.holding(5, 50);
    f.store({FundLedgerScenario::sell(70, 5, 150, kDay)});
    auto s = f.service();
    EXPECT_EQ(s.sellableShares(uuid(50)), 0);
    EXPECT_FALSE(s.isFullExit(100, uuid(5)));
    ASSERT_FALSE(f.errors.empty());
    EXPECT_EQ(f.errors.front().rfind("回放可卖份额失败：", 0), 0U) << f.errors.front();
}

// Cycle 5 cleared by two sales, cycle 6 closed by calibration, cycle 7 still open.
void clearedLedger(FundLedgerScenario& f)
{
    auto cleared = FundLedgerScenario::cycleRow(5, 50);
    cleared.closeReasonRaw = "CLEARED";
    cleared.closedAt = kLedgerNowMs - 10'000;
    auto calibrated = FundLedgerScenario::cycleRow(6, 60);
    calibrated.closeReasonRaw = "CALIBRATED";
    calibrated.closedAt = kLedgerNowMs - 5'000;
    f.context().upsert(cleared);
    f.context().upsert(calibrated);
    f.context().upsert(FundLedgerScenario::cycleRow(7, 70));
    auto dividend = FundLedgerScenario::buy(84, 5, 0, kDay - 20);
    dividend.typeRaw = "CASH_DIVIDEND";
    dividend.shares.reset();
    dividend.grossAmount.reset();
    dividend.cashDividendAmount = 3;
    dividend.exDividendDate = kDay - 20;
    auto odd = FundLedgerScenario::buy(85, 7, 1, kDay);
    odd.typeRaw = "TRANSFER";
    // Same confirmation day: the one created later clears the cycle.
    auto first = FundLedgerScenario::sell(81, 5, 40, kDay);
    auto last = FundLedgerScenario::sell(82, 5, 60, kDay);
    last.createdAt = first.createdAt + 1;
    f.store({last, first, dividend, FundLedgerScenario::sell(83, 6, 100, kDay), odd});
    for (std::int64_t n : {50, 60, 70}) {
        auto fund = models::testing::fund(n, 1);
        f.context().upsert(fund);
    }
    f.context().save();
}

TEST(FundLedgerQueries, DisplayKindsMarkOnlyTheSaleThatClearedItsCycle)
{
    FundLedgerScenario f;
    clearedLedger(f);
    const auto kinds = f.service().transactionDisplayKinds();
    const std::map<std::string, FundTransactionDisplayKind> expected{
        {uuid(81), FundTransactionDisplayKind::of(Kind::decrease)},
        {uuid(82), FundTransactionDisplayKind::of(Kind::fullExit)},
        {uuid(83), FundTransactionDisplayKind::of(Kind::decrease)},
        {uuid(84), FundTransactionDisplayKind::of(Kind::cashDividend)},
        {uuid(85), {Kind::other, "TRANSFER"}},
    };
    EXPECT_EQ(kinds, expected);
}

TEST(FundLedgerQueries, ClosedHoldingsNeedEveryCycleClosed)
{
    FundLedgerScenario f;
    EXPECT_TRUE(f.service().closedHoldingFundIds().empty());
    clearedLedger(f);
    // A fund matched through its account and code: its cycle carries no fund id.
    auto byCode = models::testing::fund(90, 1);
    byCode.code = "000090";
    auto codeCycle = FundLedgerScenario::cycleRow(9, 90);
    codeCycle.fundId.reset();
    codeCycle.fundCode = "000090";
    codeCycle.closedAt = 1;
    auto mixed = FundLedgerScenario::cycleRow(10, 70);
    mixed.closedAt = 1;
    auto lonely = models::testing::fund(91, 1);
    lonely.code = "000091";
    for (const auto& c : {codeCycle, mixed})
        f.context().upsert(c);
    f.context().upsert(byCode);
    f.context().upsert(lonely);
    f.context().save();
    EXPECT_EQ(f.service().closedHoldingFundIds(), (std::set<std::string>{uuid(50), uuid(60), uuid(90)}));
}

TEST(FundLedgerQueries, HistoricalPositionsOfClearedCycles)
{
    FundLedgerScenario f;
    clearedLedger(f);
    auto named = models::WatchedFund{.code = "000001", .name = "华夏成长混合"};
    f.context().insert(named);
    // A second cleared cycle, cleared later, whose sale came from a draft with a padded name.
    auto later = FundLedgerScenario::cycleRow(8, 80);
    later.closeReasonRaw = "CLEARED";
    later.closedAt = kLedgerNowMs - 20'000;
    later.openingDate = kDay + 5;
    f.context().upsert(later);
    auto draft = sellDraft(300, 1);
    draft.fundName = "  易方达蓝筹\n";
    draft.deletedAt = 1;
    f.context().upsert(draft);
    auto sale = FundLedgerScenario::sell(86, 8, 100, kDay + 5);
    sale.sourceDraftId = uuid(300);
    f.store({sale});

    const auto positions = f.service().historicalFundPositions(FundLedgerRules::upperId(uuid(1)));
    ASSERT_EQ(positions.size(), 2U);
    EXPECT_EQ(positions[0].id, uuid(8));
    EXPECT_EQ(positions[0].fundName, "易方达蓝筹");
    EXPECT_EQ(positions[0].holdingDays, 1) << "opened and cleared on one day";
    const auto& p = positions[1];
    EXPECT_EQ(p.id, uuid(5));
    EXPECT_EQ(p.fundName, "华夏成长混合");
    EXPECT_EQ(p.clearingTransactionId, uuid(82));
    EXPECT_EQ(p.clearingDate, kDay);
    EXPECT_EQ(p.clearingShares, 60);
    EXPECT_EQ(p.netProceeds, 60);
    EXPECT_EQ(p.realizedProfit, 0);
    EXPECT_EQ(p.openingDate, kLedgerToday - 400);
    EXPECT_EQ(p.holdingDays, kDay - (kLedgerToday - 400) + 1);
    EXPECT_EQ(p.transactionCount, 3);
    ASSERT_EQ(p.transactions.size(), 3U);
    EXPECT_EQ(p.transactions[0].id, uuid(84));
    EXPECT_EQ(p.transactions[2].id, uuid(82));
    EXPECT_EQ(p.closedAt, kLedgerNowMs - 10'000);
    EXPECT_TRUE(f.service().historicalFundPositions(uuid(2)).empty());
}

TEST(FundLedgerQueries, ClearingDayFallsBackToTheSalesNavAndOrderDays)
{
    FundLedgerScenario f;
    struct Case {
        std::int64_t cycleN;
        std::optional<std::int64_t> confirmation, nav, order;
        std::optional<std::int64_t> clearingDate;
    };
    const std::vector<Case> cases{{5, std::nullopt, kDay - 2, kDay - 3, kDay - 2},
                                  {6, std::nullopt, std::nullopt, kDay - 3, kDay - 3},
                                  {7, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                                  {8, kDay - 1, kDay - 2, kDay - 3, kDay - 1}};
    for (const auto& c : cases) {
        auto cycle = FundLedgerScenario::cycleRow(c.cycleN, 50 + c.cycleN);
        cycle.closeReasonRaw = "CLEARED";
        cycle.closedAt = kLedgerNowMs - 10'000;
        f.context().upsert(cycle);
        auto sale = FundLedgerScenario::sell(80 + c.cycleN, c.cycleN, 100, kDay);
        sale.confirmationDate = c.confirmation;
        sale.navDate = c.nav;
        sale.orderDate = c.order;
        f.context().upsert(sale);
    }
    f.context().save();
    const auto positions = f.service().historicalFundPositions(uuid(1));
    std::vector<std::string> order;
    for (const auto& p : positions)
        order.push_back(p.id);
    // Newest clearing first; a position without a clearing day comes last.
    EXPECT_EQ(order, (std::vector<std::string>{uuid(8), uuid(5), uuid(6), uuid(7)}));
    for (const auto& c : cases) {
        const auto& p = *std::ranges::find(positions, uuid(c.cycleN), &HistoricalFundPosition::id);
        EXPECT_EQ(p.clearingDate, c.clearingDate) << p.id;
        EXPECT_EQ(p.holdingDays.has_value(), c.clearingDate.has_value()) << p.id;
    }
}

TEST(FundLedgerQueries, ClearedCycleFactsNeedNoSharesLeftAndASale)
{
    auto cycle = FundLedgerScenario::cycleRow(5, 50);
    cycle.closeReasonRaw = "CLEARED";
    const auto sale = [](double shares) { return FundLedgerScenario::sell(81, 5, shares, kDay); };
    struct Case {
        const char* name;
        std::vector<models::FundTransaction> facts;
        bool cleared;
    };
    const std::vector<Case> cases{{"sold out", {sale(100)}, true},
                                  {"a share fraction left", {sale(99.9999)}, false},
                                  {"oversold", {sale(101)}, false},
                                  {"no sale", {}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ClearedCycleFacts::of(cycle, c.facts).has_value(), c.cleared) << c.name;
    auto calibrated = cycle;
    calibrated.closeReasonRaw = "CALIBRATED";
    EXPECT_FALSE(ClearedCycleFacts::of(calibrated, cases[0].facts));
}

TEST(FundLedgerQueries, OpenHoldingPeriodAndDaysHeld)
{
    FundLedgerScenario f;
    auto existing = f.holding(5, 50);
    existing.openingDate.reset();
    existing.approximationStartEpochDay.reset();
    f.context().upsert(existing);
    // Cycle 6 was opened by a purchase ten days ago.
    auto bought = FundLedgerScenario::cycleRow(6, 60, 0);
    bought.openingTypeRaw = "NONE";
    bought.openingDate.reset();
    f.context().upsert(bought);
    f.context().upsert(models::testing::fund(60, 1));
    f.store({FundLedgerScenario::buy(90, 6, 10, kLedgerToday - 10)});

    auto s = f.service();
    const auto period = s.activeHoldingPeriod(uuid(50));
    ASSERT_TRUE(period);
    EXPECT_TRUE(period->canCompleteOpeningDate);
    EXPECT_TRUE(period->canEditOpeningDate);
    EXPECT_EQ(period->openingDateUpperBound, kLedgerToday);
    EXPECT_EQ(s.activeHoldingDays(uuid(50), kLedgerToday), std::nullopt) << "no opening day, no days";

    existing.openingDate = kLedgerToday - 3;
    f.context().upsert(existing);
    f.context().save();
    EXPECT_FALSE(s.activeHoldingPeriod(uuid(50))->canCompleteOpeningDate);
    EXPECT_TRUE(s.activeHoldingPeriod(uuid(50))->canEditOpeningDate);
    EXPECT_EQ(s.activeHoldingDays(uuid(50), kLedgerToday - 3), 1);
    EXPECT_EQ(s.activeHoldingDays(uuid(50), kLedgerToday - 4), std::nullopt);

    const auto purchased = s.activeHoldingPeriod(uuid(60));
    EXPECT_EQ(purchased->openingDate, kLedgerToday - 10);
    EXPECT_FALSE(purchased->canEditOpeningDate);
    EXPECT_EQ(purchased->openingDateUpperBound, kLedgerToday - 10);

    bought.deletedAt = 1;
    f.context().upsert(bought);
    f.context().save();
    EXPECT_EQ(s.openingDateUpperBound(uuid(6)), std::nullopt);
    EXPECT_EQ(s.activeHoldingPeriod(uuid(404)), std::nullopt);
}

TEST(FundLedgerQueries, LifetimeReturnCoversTheFundInItsAccountOnly)
{
    FundLedgerScenario f;
    auto closed = FundLedgerScenario::cycleRow(5, 50);
    closed.closeReasonRaw = "CLEARED";
    closed.closedAt = kLedgerNowMs - 10'000;
    f.context().upsert(closed);
    auto other = FundLedgerScenario::cycleRow(6, 60);
    other.walletId = uuid(2);
    f.context().upsert(other);
    auto sale = FundLedgerScenario::sell(81, 5, 100, kDay);
    sale.netProceeds = 130;
    auto elsewhere = FundLedgerScenario::sell(82, 6, 50, kDay);
    elsewhere.walletId = uuid(2);
    elsewhere.netProceeds = 500;
    f.store({sale, elsewhere});

    auto summary = f.service().fundLifetimeReturnSummary(uuid(50), 1.2, kLedgerToday);
    ASSERT_TRUE(summary) << "a closed cycle still anchors the fund";
    EXPECT_EQ(summary->realizedSellProfit, 30);

    auto listed = FundLedgerScenario::cycleRow(7, 50);
    listed.pricingVenueRaw = "EXCHANGE";
    listed.openingShares = 0;
    listed.openingCostAmount.reset();
    f.context().upsert(listed);
    f.context().save();
    summary = f.service().fundLifetimeReturnSummary(uuid(50), 1.2, kLedgerToday);
    EXPECT_EQ(summary, lkx::performance::FundLifetimeReturnCalculator::shared().dividendFacts(
                           {models::StoredLedgerConversion::coreTransaction(sale)}));
    EXPECT_EQ(f.service().fundLifetimeReturnSummary(uuid(404), std::nullopt, std::nullopt), std::nullopt);
}

TEST(FundLedgerStaleDrafts, OneNoticePerDraftAfterItsReadyAge)
{
    constexpr std::int64_t kMaxAge = 259'200'000;
    FundLedgerScenario f;
    const auto readyDraft = [](std::int64_t n, std::int64_t readyAgo) {
        auto d = sellDraft(n, 1);
        d.statusRaw = "READY_TO_CONFIRM";
        d.readyAt = kLedgerNowMs - readyAgo;
        d.notifiedAt.reset();
        return d;
    };
    auto pending = readyDraft(4, kMaxAge * 10);
    pending.statusRaw = "PENDING_NAV";
    auto noReadyAt = readyDraft(5, 0);
    noReadyAt.readyAt.reset();
    auto deleted = readyDraft(6, kMaxAge * 2);
    deleted.deletedAt = 1;
    auto notified = readyDraft(7, kMaxAge * 2);
    notified.notifiedAt = 42;
    for (const auto& d : {readyDraft(1, kMaxAge), readyDraft(2, kMaxAge + 1), readyDraft(3, kMaxAge * 30), pending,
                          noReadyAt, deleted, notified})
        f.context().upsert(d);
    f.context().save();

    auto stale = f.service().draftsNeedingStaleNotification(kMaxAge);
    ASSERT_EQ(stale.size(), 2U);
    EXPECT_EQ(stale[0].id, uuid(2));
    EXPECT_EQ(stale[1].id, uuid(3));

    f.service().markDraftsNotified({uuid(2), FundLedgerRules::upperId(uuid(3)), uuid(7), uuid(404)});
    f.reopen();
    EXPECT_TRUE(f.service().draftsNeedingStaleNotification(kMaxAge).empty());
    const auto adapter = f.adapter();
    for (std::int64_t n : {2, 3}) {
        EXPECT_EQ(adapter.draft(uuid(n))->notifiedAt, kLedgerNowMs);
        EXPECT_EQ(adapter.draft(uuid(n))->updatedAt, kLedgerNowMs);
    }
    EXPECT_EQ(adapter.draft(uuid(7))->notifiedAt, 42) << "an earlier notice stays";
    EXPECT_NO_THROW(f.service().markDraftsNotified({}));
}

} // namespace
} // namespace larkspur::services
