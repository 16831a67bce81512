#include "app/services/stockledger/tests/StockLedgerTestSupport.h"

namespace larkspur::services {
namespace {

using namespace stocktesting;

// Holding 7 of account 1 with the active EXISTING_HOLDING cycle 3 dated kMonday - 10, a closed
// cycle 4 and two facts of cycle 3, one of them deleted.
class StockLedgerHoldingInfo : public StockLedgerFixture {
  protected:
    StockLedgerHoldingInfo()
    {
        auto s = stock(7, 1);
        s.secid = kSecid;
        s.memo = "旧备注";
        auto closed = cycleRow(4, 7, "EXISTING_HOLDING", 100, kMonday - 90);
        closed.closedAt = (kToday - 60) * kDayMs;
        closed.closeReasonRaw = "CALIBRATED";
        auto deleted = factRow(21, 3, "BUY", kMonday - 2, 2);
        deleted.deletedAt = 5;
        store(s, cycleRow(3, 7), closed, factRow(20, 3, "BUY", kMonday), deleted, factRow(22, 4, "BUY", kMonday - 80));
    }
};

TEST_F(StockLedgerHoldingInfo, EditingInPlaceRewritesOnlyTheCycleAndTheHolding)
{
    const auto factsBefore = facts();
    service().updateHoldingInfo(uuid(7), uuid(1), std::string("  "), kMonday - 10);
    reopen();
    const auto cycle = *adapter().stockCycle(uuid(3));
    auto expected = cycleRow(3, 7);
    expected.syncDirty = true;
    EXPECT_EQ(cycle, expected);
    EXPECT_EQ(facts(), factsBefore);
    EXPECT_EQ(holding(7)->memo, std::nullopt);
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(1), kSecid, kMonday - 10, kToday}}));
    EXPECT_EQ(changes, std::vector<std::string>{"edit_holding/success"});

    // No opening date clears it: the cycle then starts at its anchor.
    service().updateHoldingInfo(uuid(7), uuid(1), std::string(" 新 "), std::nullopt);
    EXPECT_EQ(adapter().stockCycle(uuid(3))->openingDate, std::nullopt);
    EXPECT_EQ(holding(7)->memo, " 新 ");
}

TEST_F(StockLedgerHoldingInfo, AMoveTakesTheActiveCycleAndAllItsFactsAndRebuildsBothAccounts)
{
    context().upsert(snapshot(80, 2, kMonday));
    context().save();
    EXPECT_EQ(service().accountMoveDenialReason(uuid(7), uuid(2)), std::nullopt);
    const std::int64_t before = nowMs;
    service().updateHoldingInfo(uuid(7), uuid(2), std::nullopt, kMonday - 10);
    reopen();
    EXPECT_EQ(holding(7)->walletId, uuid(2));
    EXPECT_EQ(adapter().stockCycle(uuid(3))->walletId, uuid(2));
    EXPECT_EQ(adapter().stockCycle(uuid(4))->walletId, uuid(1));
    for (const auto& f : facts()) {
        const bool movedFact = f.positionCycleId == uuid(3);
        EXPECT_EQ(f.walletId, movedFact ? uuid(2) : uuid(1)) << f.id;
        EXPECT_EQ(f.syncDirty, movedFact) << f.id;
        if (movedFact) {
            EXPECT_GT(f.updatedAt, before);
        }
    }
    EXPECT_EQ(adapter().stockTransaction(uuid(21))->deletedAt, 5);
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(2), kSecid, kMonday - 10, kToday},
                                                     {uuid(1), kSecid, kMonday - 10, kToday}}));
}

TEST_F(StockLedgerHoldingInfo, RefusalsComeInOrderAndChangeNothing)
{
    context().upsert(snapshot(80, 1, kMonday));
    auto noneHolding = stock(8, 2);
    noneHolding.secid = "0.000001";
    auto noneCycle = cycleRow(5, 8, "NONE");
    noneCycle.walletId = uuid(2);
    noneCycle.secid = "0.000001";
    auto closedHolding = stock(9, 2);
    auto closedOnly = cycleRow(6, 9);
    closedOnly.walletId = uuid(2);
    closedOnly.closedAt = 1;
    closedOnly.closeReasonRaw = "CLEARED";
    store(noneHolding, noneCycle, closedHolding, closedOnly);
    const auto cyclesBefore = cycles();
    const auto factsBefore = facts();
    struct Case {
        const char* name;
        std::int64_t stockN;
        std::int64_t targetN;
        std::optional<std::int64_t> openingDate;
        Failure expected;
    };
    const std::vector<Case> cases{
        {"tomorrow, before the holding is looked up",
         99,
         1,
         kToday + 1,
         {"LEDGER_INVALID_INPUT", "起始日不能晚于今天"}},
        {"no holding", 99, 1, {}, {"LEDGER_INVALID_INPUT", "股票持仓不存在：00000000-0000-4000-8000-000000000099"}},
        {"only closed cycles", 9, 2, {}, {"LEDGER_CYCLE_NOT_FOUND", "股票活动周期不存在"}},
        {"no account", 7, 3, {}, {"LEDGER_INVALID_INPUT", "目标账户不存在"}},
        {"source has snapshots",
         7,
         2,
         {},
         {"LEDGER_ACCOUNT_MOVE_DENIED", "该持仓已有历史收益快照，跨账户编辑会造成重复计算，暂不支持"}},
        {"first-buy cycle", 8, 2, kMonday, {"LEDGER_INVALID_INPUT", "首笔买入建仓周期不支持手动修改起始日"}},
        {"after the earliest live fact",
         7,
         1,
         kMonday + 1,
         {"LEDGER_INVALID_INPUT", "起始日不能晚于该周期最早交易（19093）"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            failure([&] { service().updateHoldingInfo(uuid(c.stockN), uuid(c.targetN), std::nullopt, c.openingDate); }),
            c.expected);
    }
    EXPECT_EQ(cycles(), cyclesBefore);
    EXPECT_EQ(facts(), factsBefore);
    EXPECT_EQ(holding(7)->memo, "旧备注");
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_TRUE(changes.empty());

    // The earliest live fact's own day is accepted.
    service().updateHoldingInfo(uuid(7), uuid(1), std::nullopt, kMonday);
    EXPECT_EQ(adapter().stockCycle(uuid(3))->openingDate, kMonday);
}

TEST_F(StockLedgerHoldingInfo, TheDenialPredictsTheAccountRefusals)
{
    context().upsert(snapshot(80, 1, kMonday));
    context().upsert(snapshot(81, std::nullopt, kMonday));
    store(stock(9, 2));
    struct Case {
        std::int64_t stockN;
        std::int64_t targetN;
        std::optional<Failure> expected;
    };
    const std::vector<Case> cases{
        {99, 1, Failure{"LEDGER_INVALID_INPUT", "股票持仓不存在"}},
        {9, 1, Failure{"LEDGER_CYCLE_NOT_FOUND", "股票活动周期不存在"}},
        {7, 1, std::nullopt},
        {7, 3, Failure{"LEDGER_INVALID_INPUT", "目标账户不存在"}},
        {7, 2, Failure{"LEDGER_ACCOUNT_MOVE_DENIED", "该持仓已有历史收益快照，跨账户编辑会造成重复计算，暂不支持"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stockN * 10 + c.targetN);
        const auto denial = service().accountMoveDenialReason(uuid(c.stockN), uuid(c.targetN));
        std::optional<Failure> got;
        if (denial)
            got = Failure{denial->code(), denial->message()};
        EXPECT_EQ(got, c.expected);
    }
    // The all-accounts row never counts.
    EXPECT_TRUE(service().hasAccountSnapshots(uuid(1)));
    EXPECT_FALSE(service().hasAccountSnapshots(uuid(2)));
}

TEST_F(StockLedgerHoldingInfo, TheRebuildStartsAtTheEarliestOfTheOldStartTheNewDateAndTheFacts)
{
    // A cycle of its own without facts: holding 8 in account 2 dated D.
    const std::int64_t d = kMonday - 40;
    auto s = stock(8, 2);
    s.secid = "0.000001";
    auto c = cycleRow(5, 8, "EXISTING_HOLDING", 100, d);
    c.walletId = uuid(2);
    c.secid = "0.000001";
    store(s, c);
    service().updateHoldingInfo(uuid(8), uuid(2), std::nullopt, d + 30);
    service().updateHoldingInfo(uuid(8), uuid(2), std::nullopt, d - 30);
    ASSERT_EQ(rebuilds.size(), 2U);
    EXPECT_EQ(rebuilds[0].from, d);
    // The second edit's old start is D + 30; the new date is earlier still.
    EXPECT_EQ(rebuilds[1].from, d - 30);
}

} // namespace
} // namespace larkspur::services
