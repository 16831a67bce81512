#include "app/models/FundPositionCycle.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/tests/StockLedgerTestSupport.h"

namespace larkspur::services {
namespace {

using namespace stocktesting;

class StockLedgerHoldings : public StockLedgerFixture {};

TEST_F(StockLedgerHoldings, CreatingAHoldingStoresItAndItsOpeningCycle)
{
    const auto created =
        service().createHolding(uuid(1), "600000", "浦发银行", 100.1234, 0, std::nullopt, std::string(" 长期 "));
    reopen();
    const auto stored = context().fetchOne<models::Stock>({.where = "id = ?", .params = {created.id}});
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, created);
    EXPECT_EQ(stored->secid, "600000");
    EXPECT_EQ(stored->shares, 100.1234);
    EXPECT_EQ(stored->costPrice, 0);
    EXPECT_EQ(stored->memo, " 长期 ");
    EXPECT_EQ(stored->walletId, uuid(1));
    EXPECT_EQ(stored->approximationStartEpochDay, kToday - 365);
    ASSERT_EQ(cycles().size(), 1U);
    const auto cycle = cycles()[0];
    EXPECT_EQ(cycle.secid, kSecid);
    EXPECT_EQ(cycle.stockId, created.id);
    EXPECT_EQ(cycle.openingTypeRaw, "EXISTING_HOLDING");
    EXPECT_EQ(cycle.openingShares, 100.1234);
    EXPECT_EQ(cycle.openingCostAmount, 0);
    EXPECT_EQ(cycle.approximationStartEpochDay, kToday - 365);
    // The change notice first, then the rebuild: from the anchor, for the secid as entered.
    EXPECT_EQ(changes, std::vector<std::string>{"create_holding/success"});
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(1), "600000", kToday - 365, kToday}}));

    // Another account may hold the same security, dated and without cost.
    rebuilds.clear();
    const auto other = service().createHolding(uuid(2), kSecid, "浦发", 5, std::nullopt, kToday, std::nullopt);
    EXPECT_EQ(other.memo, std::nullopt);
    const auto otherCycle = cycles().back();
    EXPECT_EQ(otherCycle.openingCostPrice, std::nullopt);
    EXPECT_EQ(otherCycle.openingCostAmount, std::nullopt);
    EXPECT_EQ(rebuilds.at(0).from, kToday);
}

TEST_F(StockLedgerHoldings, CreatingAHoldingChecksInOrderAndWritesNothingWhenRefused)
{
    service().createHolding(uuid(1), kSecid, "浦发", 10, 1, std::nullopt, std::nullopt);
    store(models::FundPositionCycle{.id = uuid(60),
                                    .walletId = uuid(2),
                                    .fundCode = "510300",
                                    .openingTypeRaw = "EXISTING_HOLDING",
                                    .openingShares = 1,
                                    .historyCompletenessRaw = "COMPLETE",
                                    .pricingVenueRaw = "EXCHANGE"});
    const auto cyclesBefore = cycles();
    const auto holdingsBefore = context().count<models::Stock>();
    changes.clear();
    rebuilds.clear();
    struct Case {
        const char* name;
        std::string walletId;
        std::string secid;
        double shares;
        std::optional<double> costPrice;
        std::optional<std::int64_t> openingDate;
        Failure expected;
    };
    const std::vector<Case> cases{
        {"not an A share", uuid(1), "116.00700", 1, 1, {}, {"LEDGER_INVALID_INPUT", "非 A 股 secid：116.00700"}},
        {"five decimals, and a bad cost",
         uuid(1),
         "0.000001",
         100.00005,
         -1,
         {},
         {"LEDGER_INVALID_INPUT", "持仓份额必须为正数且最多 4 位小数"}},
        {"no shares", uuid(1), "0.000001", 0, {}, {}, {"LEDGER_INVALID_INPUT", "持仓份额必须为正数且最多 4 位小数"}},
        {"negative cost",
         uuid(1),
         "0.000001",
         1,
         -0.01,
         {},
         {"LEDGER_INVALID_INPUT", "成本价必须为非负数且最多 4 位小数"}},
        {"tomorrow", uuid(1), "0.000001", 1, {}, kToday + 1, {"LEDGER_INVALID_INPUT", "持有起始日不能晚于今天"}},
        {"held", uuid(1), "600000", 1, {}, {}, {"LEDGER_ACTIVE_CYCLE_CONFLICT", "该账户已有同一标的的持仓：600000"}},
        {"held in the fund ledger",
         uuid(2),
         "1.510300",
         1,
         {},
         {},
         {"LEDGER_ACTIVE_CYCLE_CONFLICT", "该账户已有同一标的的场内持仓：1.510300"}},
        {"no account", uuid(3), "0.000001", 1, {}, {}, {"LEDGER_INVALID_INPUT", "目标账户不存在"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure([&] {
                      service().createHolding(c.walletId, c.secid, "名", c.shares, c.costPrice, c.openingDate,
                                              std::nullopt);
                  }),
                  c.expected);
    }
    EXPECT_EQ(cycles(), cyclesBefore);
    EXPECT_EQ(context().count<models::Stock>(), holdingsBefore);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(rebuilds.empty());
}

TEST_F(StockLedgerHoldings, ASecurityWhoseCyclesAreClosedCanBeEnteredAgain)
{
    auto closed = cycleRow(3, 7);
    closed.closedAt = (kToday - 5) * kDayMs;
    closed.closeReasonRaw = "CLEARED";
    store(closed);
    service().createHolding(uuid(1), kSecid, "浦发", 10, 1, std::nullopt, std::nullopt);
    EXPECT_EQ(cycles().size(), 2U);
}

TEST_F(StockLedgerHoldings, CalibratingClosesTheOpenCycleAndOpensTheNewBaseline)
{
    auto s = stock(7, 1);
    s.secid = kSecid;
    s.shares = 100;
    store(s, cycleRow(3, 7, "EXISTING_HOLDING", 100, kMonday - 40));
    service().calibrate(uuid(1), "SH600000", 250.5, 8.5, kMonday, std::nullopt);
    reopen();
    const auto rows = cycles();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_TRUE(rows[0].closedAt);
    EXPECT_EQ(rows[0].closeReasonRaw, "CALIBRATED");
    EXPECT_EQ(rows[0].historyCompletenessRaw, "PARTIAL");
    EXPECT_EQ(rows[1].openingTypeRaw, "CALIBRATED");
    EXPECT_EQ(rows[1].openingShares, 250.5);
    EXPECT_EQ(rows[1].openingCostAmount, 2129.25);
    EXPECT_EQ(rows[1].openingDate, kMonday);
    EXPECT_EQ(rows[1].stockId, uuid(7));
    EXPECT_EQ(rows[1].openedAt, *rows[0].closedAt);
    EXPECT_TRUE(rows[0].syncDirty);
    EXPECT_TRUE(rows[1].syncDirty);
    // The holding follows the new baseline even though its cycles carry no fact.
    EXPECT_EQ(holding(7)->shares, 250.5);
    // From the old cycle's start, whatever the new opening date.
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(1), kSecid, kMonday - 40, kToday}}));
    EXPECT_EQ(changes, std::vector<std::string>{"calibrate/success"});
}

TEST_F(StockLedgerHoldings, CalibratingAFirstBuyCycleRebuildsFromItsFirstLiveBuy)
{
    auto s = stock(7, 1);
    s.secid = kSecid;
    s.shares = 100;
    auto deleted = factRow(22, 3, "BUY", kMonday - 30);
    deleted.deletedAt = 5;
    store(s, cycleRow(3, 7, "NONE"), deleted, factRow(21, 3, "BUY", kMonday - 20));
    service().calibrate(uuid(1), "SH600000", 40, 8.5, kMonday, std::nullopt);
    EXPECT_EQ(holding(7)->shares, 40);
    // The old cycle's start comes from its facts; the soft-deleted earlier buy is no start.
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(1), kSecid, kMonday - 20, kToday}}));
}

TEST_F(StockLedgerHoldings, ACalibrationTheCoreRefusesChangesNothing)
{
    auto s = stock(7, 1);
    s.secid = kSecid;
    s.shares = 100;
    store(s, cycleRow(3, 7), factRow(20, 3, "BUY", kMonday, 1, 10));
    const auto before = cycles();
    EXPECT_EQ(failure([&] { service().calibrate(uuid(1), kSecid, 0, 1, std::nullopt, std::nullopt); }),
              Failure("store", "账本校验失败：CALIBRATED openingShares must be > 0"));
    EXPECT_EQ(failure([&] { service().calibrate(uuid(2), kSecid, 1, 1, std::nullopt, std::nullopt); }),
              Failure("LEDGER_INVALID_INPUT", "股票无打开周期：00000000-0000-4000-8000-000000000002/1.600000"));
    reopen();
    EXPECT_EQ(cycles(), before);
    EXPECT_EQ(holding(7)->shares, 100);
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_TRUE(changes.empty());
}

TEST_F(StockLedgerHoldings, DeletingAHoldingTombstonesItsWholeLedger)
{
    auto s = stock(7, 1);
    s.secid = kSecid;
    auto firstClosed = cycleRow(3, 7, "EXISTING_HOLDING", 100, kMonday - 60);
    firstClosed.closedAt = (kToday - 40) * kDayMs;
    firstClosed.closeReasonRaw = "CLEARED";
    auto secondClosed = cycleRow(4, 7, "NONE");
    secondClosed.closedAt = (kToday - 20) * kDayMs;
    secondClosed.closeReasonRaw = "CLEARED";
    auto deletedFact = factRow(22, 5, "BUY", kMonday);
    deletedFact.deletedAt = 77;
    models::Alert alert{.id = uuid(90), .enabled = true, .stockId = uuid(7)};
    store(s, firstClosed, secondClosed, cycleRow(5, 7, "EXISTING_HOLDING", 100, kMonday - 5),
          factRow(20, 3, "SELL", kMonday - 50), factRow(21, 4, "BUY", kMonday - 70), deletedFact, alert);
    service().deleteHolding(FundLedgerRules::upperId(uuid(7)), uuid(2));
    reopen();
    EXPECT_FALSE(holding(7));
    EXPECT_EQ(context().count<models::Alert>(), 0);
    for (const auto& c : cycles()) {
        EXPECT_TRUE(c.deletedAt) << c.id;
        EXPECT_TRUE(c.syncDirty);
    }
    for (const auto& f : facts()) {
        EXPECT_TRUE(f.syncDirty);
        EXPECT_EQ(f.deletedAt, std::optional<std::int64_t>(f.id == uuid(22) ? 77 : f.updatedAt));
    }
    EXPECT_EQ(changes, std::vector<std::string>{"delete_holding/success"});
    // One rebuild, for the account given, from the earliest start of the three cycles.
    EXPECT_EQ(rebuilds, (std::vector<RebuildRequest>{{uuid(2), kSecid, kMonday - 70, kToday}}));

    rebuilds.clear();
    store(stock(8, 1));
    service().deleteHolding(uuid(8), uuid(1));
    EXPECT_EQ(rebuilds.at(0).from, kToday);
    EXPECT_EQ(failure([&] { service().deleteHolding(uuid(8), uuid(1)); }),
              Failure("LEDGER_INVALID_INPUT", "股票持仓不存在：00000000-0000-4000-8000-000000000008"));
}

TEST_F(StockLedgerHoldings, TheActiveCycleIsTheOpenOneOpenedFirst)
{
    auto s = stock(7, 1);
    s.secid = kSecid;
    auto later = cycleRow(3, 7);
    later.openedAt = 2000;
    auto earlier = cycleRow(4, std::nullopt);
    earlier.openedAt = 1000;
    auto deleted = cycleRow(5, 7);
    deleted.openedAt = 10;
    deleted.deletedAt = 1;
    // A cycle without a holding id belongs to the holding of its account and normalised secid.
    store(s, later, earlier, deleted);
    EXPECT_EQ(service().activeCycle(s)->id, uuid(4));
    s.walletId = uuid(2);
    EXPECT_EQ(service().activeCycle(s)->id, uuid(3));
    s.id = uuid(9);
    EXPECT_FALSE(service().activeCycle(s));
}

} // namespace
} // namespace larkspur::services
