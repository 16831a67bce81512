#include "app/services/ledger/LegacyListedFundLedgerService.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspur::services {
namespace {

using namespace testing;

constexpr const char* kListedCode = "510300";
// kToday (19100) is a Monday: 19097 the Friday before, 19098 the Saturday.
constexpr std::int64_t kFriday = kToday - 3;
constexpr std::int64_t kSaturday = kToday - 2;

// Account 1 holds 1,000 shares of a listed fund at cost 1 in an open exchange-venue cycle.
class ListedFundLedgerTest : public FundLedgerFixture {
  protected:
    ListedFundLedgerTest()
    {
        auto holding = models::testing::fund(50, 1);
        holding.code = kListedCode;
        holding.shares = 1000;
        holding.costPrice = 1.0;
        context().upsert(holding);
        context().upsert(cycle(60));
        context().save();
    }

    static models::FundPositionCycle cycle(std::int64_t n, const std::string& venue = "EXCHANGE")
    {
        return models::FundPositionCycle{.id = uuid(n),
                                         .walletId = uuid(1),
                                         .fundCode = kListedCode,
                                         .fundId = uuid(50),
                                         .openingTypeRaw = "EXISTING_HOLDING",
                                         .openingShares = 1000,
                                         .openingCostPrice = 1.0,
                                         .openingCostAmount = 1000,
                                         .openingDate = kToday - 100,
                                         .openedAt = (kToday - 100) * kDayMs,
                                         .historyCompletenessRaw = "COMPLETE",
                                         .pricingVenueRaw = venue};
    }

    LegacyListedFundLedgerService listed(FundLedgerHooks::RebuildRange hook)
    {
        return LegacyListedFundLedgerService(context(), calendar, std::move(hook), [this] { return nowMs += 1000; });
    }
    LegacyListedFundLedgerService listed() { return listed(hooks.rebuildEnqueuer); }

    models::Fund holding() { return *context().fetchOne<models::Fund>({.where = "id = ?", .params = {uuid(50)}}); }
    models::FundPositionCycle storedCycle() { return *adapter().cycle(uuid(60)); }
    std::vector<models::FundTransaction> facts() { return adapter().transactionsOfCycle(uuid(60)); }
};

TEST_F(ListedFundLedgerTest, BuyIsStoredConfirmedAtTheRoundedPriceAndMovesTheHoldingInOneCommit)
{
    listed().recordBuy(uuid(1), kListedCode, kFriday, 1.23456, 1000.1234, std::string("  场内买入 \n"));
    reopen();

    const auto rows = facts();
    ASSERT_EQ(rows.size(), 1u);
    const auto& t = rows[0];
    EXPECT_TRUE(lkx::common::isUuid(t.id));
    EXPECT_TRUE(lkx::common::isUuid(t.operationId));
    EXPECT_NE(t.id, t.operationId);
    EXPECT_EQ(t.walletId, uuid(1));
    EXPECT_EQ(t.fundId, uuid(50));
    EXPECT_EQ(t.typeRaw, "BUY");
    EXPECT_EQ(t.orderDate, kFriday);
    EXPECT_EQ(t.navDate, kFriday);
    EXPECT_EQ(t.confirmationDate, kFriday);
    EXPECT_EQ(t.confirmedNav, 1.2346);
    EXPECT_EQ(t.shares, 1000.1234);
    // money(1.2346 x 1000.1234) = 1234.75; the unrounded price would give 1234.71.
    EXPECT_EQ(t.grossAmount, 1234.75);
    EXPECT_FALSE(t.grossRedemptionAmount || t.netProceeds || t.fee || t.feeRate || t.realizedProfit || t.before1500 ||
                 t.sourceDraftId || t.cashDividendAmount || t.exDividendDate);
    EXPECT_EQ(t.navSourceRaw, "USER_CONFIRMED");
    EXPECT_EQ(t.sharesSourceRaw, "USER_CONFIRMED");
    EXPECT_EQ(t.feeSourceRaw, "NONE");
    EXPECT_EQ(t.netProceedsSourceRaw, "NONE");
    EXPECT_TRUE(t.fifoAllocations.empty());
    EXPECT_EQ(t.memo, "场内买入");
    EXPECT_EQ(t.createdAt, t.updatedAt);
    EXPECT_TRUE(t.syncDirty);
    EXPECT_EQ(t.syncRevision, 0);

    // The holding follows the replayed cycle: 2,000.1234 shares costing 1,000 + 1,234.75.
    EXPECT_EQ(holding().shares, 2000.1234);
    ASSERT_TRUE(holding().costPrice);
    EXPECT_NEAR(*holding().costPrice, 2234.75 / 2000.1234, 0.0001);
    EXPECT_EQ(holding().updatedAt, t.createdAt);
    EXPECT_FALSE(storedCycle().closedAt);
    EXPECT_EQ(enqueued, (std::vector<RebuildCall>{{uuid(1), kListedCode, kFriday, kToday}}));
}

TEST_F(ListedFundLedgerTest, PartialSellKeepsTheCycleOpenAndTheLastSellClearsIt)
{
    auto service = listed();
    service.recordSell(uuid(1), kListedCode, kFriday, 1.5, 400, std::nullopt);
    EXPECT_FALSE(storedCycle().closedAt);
    EXPECT_EQ(holding().shares, 600.0);
    EXPECT_EQ(holding().costPrice, 1.0);

    service.recordSell(uuid(1), kListedCode, kToday, 1.6, 600, std::nullopt);
    reopen();
    const auto rows = facts();
    ASSERT_EQ(rows.size(), 2u);
    const auto& last = rows[1];
    EXPECT_EQ(last.typeRaw, "SELL");
    EXPECT_EQ(last.grossRedemptionAmount, 960.0);
    EXPECT_EQ(last.netProceeds, 960.0);
    EXPECT_EQ(last.netProceedsSourceRaw, "USER_CONFIRMED");
    EXPECT_FALSE(last.grossAmount || last.fee || last.realizedProfit);
    EXPECT_TRUE(last.fifoAllocations.empty());

    const auto cleared = storedCycle();
    EXPECT_EQ(cleared.closedAt, last.createdAt);
    EXPECT_EQ(cleared.closeReasonRaw, "CLEARED");
    EXPECT_TRUE(cleared.syncDirty);
    EXPECT_EQ(holding().shares, 0.0);
    EXPECT_EQ(enqueued.size(), 2u);

    // No open exchange cycle is left, and the service never opens one.
    EXPECT_EQ(failure([&] { listed().recordBuy(uuid(1), kListedCode, kToday, 1.0, 10, std::nullopt); }),
              (std::pair<std::string, std::string>{"LEDGER_CYCLE_NOT_FOUND", "场内基金活动周期不存在：510300"}));
}

TEST_F(ListedFundLedgerTest, CashDividendIsRoundedAsMoneyAndLeavesCycleAndHoldingAlone)
{
    const auto before = rows();
    listed().recordCashDividend(uuid(1), kListedCode, kFriday, 1.005, std::string(" \n\t "));
    reopen();

    const auto stored = facts();
    ASSERT_EQ(stored.size(), 1u);
    const auto& t = stored[0];
    EXPECT_EQ(t.typeRaw, "CASH_DIVIDEND");
    EXPECT_EQ(t.cashDividendAmount, 1.01);
    EXPECT_EQ(t.exDividendDate, kFriday);
    EXPECT_FALSE(t.orderDate || t.navDate || t.confirmationDate || t.confirmedNav || t.shares || t.grossAmount);
    EXPECT_EQ(t.navSourceRaw, "NONE");
    EXPECT_EQ(t.sharesSourceRaw, "NONE");
    EXPECT_EQ(t.netProceedsSourceRaw, "NONE");
    EXPECT_FALSE(t.memo);
    EXPECT_EQ(rows().cycles, before.cycles);
    EXPECT_EQ(rows().funds, before.funds);
    EXPECT_EQ(enqueued, (std::vector<RebuildCall>{{uuid(1), kListedCode, kFriday, kToday}}));
}

TEST_F(ListedFundLedgerTest, RefusalsNameTheirReasonInOrderAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(LegacyListedFundLedgerService&)> command;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases{
        {"tomorrow trades but is still ahead",
         [](auto& s) { s.recordBuy(uuid(1), kListedCode, kToday + 1, 1.0, 10, std::nullopt); }, "LEDGER_INVALID_INPUT",
         "成交日不能晚于今天"},
        {"a past Saturday", [](auto& s) { s.recordSell(uuid(1), kListedCode, kSaturday, 1.0, 10, std::nullopt); },
         "LEDGER_INVALID_INPUT", "成交日必须是交易日"},
        {"dividend on a Saturday",
         [](auto& s) { s.recordCashDividend(uuid(1), kListedCode, kSaturday, 5, std::nullopt); },
         "LEDGER_INVALID_INPUT", "成交日必须是交易日"},
        {"price before shares", [](auto& s) { s.recordBuy(uuid(1), kListedCode, kFriday, 0, -1, std::nullopt); },
         "LEDGER_INVALID_INPUT", "成交价必须为正数"},
        {"price not finite", [=](auto& s) { s.recordBuy(uuid(1), kListedCode, kFriday, nan, 10, std::nullopt); },
         "LEDGER_INVALID_INPUT", "成交价必须为正数"},
        {"five share decimals",
         [](auto& s) { s.recordBuy(uuid(1), kListedCode, kFriday, 1.0, 100.12345, std::nullopt); },
         "LEDGER_INVALID_INPUT", "成交份额必须为正数且最多 4 位小数"},
        {"shares not finite",
         [](auto& s) {
             s.recordSell(uuid(1), kListedCode, kFriday, 1.0, std::numeric_limits<double>::infinity(), std::nullopt);
         },
         "LEDGER_INVALID_INPUT", "成交份额必须为正数且最多 4 位小数"},
        {"no dividend amount", [](auto& s) { s.recordCashDividend(uuid(1), kListedCode, kFriday, 0, std::nullopt); },
         "LEDGER_INVALID_INPUT", "现金分红金额必须为正数"},
        {"another account", [](auto& s) { s.recordBuy(uuid(2), kListedCode, kFriday, 1.0, 10, std::nullopt); },
         "LEDGER_CYCLE_NOT_FOUND", "场内基金活动周期不存在：510300"},
        {"more than held", [](auto& s) { s.recordSell(uuid(1), kListedCode, kFriday, 1.0, 1000.5, std::nullopt); },
         "LEDGER_INVALID_INPUT", "可卖份额不足，请核对后重试"},
    };
    const auto before = rows();
    for (const auto& c : cases) {
        auto service = listed();
        EXPECT_EQ(failure([&] { c.command(service); }), (std::pair{c.code, c.message})) << c.what;
    }
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(enqueued.empty());
}

TEST_F(ListedFundLedgerTest, OnlyAnOpenExchangeCycleWithItsHoldingRowTakesTrades)
{
    // Over the counter, soft-deleted or closed: none of them is an open exchange cycle.
    auto otc = cycle(60, "OTC");
    context().upsert(otc);
    auto deleted = cycle(61);
    deleted.deletedAt = 5;
    context().upsert(deleted);
    auto closed = cycle(62);
    closed.closedAt = 5;
    context().upsert(closed);
    context().save();
    EXPECT_EQ(failure([&] { listed().recordCashDividend(uuid(1), kListedCode, kFriday, 5, std::nullopt); }),
              (std::pair<std::string, std::string>{"LEDGER_CYCLE_NOT_FOUND", "场内基金活动周期不存在：510300"}));

    // An open exchange cycle whose holding row is gone.
    context().upsert(cycle(60));
    context().remove(holding());
    context().save();
    const auto before = rows();
    EXPECT_EQ(failure([&] { listed().recordBuy(uuid(1), kListedCode, kFriday, 1.0, 10, std::nullopt); }),
              (std::pair<std::string, std::string>{"LEDGER_INVALID_INPUT", "场内基金投影不存在：510300"}));
    EXPECT_EQ(rows(), before);
}

TEST_F(ListedFundLedgerTest, OpenDraftsOfTheCycleBlockButCancelledAndDeletedOnesDoNot)
{
    const auto draftOf = [&](std::int64_t n, const std::string& status, std::optional<std::int64_t> deletedAt) {
        auto d = draftRow("BUY", kFriday, 100, uuid(1), kListedCode);
        d.id = uuid(n);
        d.positionCycleId = uuid(60);
        d.statusRaw = status;
        d.deletedAt = deletedAt;
        context().upsert(d);
        context().save();
        return d;
    };
    draftOf(70, "CANCELLED", std::nullopt);
    auto deletedDraft = draftOf(71, "PENDING_NAV", 5);
    listed().recordBuy(uuid(1), kListedCode, kFriday, 1.0, 10, std::nullopt);

    for (const char* status : {"PENDING_NAV", "READY_TO_CONFIRM"}) {
        draftOf(72, status, std::nullopt);
        EXPECT_EQ(failure([&] { listed().recordSell(uuid(1), kListedCode, kFriday, 1.0, 10, std::nullopt); }),
                  (std::pair<std::string, std::string>{"LEDGER_INVALID_INPUT", "存在待确认记录，不能录入场内成交"}))
            << status;
    }
    EXPECT_EQ(facts().size(), 1u);
}

TEST_F(ListedFundLedgerTest, ACommitRefusedByTheLedgerChecksRollsEverythingBackAndRequestsNoRebuild)
{
    // The price passes the form's check but rounds to 0, which the commit's checks refuse.
    const auto before = rows();
    try {
        listed().recordBuy(uuid(1), kListedCode, kFriday, 0.00001, 10, std::nullopt);
        ADD_FAILURE() << "the commit took a zero price";
    } catch (const LedgerStoreError& e) {
        EXPECT_EQ(e.kind(), LedgerStoreError::Kind::validation);
    }
    EXPECT_FALSE(context().hasChanges());
    reopen();
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(enqueued.empty());
}

TEST_F(ListedFundLedgerTest, WithoutARebuildHookACommandEndsWithItsCommit)
{
    listed(nullptr).recordSell(uuid(1), kListedCode, kFriday, 2.0, 1000, std::nullopt);
    EXPECT_EQ(storedCycle().closeReasonRaw, "CLEARED");
    EXPECT_EQ(facts().size(), 1u);
    EXPECT_TRUE(enqueued.empty());
}

} // namespace
} // namespace larkspur::services
