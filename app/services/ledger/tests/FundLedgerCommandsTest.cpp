#include "app/models/RegularInvestmentRows.h"
#include "app/services/ledger/RiPeriodTransitions.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/ledger/LedgerReplayEngine.h"

#include <gtest/gtest.h>

namespace larkspur::services {
namespace {

using namespace testing;

using FundLedgerCommands = FundLedgerFixture;

TEST_F(FundLedgerCommands, AnExistingHoldingOpensACycleAndAHoldingAndAsksForARebuild)
{
    service().recordExistingHolding(uuid(1), "000001", "华夏成长", 1000, std::nullopt, "",
                                    models::FundPricingVenue::OTC);
    reopen();
    const auto cycles = cyclesOf(uuid(1), "000001");
    ASSERT_EQ(cycles.size(), 1U);
    EXPECT_EQ(cycles[0].openingTypeRaw, "EXISTING_HOLDING");
    EXPECT_EQ(cycles[0].historyCompletenessRaw, "COMPLETE");
    EXPECT_EQ(cycles[0].pricingVenueRaw, "OTC");
    EXPECT_FALSE(cycles[0].openingDate);
    const auto fund = fundOf(cycles[0]);
    ASSERT_TRUE(fund);
    EXPECT_EQ(fund->shares, 1000);
    EXPECT_FALSE(fund->costPrice);
    EXPECT_FALSE(fund->memo);
    EXPECT_EQ(fund->walletId, uuid(1));
    ASSERT_EQ(notices.rebuilds.size(), 1U);
    EXPECT_EQ(notices.rebuilds[0], std::pair(uuid(1), *cycles[0].approximationStartEpochDay));

    // A second active cycle of the fund in the account is refused and writes nothing.
    const auto before = rows();
    EXPECT_EQ(failure([&] {
                  service().recordExistingHolding(uuid(1), "000001", "x", 5, 1.0, std::nullopt,
                                                  models::FundPricingVenue::UNKNOWN);
              }).first,
              "LEDGER_ACTIVE_CYCLE_CONFLICT");
    EXPECT_EQ(rows(), before);
}

TEST_F(FundLedgerCommands, AListedFundHeldOnTheExchangeSideCannotBeRecordedAgain)
{
    auto stockCycle = models::testing::stockCycle(4, 1);
    stockCycle.secid = "1.510300";
    stockCycle.deletedAt.reset();
    stockCycle.closedAt.reset();
    context().upsert(stockCycle);
    context().save();
    const auto refused = failure([&] {
        service().recordExistingHolding(uuid(1), "510300", "沪深300ETF", 100, 4.0, std::nullopt,
                                        models::FundPricingVenue::EXCHANGE);
    });
    EXPECT_EQ(refused.second, "账本校验失败：该账户已有同一标的的场内持仓：510300");
    EXPECT_TRUE(cyclesOf(uuid(1), "510300").empty());
    // Another account is free to hold it.
    service().recordExistingHolding(uuid(2), "510300", "沪深300ETF", 100, 4.0, " ", models::FundPricingVenue::EXCHANGE);
    ASSERT_EQ(cyclesOf(uuid(2), "510300").size(), 1U);
    EXPECT_EQ(fundOf(cyclesOf(uuid(2), "510300")[0])->memo, " ");
}

TEST_F(FundLedgerCommands, ASubmissionIsIdempotentByOperationId)
{
    auto first = draftRow("BUY", kMonday, 1000);
    const auto stored = service().submitDraft(first);
    ASSERT_TRUE(stored.positionCycleId);
    reopen();
    auto again = draftRow("BUY", kMonday, 2000);
    again.operationId = first.operationId;
    const auto before = rows();
    const auto reused = service().submitDraft(again);
    EXPECT_EQ(reused.id, first.id);
    EXPECT_EQ(reused.grossAmount, 1000);
    EXPECT_EQ(rows(), before);
    // A second first buy of the fund shares the future cycle of the first one.
    EXPECT_EQ(service().submitDraft(draftRow("BUY", kMonday + 1, 500)).positionCycleId, stored.positionCycleId);
}

TEST_F(FundLedgerCommands, AnOversoldSaleIsRefusedAndWritesNothing)
{
    trade("BUY", kMonday, 1000, 1.0);
    service().submitDraft(draftRow("SELL", kMonday + 2, 600));
    const auto before = rows();
    EXPECT_EQ(failure([&] { service().submitDraft(draftRow("SELL", kMonday + 2, 500)); }).first, "LEDGER_OVERSOLD");
    EXPECT_EQ(rows(), before);
}

TEST_F(FundLedgerCommands, AFirstBuyOpensTheHoldingAndAClearingSaleMovesItToTheWatchList)
{
    const auto buy = trade("BUY", kMonday, 1000, 1.25);
    reopen();
    auto cycles = cyclesOf(uuid(1), "000001");
    ASSERT_EQ(cycles.size(), 1U);
    EXPECT_EQ(cycles[0].id, *buy.positionCycleId);
    EXPECT_EQ(cycles[0].openingTypeRaw, "NONE");
    EXPECT_EQ(cycles[0].pricingVenueRaw, "UNKNOWN");
    EXPECT_EQ(cycles[0].openingDate, kMonday);
    auto fund = fundOf(cycles[0]);
    ASSERT_TRUE(fund);
    EXPECT_EQ(fund->name, "华夏成长");
    EXPECT_EQ(fund->shares, 800);
    EXPECT_EQ(fund->costPrice, 1.25);
    const auto confirmedDraft = adapter().draft(buy.id);
    EXPECT_TRUE(confirmedDraft->deletedAt);
    EXPECT_EQ(confirmedDraft->replayStatusRaw, "PENDING");
    EXPECT_EQ(analytics.back().first, "confirm_draft");
    EXPECT_EQ(analytics.back().second,
              (FundLedgerHooks::AnalyticsProperties{{"holdingType", "fund"}, {"source", "date_derived"}}));

    // Confirming the same draft again: it is gone from the pending list.
    EXPECT_EQ(failure([&] { service().confirmDraft(buy.id, builder(1.0)); }).second,
              "待确认记录不存在：" + FundLedgerRules::upperId(buy.id));

    trade("SELL", kMonday + 3, 800, 1.5);
    reopen();
    cycles = cyclesOf(uuid(1), "000001");
    EXPECT_TRUE(cycles[0].closedAt);
    EXPECT_EQ(cycles[0].closeReasonRaw, "CLEARED");
    EXPECT_FALSE(fundOf(cycles[0]));
    const auto watched = context().fetch<models::WatchedFund>();
    ASSERT_EQ(watched.size(), 1U);
    EXPECT_EQ(watched[0].code, "000001");
    EXPECT_EQ(watched[0].kind, "fund");
    const auto sell = adapter().transactionsOfCycle(cycles[0].id).back();
    EXPECT_EQ(sell.realizedProfit, 200);

    // A second clearing of the fund (another account) adds no second watch-list entry.
    trade("BUY", kMonday, 100, 1.0, uuid(2));
    trade("SELL", kMonday + 1, 100, 1.0, uuid(2));
    EXPECT_EQ(context().fetch<models::WatchedFund>().size(), 1U);
}

TEST_F(FundLedgerCommands, ARefusingBuilderOrAMissingCycleCommitsNothing)
{
    const auto draft = service().submitDraft(draftRow("BUY", kMonday, 1000));
    const auto before = rows();
    const TransactionBuilder refusing = [](const auto&, const auto&) -> BuiltTransaction {
        return FundLedgerError("LEDGER_INVALID_INPUT", "缺少确认份额");
    };
    EXPECT_EQ(failure([&] { service().confirmDraft(draft.id, refusing); }),
              (std::pair<std::string, std::string>("LEDGER_INVALID_INPUT", "缺少确认份额")));
    EXPECT_EQ(rows(), before);

    // A sale whose cycle was closed meanwhile: nothing written, the draft still waits.
    trade("BUY", kMonday, 100, 1.0, uuid(2));
    const auto sale = service().submitDraft(draftRow("SELL", kMonday + 1, 50, uuid(2)));
    auto cycle = cyclesOf(uuid(2), "000001")[0];
    cycle.closedAt = 1;
    context().upsert(cycle);
    context().save();
    const auto beforeSale = rows();
    EXPECT_EQ(failure([&] { service().confirmDraft(sale.id, builder(1.0)); }).first, "LEDGER_CYCLE_NOT_FOUND");
    EXPECT_EQ(rows(), beforeSale);
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(FundLedgerCommands, ABackDatedSaleRederivesTheLaterSalesOfItsCycle)
{
    trade("BUY", kMonday, 100, 1.0);
    trade("BUY", kMonday + 2, 200, 2.0);
    const auto later = trade("SELL", kMonday + 4, 100, 2.0);
    const auto cycleId = cyclesOf(uuid(1), "000001")[0].id;
    const auto laterFact = [&] {
        for (const auto& t : adapter().transactionsOfCycle(cycleId))
            if (t.sourceDraftId == later.id)
                return t;
        throw std::runtime_error("missing");
    };
    const auto beforeBackDated = laterFact();
    ASSERT_EQ(beforeBackDated.fifoAllocations.size(), 1U);

    trade("SELL", kMonday + 1, 60, 1.5);
    reopen();
    const auto after = laterFact();
    // The later sale now draws 40 from the first batch and 60 from the second.
    ASSERT_EQ(after.fifoAllocations.size(), 2U);
    EXPECT_EQ(after.fifoAllocations[0].shares, 40);
    EXPECT_EQ(after.fifoAllocations[1].shares, 60);
    EXPECT_NE(after.realizedProfit, beforeBackDated.realizedProfit);
    EXPECT_EQ(after.createdAt, beforeBackDated.createdAt);
}

TEST_F(FundLedgerCommands, ARegularInvestmentDraftWaitsAgainWhenItsOrderDayMovesTheNavDay)
{
    // Ordered on Monday after 15:00: priced on Tuesday, while the draft waited for Monday.
    auto row = draftRow("BUY", kMonday, 500);
    const auto draft = service().submitDraft(row);
    auto period = riPeriod(50, 60, 1, draft.id);
    period.statusRaw = "READY_TO_CONFIRM";
    models::RegularInvestmentRows(context()).stagePeriod(period);
    context().save();

    const auto refused =
        failure([&] { service().confirmRiDraft(draft.id, kMonday, false, std::nullopt, 1, builder(1.0)); });
    EXPECT_EQ(refused.first, "RI_NAV_REFRESH_REQUIRED");
    EXPECT_EQ(refused.second, "实际下单日对应的定价日已变为 19003，参考净值已重置，请等待新净值后重新确认");
    reopen();
    auto waiting = *adapter().draft(draft.id);
    EXPECT_EQ(waiting.statusRaw, "PENDING_NAV");
    EXPECT_EQ(waiting.navDate, kMonday + 1);
    EXPECT_EQ(waiting.confirmationDate, kMonday + 2);
    EXPECT_EQ(waiting.before1500, false);
    EXPECT_EQ(waiting.navSourceRaw, "NONE");
    auto storedPeriod = *models::RegularInvestmentRows(context()).periodByDraftId(draft.id);
    EXPECT_EQ(storedPeriod.statusRaw, "WAITING_NAV");
    EXPECT_EQ(storedPeriod.expectedNavDate, kMonday + 1);
    EXPECT_TRUE(cyclesOf(uuid(1), "000001").empty());

    // An override before the NAV day is refused; the same order day then confirms.
    EXPECT_EQ(failure([&] { service().confirmRiDraft(draft.id, kMonday, false, kMonday, 1, builder(1.0)); }).second,
              "日期顺序不合法：定价日 ≤ 实际确认日");
    service().confirmRiDraft(draft.id, kMonday, false, kMonday + 1, 1, builder(1.0));
    reopen();
    const auto cycle = cyclesOf(uuid(1), "000001").at(0);
    EXPECT_EQ(cycle.pricingVenueRaw, "OTC");
    const auto fact = adapter().transactionsOfCycle(cycle.id).at(0);
    EXPECT_EQ(fact.orderDate, kMonday);
    EXPECT_EQ(fact.navDate, kMonday + 1);
    EXPECT_EQ(fact.confirmationDate, kMonday + 1);
    storedPeriod = *models::RegularInvestmentRows(context()).periodByDraftId(draft.id);
    EXPECT_EQ(storedPeriod.statusRaw, "CONFIRMED");
    EXPECT_EQ(storedPeriod.transactionId, fact.id);
    EXPECT_EQ(analytics.back(), (std::pair<std::string, FundLedgerHooks::AnalyticsProperties>{
                                    "regular_investment", {{"recordType", "confirm"}}}));
}

TEST_F(FundLedgerCommands, HongKongAndNonStandardEntriesCheckTheirDays)
{
    const auto draft = service().submitDraft(draftRow("BUY", kMonday, 500));
    struct Case {
        std::function<void()> confirm;
        std::string code, message;
    };
    const Case cases[] = {
        {[&] { service().confirmHkFundDraft(draft.id, kMonday, kToday + 1, builder(1.0)); }, "LEDGER_INVALID_INPUT",
         "日期顺序不合法：下单日 ≤ 实际定价日 ≤ 实际确认日 ≤ 今天"},
        {[&] { service().confirmHkFundDraft(draft.id, kMonday - 1, kMonday, builder(1.0)); }, "LEDGER_INVALID_INPUT",
         "日期顺序不合法：下单日 ≤ 实际定价日 ≤ 实际确认日 ≤ 今天"},
        {[&] { service().confirmNonStandardDraft(draft.id, kMonday + 2, kMonday + 1, builder(1.0)); },
         "LEDGER_INVALID_INPUT", "日期顺序不合法：下单日 ≤ 定价日 ≤ 确认日"},
        {[&] { service().confirmNonStandardDraft(draft.id, kMonday + 1, kMonday + 3, builder(1.0)); },
         "LEDGER_INVALID_INPUT", "实际定价日与待确认目标不一致：目标 19002"},
        {[&] { service().confirmHkRiDraft(draft.id, kMonday, true, kMonday, kMonday + 1, builder(1.0)); },
         "LEDGER_INVALID_INPUT", "定投待确认记录不存在：" + FundLedgerRules::upperId(draft.id)},
    };
    const auto before = rows();
    for (const auto& c : cases) {
        EXPECT_EQ(failure(c.confirm), std::pair(c.code, c.message));
        EXPECT_EQ(rows(), before);
    }

    // Another pricing day: the draft waits for it and the user is told so.
    EXPECT_EQ(failure([&] { service().confirmHkFundDraft(draft.id, kMonday + 1, kMonday + 3, builder(1.0)); }).first,
              "RI_NAV_REFRESH_REQUIRED");
    EXPECT_EQ(adapter().draft(draft.id)->navDate, kMonday + 1);
    EXPECT_EQ(adapter().draft(draft.id)->orderDate, kMonday);
    // Now it matches: confirmed with the actual days.
    service().confirmHkFundDraft(draft.id, kMonday + 1, kMonday + 3, builder(1.0));
    const auto fact = adapter().transactionsOfCycle(cyclesOf(uuid(1), "000001").at(0).id).at(0);
    EXPECT_EQ(fact.navDate, kMonday + 1);
    EXPECT_EQ(fact.confirmationDate, kMonday + 3);
    EXPECT_EQ(analytics.back().second.back(), (std::pair<std::string, std::string>("source", "date_adjusted")));

    const auto other = service().submitDraft(draftRow("BUY", kMonday + 7, 500));
    service().confirmNonStandardDraft(other.id, kMonday + 7, kMonday + 10, builder(1.0));
    EXPECT_EQ(adapter().transactionsOfCycle(cyclesOf(uuid(1), "000001").at(0).id).back().confirmationDate,
              kMonday + 10);
}

TEST_F(FundLedgerCommands, AHongKongPlanDraftWaitsForTheActualPricingDayThenConfirmsWithIt)
{
    const auto draft = service().submitDraft(draftRow("BUY", kMonday, 500));
    auto period = riPeriod(52, 60, 3, draft.id);
    models::RegularInvestmentRows(context()).stagePeriod(period);
    context().save();

    EXPECT_EQ(failure([&] {
                  service().confirmHkRiDraft(draft.id, kMonday, std::nullopt, kMonday + 2, kMonday + 4, builder(1.0));
              }).second,
              "实际下单日对应的定价日已变为 19004，参考净值已重置，请等待新净值后重新确认");
    auto waiting = *adapter().draft(draft.id);
    EXPECT_EQ(waiting.statusRaw, "PENDING_NAV");
    EXPECT_EQ(waiting.navDate, kMonday + 2);
    EXPECT_EQ(waiting.confirmationDate, kMonday + 4);
    EXPECT_EQ(waiting.before1500, true);
    EXPECT_EQ(models::RegularInvestmentRows(context()).periodByDraftId(draft.id)->expectedNavDate, kMonday + 2);

    // No schedule check: the actual days stand even where the calendar would say otherwise.
    service().confirmHkRiDraft(draft.id, kMonday, std::nullopt, kMonday + 2, kMonday + 4, builder(1.0));
    reopen();
    const auto fact = adapter().transactionsOfCycle(cyclesOf(uuid(1), "000001").at(0).id).at(0);
    EXPECT_EQ(fact.orderDate, kMonday);
    EXPECT_EQ(fact.navDate, kMonday + 2);
    EXPECT_EQ(fact.confirmationDate, kMonday + 4);
    const auto confirmed = *models::RegularInvestmentRows(context()).periodByDraftId(draft.id);
    EXPECT_EQ(confirmed.statusRaw, "CONFIRMED");
    EXPECT_EQ(confirmed.actualBefore1500, true);
}

TEST_F(FundLedgerCommands, CancellationAndReplayMarksStoreTheCoreStatus)
{
    const auto draft = service().submitDraft(draftRow("BUY", kMonday, 500));
    auto planDraft = service().submitDraft(draftRow("BUY", kMonday + 1, 500));
    auto period = riPeriod(51, 60, 2, planDraft.id);
    models::RegularInvestmentRows(context()).stagePeriod(period);
    context().save();

    const auto before = rows();
    EXPECT_EQ(failure([&] { service().cancelDraft(planDraft.id); }).first, "RI_CANCEL_REASON_REQUIRED");
    EXPECT_EQ(rows(), before);
    service().cancelRiDraft(planDraft.id, "USER_SKIPPED");
    service().cancelRiDraft(draft.id, "ignored");
    reopen();
    const auto cancelled = *adapter().draft(planDraft.id);
    EXPECT_EQ(cancelled.statusRaw, "CANCELLED");
    EXPECT_TRUE(cancelled.cancelledAt);
    EXPECT_FALSE(cancelled.deletedAt);
    EXPECT_EQ(cancelled.replayStatusRaw, "PENDING");
    EXPECT_EQ(models::RegularInvestmentRows(context()).periodByDraftId(planDraft.id)->statusRaw, "CANCELLED");
    EXPECT_EQ(adapter().draft(draft.id)->statusRaw, "CANCELLED");
    EXPECT_EQ(failure([&] { service().cancelDraft(draft.id); }).first, "LEDGER_INVALID_INPUT");

    // Replay marks: a failure is stored as a failure, with its code, until a later mark.
    const auto confirmed = trade("BUY", kMonday, 100, 1.0, uuid(2));
    EXPECT_EQ(failure([&] { service().cancelDraft(confirmed.id); }).second,
              "待确认记录不存在：" + FundLedgerRules::upperId(confirmed.id));
    service().markReplay(confirmed.id, "FAILED", "REBUILD_TIMEOUT");
    reopen();
    EXPECT_EQ(adapter().draft(confirmed.id)->replayStatusRaw, "FAILED");
    EXPECT_EQ(adapter().draft(confirmed.id)->replayErrorCode, "REBUILD_TIMEOUT");
    service().markReplay(confirmed.id, "COMPLETED", std::nullopt);
    EXPECT_EQ(adapter().draft(confirmed.id)->replayStatusRaw, "COMPLETED");
    EXPECT_FALSE(adapter().draft(confirmed.id)->replayErrorCode);
    EXPECT_EQ(failure([&] { service().markReplay(confirmed.id, "completed", std::nullopt); }).second,
              "无效的回放状态：NONE");
    EXPECT_EQ(failure([&] { service().markReplay(uuid(999), "FAILED", std::nullopt); }).second,
              "无效的回放状态或待确认记录：" + FundLedgerRules::upperId(uuid(999)));
}

} // namespace
} // namespace larkspur::services
