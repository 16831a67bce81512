#include "app/services/ledger/tests/LedgerTestSupport.h"

#include <gtest/gtest.h>

namespace larkspur::services {
namespace {

using namespace testing;

class FundLedgerHoldings : public FundLedgerFixture {
  protected:
    // An existing holding of 000001 in account 1; returns its cycle.
    models::FundPositionCycle existing(double shares = 1000, std::optional<double> cost = 1.5)
    {
        service().recordExistingHolding(uuid(1), "000001", "华夏成长", shares, cost, "备注",
                                        models::FundPricingVenue::OTC);
        return cyclesOf(uuid(1), "000001").back();
    }
};

TEST_F(FundLedgerHoldings, AHoldingWithoutFactsMovesAndBothAccountsAreRebuiltFromItsFirstDay)
{
    const auto cycle = existing();
    const auto fundId = *cycle.fundId;
    EXPECT_EQ(service().accountMoveDenialReason(fundId, uuid(1)), std::nullopt);
    EXPECT_EQ(service().accountMoveDenialReason(fundId, uuid(3)), "目标账户不存在");
    EXPECT_EQ(service().accountMoveDenialReason(uuid(77), uuid(2)), "基金活动周期不存在");
    EXPECT_EQ(service().accountMoveDenialReason(fundId, uuid(2)), std::nullopt);
    notices.rebuilds.clear();

    service().updateHoldingInfo(fundId, uuid(2), " \n", std::nullopt);
    reopen();
    const auto moved = *adapter().cycle(cycle.id);
    EXPECT_EQ(moved.walletId, uuid(2));
    const auto fund = fundOf(moved);
    EXPECT_EQ(fund->walletId, uuid(2));
    EXPECT_FALSE(fund->memo);
    const auto firstDay = *cycle.approximationStartEpochDay;
    EXPECT_EQ(notices.rebuilds,
              (std::vector<std::pair<std::string, std::int64_t>>{{uuid(1), firstDay}, {uuid(2), firstDay}}));
}

TEST_F(FundLedgerHoldings, MoveDenialsAndOpeningDateChanges)
{
    const auto buy = trade("BUY", kMonday, 1000, 1.0);
    const auto firstBuyCycle = cyclesOf(uuid(1), "000001")[0];
    EXPECT_EQ(service().accountMoveDenialReason(*firstBuyCycle.fundId, uuid(2)),
              "已有交易或待确认记录，所属账户不可修改");
    const auto before = rows();
    EXPECT_EQ(failure([&] { service().updateHoldingInfo(*firstBuyCycle.fundId, uuid(1), std::nullopt, 19000); }),
              (std::pair<std::string, std::string>("LEDGER_COMPLETE_OPENING_VIOLATION",
                                                   "真实首笔买入周期的持有起始日由交易记录确定")));
    EXPECT_EQ(rows(), before);

    // Account 2 holds the fund already: a holding of account 1 cannot join it.
    service().recordExistingHolding(uuid(2), "000002", "A", 10, 1.0, std::nullopt, models::FundPricingVenue::OTC);
    service().recordExistingHolding(uuid(1), "000002", "A", 10, 1.0, std::nullopt, models::FundPricingVenue::OTC);
    const auto second = cyclesOf(uuid(1), "000002")[0];
    EXPECT_EQ(service().accountMoveDenialReason(*second.fundId, uuid(2)), "目标账户已存在同基金持仓");

    // A new start date: rebuilt from the earlier of the old and the new day, in the own account.
    notices.rebuilds.clear();
    const auto oldDay = *second.approximationStartEpochDay;
    service().updateHoldingInfo(*second.fundId, uuid(1), "  备注 ", oldDay + 5);
    EXPECT_EQ(adapter().cycle(second.id)->openingDate, oldDay + 5);
    EXPECT_EQ(fundOf(second)->memo, "  备注 ");
    EXPECT_EQ(notices.rebuilds, (std::vector<std::pair<std::string, std::int64_t>>{{uuid(1), oldDay}}));
    (void)buy;
}

TEST_F(FundLedgerHoldings, CompletingOpeningInformationFillsOnlyWhatIsMissing)
{
    const auto cycle = existing(1000, std::nullopt);
    notices.rebuilds.clear();
    service().completeOpeningInfo(cycle.id, 1.2345, std::nullopt);
    auto stored = *adapter().cycle(cycle.id);
    EXPECT_EQ(stored.openingCostPrice, 1.2345);
    EXPECT_EQ(stored.openingCostAmount, 1234.5);
    EXPECT_EQ(notices.rebuilds.back(), std::pair(uuid(1), *cycle.approximationStartEpochDay));

    const auto before = rows();
    EXPECT_EQ(failure([&] { service().completeOpeningInfo(cycle.id, 2.0, std::nullopt); }).second,
              "成本价已存在，修改须走校准");
    EXPECT_EQ(failure([&] { service().completeOpeningInfo(uuid(99), 2.0, std::nullopt); }).second,
              "周期不存在：" + FundLedgerRules::upperId(uuid(99)));
    EXPECT_EQ(rows(), before);

    const auto earlier = *cycle.approximationStartEpochDay - 30;
    service().completeOpeningInfo(cycle.id, std::nullopt, earlier);
    EXPECT_EQ(adapter().cycle(cycle.id)->openingDate, earlier);
    EXPECT_EQ(notices.rebuilds.back(), std::pair(uuid(1), earlier));
}

TEST_F(FundLedgerHoldings, CalibrationNeedsTheOpenCycleAndNoWaitingDraft)
{
    trade("BUY", kMonday, 1000, 1.0);
    const auto cycle = cyclesOf(uuid(1), "000001")[0];
    const auto waiting = service().submitDraft(draftRow("BUY", kMonday + 1, 100));
    auto before = rows();
    EXPECT_EQ(failure([&] { service().calibratePosition(cycle.id, 900, 1.1); }).first, "LEDGER_DRAFT_CONFLICT");
    EXPECT_EQ(failure([&] { service().calibratePosition(cycle.id, 0, 1.1); }).second, "校准份额必须 > 0");
    EXPECT_EQ(rows(), before);
    service().cancelDraft(waiting.id);

    notices.rebuilds.clear();
    service().calibratePosition(cycle.id, 900.5, 1.1);
    reopen();
    const auto cycles = cyclesOf(uuid(1), "000001");
    ASSERT_EQ(cycles.size(), 2U);
    EXPECT_EQ(cycles[0].closeReasonRaw, "CALIBRATED");
    EXPECT_EQ(cycles[0].historyCompletenessRaw, "PARTIAL");
    EXPECT_EQ(cycles[1].openingTypeRaw, "CALIBRATED");
    EXPECT_FALSE(cycles[1].closedAt);
    EXPECT_FALSE(cycles[1].openingDate);
    EXPECT_EQ(cycles[1].pricingVenueRaw, "UNKNOWN");
    EXPECT_EQ(cycles[1].fundId, cycle.fundId);
    EXPECT_EQ(fundOf(cycles[1])->shares, 900.5);
    EXPECT_EQ(fundOf(cycles[1])->costPrice, 1.1);
    EXPECT_EQ(notices.rebuilds.back(), std::pair(uuid(1), cycles[1].openedAt / kDayMs));

    // The calibrated-away cycle is closed: calibrating it again would open a second active cycle.
    before = rows();
    EXPECT_EQ(failure([&] { service().calibratePosition(cycle.id, 10, 1.0); }).first, "LEDGER_CYCLE_CLOSED");
    EXPECT_EQ(rows(), before);
}

TEST_F(FundLedgerHoldings, ACommitRefusedAfterTheHoldingWasStagedLeavesNothingBehind)
{
    trade("BUY", kMonday, 1000, 1.0);
    auto cycle = cyclesOf(uuid(1), "000001")[0];
    // A venue text the commit refuses to write back (it names no entry in this case).
    cycle.pricingVenueRaw = "otc";
    context().upsert(cycle);
    context().save();
    const auto before = rows();
    const auto refused = failure([&] { service().calibratePosition(cycle.id, 500, 2.0); });
    EXPECT_EQ(refused.first, "other");
    EXPECT_NE(refused.second.find("账本校验失败："), std::string::npos);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(fundOf(cycle)->shares, 1000);
}

TEST_F(FundLedgerHoldings, CorrectingTheClearingSaleReopensTheHolding)
{
    trade("BUY", kMonday, 1000, 1.0);
    const auto sale = trade("SELL", kMonday + 2, 1000, 1.2);
    const auto cycle = cyclesOf(uuid(1), "000001")[0];
    ASSERT_TRUE(cycle.closedAt);
    ASSERT_FALSE(fundOf(cycle));
    auto original = adapter().transactionsOfCycle(cycle.id).back();

    auto replacement = original;
    replacement.id = lkx::common::randomUuidV4();
    replacement.shares = 400;
    // Without naming what it replaces, the correction is refused and writes nothing.
    const auto before = rows();
    EXPECT_EQ(failure([&] { service().replaceTransaction(original.id, replacement); }).first,
              "LEDGER_ILLEGAL_CORRECTION");
    EXPECT_EQ(rows(), before);

    replacement.supersedesTransactionId = original.id;
    service().replaceTransaction(original.id, replacement);
    reopen();
    const auto reopened = *adapter().cycle(cycle.id);
    EXPECT_FALSE(reopened.closedAt);
    EXPECT_FALSE(reopened.closeReasonRaw);
    const auto fund = fundOf(reopened);
    ASSERT_TRUE(fund);
    EXPECT_EQ(fund->shares, 600);
    EXPECT_EQ(fund->costPrice, 1.0);
    EXPECT_EQ(fund->createdAt, cycle.openedAt);
    EXPECT_TRUE(adapter().transaction(original.id)->deletedAt);
    EXPECT_EQ(adapter().transaction(replacement.id)->realizedProfit, 80);
    EXPECT_EQ(adapter().draft(sale.id)->replayStatusRaw, "PENDING");
    EXPECT_EQ(context().fetch<models::WatchedFund>().size(), 1U);
    EXPECT_EQ(failure([&] { service().replaceTransaction(original.id, replacement); }).second,
              "交易不存在：" + original.id);
}

TEST_F(FundLedgerHoldings, CorrectingABuySoThatALaterSaleTakesEverythingClearsTheHolding)
{
    trade("BUY", kMonday, 1000, 1.0);
    trade("BUY", kMonday + 1, 500, 1.0);
    trade("SELL", kMonday + 3, 1300, 1.1);
    const auto cycle = cyclesOf(uuid(1), "000001")[0];
    const auto secondBuy = adapter().transactionsOfCycle(cycle.id)[1];
    auto replacement = secondBuy;
    replacement.id = lkx::common::randomUuidV4();
    replacement.supersedesTransactionId = secondBuy.id;
    replacement.shares = 300;
    replacement.grossAmount = 300;
    service().replaceTransaction(secondBuy.id, replacement);
    reopen();
    const auto closed = *adapter().cycle(cycle.id);
    EXPECT_TRUE(closed.closedAt);
    EXPECT_EQ(closed.closeReasonRaw, "CLEARED");
    EXPECT_FALSE(fundOf(closed));
    EXPECT_EQ(context().fetch<models::WatchedFund>().size(), 1U);
    // The sale was re-derived against the corrected batches.
    const auto sale = adapter().transactionsOfCycle(cycle.id)[2];
    EXPECT_EQ(sale.typeRaw, "SELL");
    EXPECT_EQ(sale.realizedProfit, 130);
}

TEST_F(FundLedgerHoldings, AnEmptyMigratedCycleGoesWithItsHolding)
{
    struct Case {
        double openingShares;
        std::optional<std::string> denial;
    };
    const Case cases[] = {{0.0, std::nullopt}, {0.5, "基金已存在账本记录，不能直接删除，请记录减仓并确认"}};
    int n = 40;
    for (const auto& c : cases) {
        auto fund = models::testing::fund(++n, 1);
        fund.shares = 0;
        fund.code = "00" + std::to_string(n) + "00";
        models::FundPositionCycle cycle{.id = uuid(++n),
                                        .walletId = uuid(1),
                                        .fundCode = fund.code,
                                        .fundId = fund.id,
                                        .openingTypeRaw = "MIGRATED",
                                        .openingShares = c.openingShares,
                                        .openedAt = 1,
                                        .closedAt = 2,
                                        .historyCompletenessRaw = "PARTIAL"};
        context().upsert(fund);
        context().upsert(cycle);
        context().save();
        const auto denial = service().emptyHoldingDeletionDenial(fund.id);
        EXPECT_EQ(denial ? std::optional(denial->message()) : std::nullopt, c.denial) << c.openingShares;
        if (c.denial)
            continue;
        service().deleteEmptyUntrackedFund(fund.id);
        reopen();
        EXPECT_FALSE(adapter().cycle(cycle.id));
        EXPECT_FALSE(fundOf(cycle));
    }
}

TEST_F(FundLedgerHoldings, DeletionChecksOfHoldingsAndAccounts)
{
    // An empty holding without cycles and drafts goes; one with a waiting draft of its code stays.
    auto empty = models::testing::fund(30, 2);
    empty.shares = 0;
    empty.code = "000009";
    context().upsert(empty);
    context().save();
    const auto waiting = service().submitDraft(draftRow("BUY", kMonday, 100, uuid(2), "000009"));
    EXPECT_EQ(service().emptyHoldingDeletionDenial(empty.id)->message(), "该基金存在待确认记录，请先在确认中心处理");
    const auto before = rows();
    EXPECT_EQ(failure([&] { service().deleteEmptyUntrackedFund(empty.id); }).first, "LEDGER_DELETE_DENIED");
    EXPECT_EQ(rows(), before);
    service().cancelDraft(waiting.id);
    EXPECT_FALSE(service().emptyHoldingDeletionDenial(empty.id));
    service().deleteEmptyUntrackedFund(empty.id);
    reopen();
    EXPECT_FALSE(context().fetchOne<models::Fund>({.where = "id = ?", .params = {empty.id}}));

    // A held fund cannot go; a missing one is named.
    trade("BUY", kMonday, 100, 1.0);
    const auto cycle = cyclesOf(uuid(1), "000001")[0];
    EXPECT_EQ(service().emptyHoldingDeletionDenial(*cycle.fundId)->message(), "当前基金仍有持仓份额，请记录减仓并确认");
    EXPECT_EQ(service().emptyHoldingDeletionDenial(uuid(88))->message(),
              "基金持仓不存在：" + FundLedgerRules::upperId(uuid(88)));

    // Accounts: one with an active cycle or a waiting draft stays, one with only history can only be archived.
    EXPECT_EQ(service().validateWalletDeletion(uuid(1))->message(), "存在活动持仓或待确认交易，禁止删除账户");
    // Account 2 only has a cancelled draft.
    EXPECT_FALSE(service().validateWalletDeletion(uuid(2)));
    trade("SELL", kMonday + 1, *adapter().transactionsOfCycle(cycle.id)[0].shares, 1.0);
    EXPECT_EQ(service().validateWalletDeletion(uuid(1))->message(), "存在历史周期，账户只能归档（余额须为 0）");
}

} // namespace
} // namespace larkspur::services
