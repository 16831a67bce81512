#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/tests/StockLedgerTestSupport.h"

namespace larkspur::services {
namespace {

using namespace stocktesting;
using Type = lkx::ledger::stock::StockTransactionType;
using Reason = lkx::ledger::stock::StockFactOutOfRangeReason;

// Holding 7 of account 1 with an EXISTING_HOLDING cycle 3 of 100 shares from kMonday - 10.
class StockLedgerEdits : public StockLedgerFixture {
  protected:
    StockLedgerEdits()
    {
        auto s = stock(7, 1);
        s.secid = kSecid;
        s.shares = 100;
        store(s, cycleRow(3, 7));
    }
};

TEST_F(StockLedgerEdits, AnEditReplacesTheEnteredValuesAndKeepsTheRest)
{
    auto svc = service();
    const auto buy = svc.recordBuy(uuid(1), kSecid, kMonday, 50, 10, std::string("旧"));
    rebuilds.clear();
    const auto edited = svc.editFact(FundLedgerRules::upperId(buy.id), Type::BUY, kMonday + 3, 20, 9.5, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt, std::string(" \n\t"));
    reopen();
    const auto stored = *adapter().stockTransaction(buy.id);
    EXPECT_EQ(stored, edited);
    EXPECT_EQ(stored.tradeDate, kMonday + 3);
    EXPECT_EQ(stored.quantity, 20);
    EXPECT_EQ(stored.price, 9.5);
    EXPECT_EQ(stored.memo, std::nullopt);
    // Moved to another day, it keeps its number, creation and operation.
    EXPECT_EQ(stored.eventSequence, buy.eventSequence);
    EXPECT_EQ(stored.createdAt, buy.createdAt);
    EXPECT_EQ(stored.operationId, buy.operationId);
    EXPECT_GT(stored.updatedAt, buy.updatedAt);
    EXPECT_EQ(holding(7)->shares, 120);
    // From the fact's former day: figures it used to count in are redone.
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(1), kSecid, kMonday, kToday}}));
    EXPECT_EQ(changes.back(), "edit/success");
}

TEST_F(StockLedgerEdits, AnEditWithoutAPriceIsValidatedAsANewFactWouldBe)
{
    auto svc = service();
    const auto buy = svc.recordBuy(uuid(1), kSecid, kMonday, 50, 10, std::nullopt);
    const auto before = facts();
    EXPECT_EQ(failure([&] {
                  svc.editFact(buy.id, Type::BUY, kMonday, 50, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt);
              }),
              Failure("LEDGER_INVALID_INPUT", "price is required"));
    EXPECT_EQ(facts(), before);
}

TEST_F(StockLedgerEdits, OnlyLiveFactsOfOpenCyclesCanChange)
{
    auto closed = cycleRow(4, 8);
    closed.closedAt = (kToday - 20) * kDayMs;
    closed.closeReasonRaw = "CLEARED";
    auto deletedFact = factRow(21, 3, "BUY", kMonday);
    deletedFact.deletedAt = 9;
    auto deletedCycle = cycleRow(5, 9);
    deletedCycle.deletedAt = 9;
    store(closed, factRow(20, 4, "BUY", kMonday - 9), deletedFact, deletedCycle, factRow(22, 5, "BUY", kMonday));
    const auto before = facts();
    struct Case {
        std::int64_t factN;
        Failure expected;
    };
    const std::vector<Case> cases{
        {21, {"LEDGER_INVALID_INPUT", "股票事实不存在：00000000-0000-4000-8000-000000000021"}},
        {99, {"LEDGER_INVALID_INPUT", "股票事实不存在：00000000-0000-4000-8000-000000000099"}},
        {22, {"LEDGER_INVALID_INPUT", "股票事实归属周期不存在：00000000-0000-4000-8000-000000000005"}},
        {20, {"LEDGER_CYCLE_CLOSED", "周期已关闭，事实只读；请通过校准修正：00000000-0000-4000-8000-000000000004"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factN);
        auto svc = service();
        EXPECT_EQ(failure([&] { svc.deleteFact(uuid(c.factN)); }), c.expected);
        EXPECT_EQ(failure([&] {
                      svc.editFact(uuid(c.factN), Type::BUY, kMonday, 1, 1, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt);
                  }),
                  c.expected);
    }
    EXPECT_EQ(facts(), before);
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_TRUE(changes.empty());
}

TEST_F(StockLedgerEdits, OnlyChangesThatTouchSharesAskForARebuild)
{
    struct Case {
        const char* name;
        std::string before;
        Type after;
        bool rebuild;
    };
    const std::vector<Case> cases{{"dividend to dividend", "CASH_DIVIDEND", Type::CASH_DIVIDEND, false},
                                  {"dividend to buy", "CASH_DIVIDEND", Type::BUY, true},
                                  {"buy to dividend", "BUY", Type::CASH_DIVIDEND, true}};
    std::int64_t n = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        store(factRow(n, 3, c.before, kMonday, n));
        rebuilds.clear();
        const bool dividend = c.after == Type::CASH_DIVIDEND;
        service().editFact(uuid(n), c.after, kMonday, dividend ? std::nullopt : std::optional(1.0),
                           dividend ? std::nullopt : std::optional(10.0), dividend ? std::optional(2.0) : std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(rebuilds.size(), c.rebuild ? 1U : 0U);
    }
}

TEST_F(StockLedgerEdits, DeletingSoftDeletesAndTheHoldingFollows)
{
    store(factRow(40, 3, "BUY", kMonday, 1, 30), factRow(41, 3, "CASH_DIVIDEND", kMonday + 1));
    auto svc = service();
    const auto deleted = svc.deleteFact(uuid(40));
    reopen();
    const auto stored = *adapter().stockTransaction(uuid(40));
    EXPECT_EQ(stored, deleted);
    EXPECT_EQ(stored.deletedAt, std::optional(stored.updatedAt));
    EXPECT_EQ(stored.syncRevision, 2);
    EXPECT_TRUE(stored.syncDirty);
    EXPECT_EQ(stored.lastSyncedAt, std::nullopt);
    EXPECT_EQ(holding(7)->shares, 100);
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(1), kSecid, kMonday, kToday}}));
    EXPECT_EQ(changes, std::vector<std::string>{"delete/success"});

    rebuilds.clear();
    service().deleteFact(uuid(41));
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_EQ(changes.back(), "delete/success");
}

TEST_F(StockLedgerEdits, DeletingTheOnlyFactOfAFirstBuyCycleKeepsItOpenAndEmpty)
{
    auto svc = service();
    const auto buy = svc.recordBuy(uuid(2), "0.000001", kMonday + 2, 10, 10, std::nullopt);
    rebuilds.clear();
    svc.deleteFact(buy.id);
    const auto cycle = *adapter().stockCycle(buy.positionCycleId);
    EXPECT_FALSE(cycle.closedAt);
    EXPECT_FALSE(cycle.deletedAt);
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(2), "0.000001", kMonday + 2, kToday}}));
}

TEST_F(StockLedgerEdits, AChangeThatLeavesALaterSellShortIsRefused)
{
    store(factRow(50, 3, "BUY", kMonday, 1, 50), factRow(51, 3, "SELL", kMonday + 2, 1, 120));
    const auto before = facts();
    const Failure oversold{"STOCK_FACT_OUT_OF_RANGE", "quantity(120.0) > sellable(110.0)"};
    EXPECT_EQ(failure([&] {
                  service().editFact(uuid(50), Type::BUY, kMonday, 10, 10, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt);
              }),
              oversold);
    EXPECT_EQ(failure([&] { service().deleteFact(uuid(50)); }),
              Failure("STOCK_FACT_OUT_OF_RANGE", "quantity(120.0) > sellable(100.0)"));
    EXPECT_EQ(facts(), before);
    // An edit that sells everything is taken but closes nothing: only a recorded sell clears.
    service().editFact(uuid(51), Type::SELL, kMonday + 2, 150, 10, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt);
    EXPECT_EQ(holding(7)->shares, 0);
    EXPECT_FALSE(cycles().at(0).closedAt);
}

} // namespace
} // namespace larkspur::services
