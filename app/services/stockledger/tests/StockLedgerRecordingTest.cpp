#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/tests/StockLedgerTestSupport.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/stock/StockFactError.h"

namespace larkspur::services {
namespace {

using namespace stocktesting;
using Reason = lkx::ledger::stock::StockFactOutOfRangeReason;

class StockLedgerRecording : public StockLedgerFixture {};

TEST_F(StockLedgerRecording, AFirstBuyWithoutHoldingOpensAnEmptyCycleAndSurvivesReopen)
{
    const auto fact = service().recordBuy(uuid(1), "sh600000", kMonday + 1, 100, 10.5, std::string(" 首笔 \n"));
    reopen();
    ASSERT_EQ(cycles().size(), 1U);
    const auto cycle = cycles()[0];
    EXPECT_EQ(cycle.openingTypeRaw, "NONE");
    EXPECT_EQ(cycle.openingShares, 0);
    EXPECT_EQ(cycle.secid, kSecid);
    EXPECT_EQ(cycle.stockId, std::nullopt);
    EXPECT_FALSE(cycle.closedAt);
    ASSERT_EQ(facts().size(), 1U);
    const auto stored = facts()[0];
    EXPECT_EQ(stored, fact);
    EXPECT_EQ(stored.positionCycleId, cycle.id);
    EXPECT_EQ(stored.stockId, std::nullopt);
    EXPECT_EQ(stored.eventSequence, 1);
    EXPECT_EQ(stored.priceBasisRaw, "RAW_EXECUTION");
    EXPECT_EQ(stored.memo, " 首笔 \n");
    EXPECT_TRUE(stored.syncDirty);
    EXPECT_EQ(stored.syncRevision, 0);
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(1), kSecid, kMonday + 1, kToday}}));
    EXPECT_EQ(changes, std::vector<std::string>{"buy/success"});
}

TEST_F(StockLedgerRecording, AHoldingKeptBeforeTheLedgerStartsAMigratedCycleAndItsSharesFollow)
{
    // The same security held in account 2 is not this account's holding.
    storeHolding(8, 300, 9, "sh600000", 2);
    storeHolding(7, 100, 10.5);
    service().recordBuy(uuid(1), kSecid, kMonday, 50.25, 11, std::nullopt);
    const auto cycle = cycles().at(0);
    EXPECT_EQ(cycle.openingTypeRaw, "MIGRATED");
    EXPECT_EQ(cycle.openingShares, 100);
    EXPECT_EQ(cycle.openingCostPrice, 10.5);
    EXPECT_EQ(cycle.openingCostAmount, 1050);
    EXPECT_EQ(cycle.stockId, uuid(7));
    EXPECT_EQ(facts().at(0).stockId, uuid(7));
    EXPECT_EQ(holding(7)->shares, 150.25);
    EXPECT_EQ(holding(8)->shares, 300);
    // The cycle starts at the holding's opening date, before the buy.
    EXPECT_EQ(rebuilds.at(0).from, kMonday - 30);
}

TEST_F(StockLedgerRecording, EventSequencesCountDeletedFactsOfTheDay)
{
    auto svc = service();
    svc.recordBuy(uuid(1), kSecid, kMonday, 100, 10, std::nullopt);
    const auto second = svc.recordBuy(uuid(1), kSecid, kMonday, 100, 10, std::nullopt);
    EXPECT_EQ(second.eventSequence, 2);
    svc.deleteFact(second.id);
    EXPECT_EQ(svc.recordBuy(uuid(1), kSecid, kMonday, 100, 10, std::nullopt).eventSequence, 3);
    EXPECT_EQ(svc.recordBuy(uuid(1), kSecid, kMonday + 1, 100, 10, std::nullopt).eventSequence, 1);
}

TEST_F(StockLedgerRecording, ASellOfTheLastSharesClearsTheCycleAndWatchesTheSecurity)
{
    storeHolding(7, 100, 10);
    auto svc = service();
    svc.recordBuy(uuid(1), kSecid, kMonday, 0.1, 10, std::nullopt);
    svc.recordBuy(uuid(1), kSecid, kMonday, 0.2, 10, std::nullopt);
    rebuilds.clear();
    // 100 + 0.1 + 0.2 carries floating-point error; a sell within 1e-9 of it still clears.
    const auto sell = svc.recordSell(uuid(1), kSecid, kMonday + 2, 100.3, 12, std::nullopt);
    const auto cycle = cycles().at(0);
    // Closed at the command's instant.
    EXPECT_EQ(cycle.closedAt, std::optional(sell.createdAt));
    EXPECT_EQ(cycle.closeReasonRaw, "CLEARED");
    EXPECT_EQ(cycle.historyCompletenessRaw, "COMPLETE");
    EXPECT_EQ(cycle.openingTypeRaw, "MIGRATED");
    EXPECT_EQ(cycle.openingShares, 100);
    EXPECT_EQ(holding(7)->shares, 0);
    ASSERT_EQ(watched().size(), 1U);
    EXPECT_EQ(watched()[0].code, kSecid);
    EXPECT_EQ(watched()[0].name, "浦发银行");
    EXPECT_EQ(watched()[0].kind, "stock");
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(1), kSecid, kMonday - 30, kToday}}));
    EXPECT_EQ(changes.back(), "sell/success");
}

TEST_F(StockLedgerRecording, AClearedSecurityIsWatchedOnceAsAStock)
{
    struct Case {
        const char* name;
        std::vector<std::string> kindsBefore;
        std::vector<std::string> kindsAfter;
    };
    const std::vector<Case> cases{{"already a stock", {"stock"}, {"stock"}},
                                  {"only as a fund", {"fund"}, {"fund", "stock"}},
                                  {"only as an index", {"index"}, {"index", "stock"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& w : watched())
            context().remove(w);
        for (const auto& kind : c.kindsBefore) {
            models::WatchedFund entry{.code = kSecid, .name = "浦发", .kind = kind, .createdAt = 1};
            context().insert(entry);
        }
        context().save();
        auto svc = service();
        svc.recordBuy(uuid(1), kSecid, kMonday, 10, 10, std::nullopt);
        svc.recordSell(uuid(1), kSecid, kMonday + 1, 10, 10, std::nullopt);
        std::vector<std::string> kinds;
        for (const auto& w : watched())
            kinds.push_back(w.kind);
        EXPECT_EQ(kinds, c.kindsAfter);
    }
}

TEST_F(StockLedgerRecording, RefusalsCarryTheirCodeMessageAndReasonAndWriteNothing)
{
    storeHolding(7, 100, 10);
    service().recordBuy(uuid(1), kSecid, kMonday, 10, 10, std::nullopt);
    const auto before = facts();
    rebuilds.clear();
    changes.clear();
    struct Case {
        const char* name;
        std::function<void(StockLedgerService&)> command;
        std::string code;
        std::string message;
        std::optional<Reason> reason;
    };
    const std::vector<Case> cases{
        {"not an A share", [](auto& s) { s.recordBuy(uuid(1), "116.00700", kMonday, 1, 1, std::nullopt); },
         "LEDGER_INVALID_INPUT", "非 A 股 secid：116.00700", std::nullopt},
        {"structure", [](auto& s) { s.recordBuy(uuid(1), kSecid, kMonday, 1, 0, std::nullopt); },
         "LEDGER_INVALID_INPUT", "price must be > 0", std::nullopt},
        {"future", [](auto& s) { s.recordBuy(uuid(1), kSecid, kToday + 1, 1, 1, std::nullopt); },
         "STOCK_FACT_OUT_OF_RANGE", "tradeDate(19101) > today(19100)", Reason::FUTURE_DATE},
        {"weekend", [](auto& s) { s.recordBuy(uuid(1), kSecid, kSaturday, 1, 1, std::nullopt); },
         "STOCK_FACT_OUT_OF_RANGE", "tradeDate(19098) is not an A-share trading day", Reason::NOT_TRADING_DAY},
        {"before the cycle", [](auto& s) { s.recordBuy(uuid(1), kSecid, kMonday - 31, 1, 1, std::nullopt); },
         "STOCK_FACT_OUT_OF_RANGE", "tradeDate(19062) < cycleStart(19063)", Reason::BEFORE_CYCLE_START},
        {"oversell", [](auto& s) { s.recordSell(uuid(1), kSecid, kMonday + 1, 110.001, 1, std::nullopt); },
         "STOCK_FACT_OUT_OF_RANGE", "quantity(110.001) > sellable(110.0)", Reason::OVERSELL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto svc = service();
        try {
            c.command(svc);
            ADD_FAILURE() << "no failure";
        } catch (const StockLedgerError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), c.message);
            EXPECT_STREQ(e.what(), c.message.c_str());
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
    EXPECT_EQ(facts(), before);
    EXPECT_EQ(holding(7)->shares, 110);
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_TRUE(changes.empty());
}

TEST_F(StockLedgerRecording, ARefusedCommitLeavesNoHalfOfTheChange)
{
    // The holding's shares have five decimals: the migrated cycle's baseline is refused at commit.
    storeHolding(7, 100.00005, 10);
    const auto [code, message] = failure([&] { service().recordBuy(uuid(1), kSecid, kMonday, 1, 1, std::nullopt); });
    EXPECT_EQ(code, "store");
    EXPECT_EQ(message, "账本校验失败：openingShares exceeds 4 decimals");
    reopen();
    EXPECT_TRUE(cycles().empty());
    EXPECT_TRUE(facts().empty());
    EXPECT_EQ(holding(7)->shares, 100.00005);
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_TRUE(changes.empty());
}

TEST_F(StockLedgerRecording, DividendsGoToTheOpenCycleOrToANamedClearedOne)
{
    auto svc = service();
    svc.recordBuy(uuid(1), kSecid, kMonday, 10, 10, std::nullopt);
    const auto cycleId = cycles().at(0).id;
    // A dividend never clears, even an emptied open cycle's.
    svc.recordSell(uuid(1), kSecid, kMonday + 1, 5, 10, std::nullopt);
    svc.recordCashDividend(uuid(1), kSecid, kMonday + 1, 3, 0.3, kMonday, kMonday + 2, std::nullopt, std::nullopt);
    EXPECT_FALSE(cycles().at(0).closedAt);
    svc.recordSell(uuid(1), kSecid, kMonday + 2, 5, 10, std::nullopt);
    const auto closeDay = *cycles().at(0).closedAt / kDayMs;
    rebuilds.clear();

    EXPECT_EQ(failure([&] {
                  svc.recordCashDividend(uuid(1), kSecid, kMonday + 2, 1, std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt);
              }),
              Failure("LEDGER_INVALID_INPUT", "该持仓已清仓，请从历史周期补录分红"));
    const auto booked = svc.recordCashDividend(uuid(1), kSecid, kMonday + 2, 2, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, FundLedgerRules::upperId(cycleId));
    EXPECT_EQ(booked.positionCycleId, cycleId);
    EXPECT_TRUE(cycles().at(0).closedAt);
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_EQ(changes.back(), "cash_dividend/success");

    try {
        svc.recordCashDividend(uuid(1), kSecid, closeDay + 1, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               cycleId);
        ADD_FAILURE() << "no failure";
    } catch (const StockLedgerError& e) {
        EXPECT_EQ(e.code(), "STOCK_FACT_OUT_OF_RANGE");
        EXPECT_EQ(e.reason(), Reason::DIVIDEND_AFTER_CLOSE);
    }
}

TEST_F(StockLedgerRecording, WithoutHooksEveryCommandStillSucceeds)
{
    StockLedgerService::rebuildEnqueuer = {};
    StockLedgerService::onFactChanged = {};
    auto svc = service();
    const auto created = svc.createHolding(uuid(1), kSecid, "浦发", 10, 1, std::nullopt, std::nullopt);
    const auto buy = svc.recordBuy(uuid(1), kSecid, kMonday, 5, 10, std::nullopt);
    svc.editFact(buy.id, lkx::ledger::stock::StockTransactionType::BUY, kMonday, 6, 10, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt);
    svc.calibrate(uuid(1), kSecid, 20, 1, std::nullopt, std::nullopt);
    svc.deleteHolding(created.id, uuid(1));
    EXPECT_EQ(context().count<models::Stock>(), 0);
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_TRUE(changes.empty());
}

TEST_F(StockLedgerRecording, ATargetMustBeALiveCycleAndAFirstDividendOpensACycle)
{
    auto deleted = cycleRow(3, std::nullopt);
    deleted.deletedAt = 5;
    auto otherAccount = cycleRow(4, std::nullopt);
    otherAccount.walletId = uuid(2);
    store(deleted, otherAccount);
    auto svc = service();
    for (std::int64_t n : {3, 4}) {
        EXPECT_EQ(failure([&] {
                      svc.recordCashDividend(uuid(1), kSecid, kMonday, 1, std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt, uuid(n));
                  }),
                  Failure("LEDGER_INVALID_INPUT", "目标周期不存在：" + FundLedgerRules::upperId(uuid(n))));
    }
    // A security the account never held: the dividend opens an empty cycle.
    const auto fact = svc.recordCashDividend(uuid(1), "0.000001", kMonday, 1.5, std::nullopt, std::nullopt,
                                             std::nullopt, std::string("  "), std::nullopt);
    EXPECT_EQ(fact.memo, std::nullopt);
    const auto opened = adapter().stockCycle(fact.positionCycleId);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->openingTypeRaw, "NONE");
    EXPECT_TRUE(rebuilds.empty());
}

} // namespace
} // namespace larkspur::services
