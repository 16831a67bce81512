#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerConfirmationFactory.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using P = LedgerCommandPlanner;
using F = LedgerConfirmationFactory;

namespace {

constexpr std::int64_t kNow = kJan1Ms + 50 * kHourMs;

FundTransactionDraft readyBuy(std::optional<std::string> cycle = "c1")
{
    auto d = draftOf("d1", LedgerTransactionType::BUY, std::move(cycle));
    d.status = LedgerDraftStatus::READY_TO_CONFIRM;
    d.confirmationDate = kJan1 + 1;
    d.referenceOfficialNav = 1.25;
    d.feeRate = 0.15;
    d.feeSource = FeeSource::NONE;
    return d;
}

FundTransactionDraft readySell(double shares, std::optional<std::string> cycle = "c1")
{
    auto d = draftOf("d2", LedgerTransactionType::SELL, std::move(cycle));
    d.status = LedgerDraftStatus::READY_TO_CONFIRM;
    d.shares = shares;
    d.reservedShares = shares;
    d.confirmationDate = kJan1 + 2;
    d.referenceOfficialNav = 1.2;
    return d;
}

LedgerConfirmValues values(std::optional<double> nav, std::optional<double> shares, std::optional<double> fee)
{
    LedgerConfirmValues v;
    v.confirmedNav = nav;
    v.shares = shares;
    v.fee = fee;
    return v;
}

LedgerSystemEstimate purchaseEstimate(double fee, double feeRate)
{
    return {.shares = 798.8, .fee = fee, .feeRate = feeRate, .canReliablyEstimateFee = true};
}

} // namespace

TEST(LedgerConfirmationFactory, MergesTheDraftWithTheConfirmedFigures)
{
    auto draft = readyBuy();
    draft.settlementAccountId = "bank";
    draft.before1500 = true;
    draft.memo = "定投";
    auto v = values(1.25, 798.8, 1.5);
    v.grossAmount = 1000.0;
    v.systemEstimate = purchaseEstimate(1.5, 0.15);
    v.actualOrderDate = kJan1 + 9; // travels for the caller only

    FundTransaction expected{.id = "t1",
                             .operationId = "op-d1",
                             .walletId = kWallet,
                             .fundCode = kFund,
                             .positionCycleId = "c1",
                             .type = LedgerTransactionType::BUY};
    expected.sourceDraftId = "d1";
    expected.settlementAccountId = "bank";
    expected.orderDate = kJan1;
    expected.before1500 = true;
    expected.navDate = kJan1;
    expected.confirmationDate = kJan1 + 1;
    expected.confirmedNav = 1.25;
    expected.referenceOfficialNav = 1.25;
    expected.shares = 798.8;
    expected.grossAmount = 1000.0;
    expected.fee = 1.5;
    expected.feeRate = 0.15;
    expected.navSource = NavSource::OFFICIAL_NAV;
    expected.sharesSource = SharesSource::USER_CONFIRMED;
    expected.feeSource = FeeSource::SYSTEM_ACCEPTED;
    expected.memo = "定投";
    expected.createdAt = kNow;
    expected.updatedAt = kNow;
    EXPECT_EQ(F::build(draft, v, "t1", kNow), expected);
}

TEST(LedgerConfirmationFactory, SourcesOfTheFigures)
{
    const auto buy = readyBuy();
    auto ownNav = buy;
    ownNav.confirmedNav = 1.25;
    auto ownFee = buy;
    ownFee.fee = 1.5;
    ownFee.feeSource = FeeSource::USER_CONFIRMED;
    auto withEstimate = [](LedgerConfirmValues v) {
        v.systemEstimate = purchaseEstimate(1.5, 0.15);
        return v;
    };
    struct Case {
        const char* name;
        FundTransactionDraft draft;
        LedgerConfirmValues values;
        NavSource nav;
        FeeSource fee;
        std::optional<double> feeRate;
    } cases[] = {
        {"NAV within 0.000001 of the reference", buy, values(1.2500005, 1.0, std::nullopt), NavSource::OFFICIAL_NAV,
         FeeSource::NONE, 0.15},
        {"NAV 0.00001 off", buy, values(1.25001, 1.0, std::nullopt), NavSource::USER_CONFIRMED, FeeSource::NONE, 0.15},
        {"draft carried its own NAV", ownNav, values(std::nullopt, 1.0, std::nullopt), NavSource::USER_CONFIRMED,
         FeeSource::NONE, 0.15},
        {"no NAV anywhere", buy, values(std::nullopt, 1.0, std::nullopt), NavSource::NONE, FeeSource::NONE, 0.15},
        {"fee equals the estimate", buy, withEstimate(values(1.3, 1.0, 1.5)), NavSource::USER_CONFIRMED,
         FeeSource::SYSTEM_ACCEPTED, 0.15},
        {"fee differs from the estimate", buy, withEstimate(values(1.3, 1.0, 1.6)), NavSource::USER_CONFIRMED,
         FeeSource::USER_CONFIRMED, 0.15},
        {"fee without an estimate", buy, values(1.3, 1.0, 1.5), NavSource::USER_CONFIRMED, FeeSource::USER_CONFIRMED,
         0.15},
        {"draft carried its own fee", ownFee, withEstimate(values(1.3, 1.0, std::nullopt)), NavSource::USER_CONFIRMED,
         FeeSource::USER_CONFIRMED, 0.15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = F::build(c.draft, c.values, "t1", kNow);
        EXPECT_EQ(t.navSource, c.nav);
        EXPECT_EQ(t.feeSource, c.fee);
        EXPECT_EQ(t.feeRate, c.feeRate);
        EXPECT_EQ(t.sharesSource, SharesSource::USER_CONFIRMED);
    }
    // The estimate's rate comes with its accepted fee.
    auto v = withEstimate(values(1.3, 1.0, 1.5));
    v.systemEstimate->feeRate = 0.12;
    EXPECT_EQ(F::build(buy, v, "t1", kNow).feeRate, 0.12);
}

TEST(LedgerConfirmationFactory, SaleNetProceeds)
{
    const auto sell = readySell(10.0);
    struct Case {
        const char* name;
        std::optional<double> fee;
        std::optional<double> net;
        std::optional<LedgerSystemEstimate> estimate;
        std::optional<double> expectedNet;
        NetProceedsSource source;
    } cases[] = {
        {"derived from gross and fee", 5.0, std::nullopt, std::nullopt, 995.0, NetProceedsSource::SYSTEM_CALCULATED},
        {"derived without fee", std::nullopt, std::nullopt, std::nullopt, 1000.0, NetProceedsSource::SYSTEM_CALCULATED},
        {"user's net", 5.0, 994.0, std::nullopt, 994.0, NetProceedsSource::USER_CONFIRMED},
        {"user's net equals the estimate", 5.0, 995.0,
         LedgerSystemEstimate{.fee = 5.0, .grossRedemptionAmount = 1000.0, .netProceeds = 995.0}, 995.0,
         NetProceedsSource::SYSTEM_CALCULATED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LedgerConfirmValues v = values(1.0, 10.0, c.fee);
        v.grossRedemptionAmount = 1000.0;
        v.netProceeds = c.net;
        v.systemEstimate = c.estimate;
        const auto t = F::build(sell, v, "t2", kNow);
        EXPECT_EQ(t.netProceeds, c.expectedNet);
        EXPECT_EQ(t.netProceedsSource, c.source);
    }
}

TEST(LedgerConfirmationFactory, Refusals)
{
    EXPECT_REFUSED(F::build(readyBuy(std::nullopt), {}, "t1", kNow), LedgerError::kInvalidInput,
                   "待确认记录缺少持仓周期");
    EXPECT_REFUSED(F::build(readyBuy(), {}, "  ", kNow), LedgerError::kInvalidInput, "正式交易 ID 不能为空");
    EXPECT_REFUSED(F::build(readyBuy(), {}, "\u3000", kNow), LedgerError::kInvalidInput, "正式交易 ID 不能为空");
}

namespace {

// c1 opened by a first buy of 100 shares for 100.00 on kJan1 - 10.
struct Book {
    std::vector<FundPositionCycle> cycles{[] {
        auto c = cycleOf("c1");
        c.openingDate = kJan1 - 10;
        return c;
    }()};
    std::vector<FundTransaction> transactions{buyOf("t0", "c1", kJan1 - 10, 100.0, 100.0, 1.0)};

    LedgerConfirmationPlan confirm(const FundTransactionDraft& draft, const LedgerConfirmValues& v,
                                   const std::string& fundId = "f1") const
    {
        const auto t = F::build(draft, v, "t-" + draft.id, kNow);
        return P::confirmDraft(draft, t, cycles, transactions, fundId, kNow, HoldingPricingVenue::OTC);
    }
};

LedgerConfirmValues buyValues()
{
    auto v = values(1.25, 80.0, 0.0);
    v.grossAmount = 100.0;
    return v;
}

} // namespace

TEST(LedgerConfirmation, FirstBuyOpensTheCycle)
{
    const Book empty{.cycles = {}, .transactions = {}};
    const auto draft = readyBuy("new");
    const auto plan = empty.confirm(draft, buyValues());

    FundPositionCycle opened{.id = "new", .walletId = kWallet, .fundCode = kFund};
    opened.fundId = "f1";
    opened.openingDate = kJan1;
    opened.openedAt = kNow;
    opened.pricingVenue = HoldingPricingVenue::OTC;
    EXPECT_EQ(plan.cycle, opened);
    EXPECT_TRUE(plan.isFirstBuy);
    EXPECT_FALSE(plan.closesCycle);
    EXPECT_EQ(plan.transaction, F::build(draft, buyValues(), "t-d1", kNow));
    EXPECT_EQ(plan.projection.cycle, opened);
    EXPECT_EQ(plan.projection.currentShares, 80.0);
    EXPECT_EQ(plan.projection.currentCostAmount, 100.0);
    EXPECT_TRUE(plan.projection.hasEvents);

    auto handled = draft;
    handled.replayStatus = LedgerReplayStatus::PENDING;
    handled.updatedAt = kNow;
    handled.deletedAt = kNow;
    EXPECT_EQ(plan.draft, handled);
}

TEST(LedgerConfirmation, SaleIsEnrichedAndClosesTheCycleWhenItEmptiesIt)
{
    const Book book;
    auto v = values(1.2, 100.0, 0.5);
    const auto plan = book.confirm(readySell(100.0), v);
    EXPECT_FALSE(plan.isFirstBuy);
    EXPECT_TRUE(plan.closesCycle);
    auto closedCycle = book.cycles[0];
    closedCycle.closedAt = kNow;
    closedCycle.closeReason = LedgerCloseReason::CLEARED;
    EXPECT_EQ(plan.cycle, closedCycle);
    EXPECT_FALSE(plan.projection.closed);
    EXPECT_EQ(plan.projection.currentShares, 0.0);
    EXPECT_EQ(plan.projection.realizedSellProfit, 19.5);

    const auto& sale = plan.transaction;
    EXPECT_EQ(sale.grossRedemptionAmount, 120.0);
    EXPECT_EQ(sale.netProceeds, 119.5);
    EXPECT_EQ(sale.netProceedsSource, NetProceedsSource::SYSTEM_CALCULATED);
    EXPECT_EQ(sale.realizedProfit, 19.5);
    ASSERT_EQ(sale.fifoAllocations.size(), 1u);
    EXPECT_EQ(sale.fifoAllocations[0].sourceId, "t0");
    EXPECT_EQ(sale.fifoAllocations[0].shares, 100.0);
    EXPECT_EQ(sale.fifoAllocations[0].holdingDays, 12);
    EXPECT_EQ(sale.fifoAllocations[0].fee, 0.5);

    const auto partial = book.confirm(readySell(99.9999), values(1.2, 99.9999, 0.5));
    EXPECT_FALSE(partial.closesCycle);
    EXPECT_EQ(partial.cycle, book.cycles[0]);
    EXPECT_EQ(partial.projection.currentShares, 0.0001);

    const auto buy = book.confirm(readyBuy(), buyValues());
    EXPECT_EQ(buy.cycle, book.cycles[0]);
    EXPECT_FALSE(buy.isFirstBuy);
    EXPECT_EQ(buy.projection.currentShares, 180.0);
}

TEST(LedgerConfirmation, Refusals)
{
    Book book;
    book.cycles.push_back(closed(cycleOf("cleared")));
    book.cycles.push_back(deleted(cycleOf("gone")));
    auto sameOperation = buyOf("t9", "c1", kJan1 - 5, 1.0, 1.0, 1.0);
    sameOperation.operationId = "op-d1";
    auto early = readyBuy();
    early.orderDate = kJan1 - 11;
    early.navDate = kJan1 - 11;
    auto unconfirmed = readyBuy();
    unconfirmed.confirmationDate.reset();

    struct Case {
        const char* name;
        FundTransactionDraft draft;
        LedgerConfirmValues values;
        std::vector<FundTransaction> extra;
        std::string fundId;
        std::string_view code;
        std::string message;
    } cases[] = {
        {"cancelled draft",
         cancelledDraft(readyBuy()),
         buyValues(),
         {},
         "f1",
         LedgerError::kInvalidInput,
         "待确认记录已处理：d1"},
        {"already confirmed draft",
         deleted(readyBuy()),
         buyValues(),
         {},
         "f1",
         LedgerError::kInvalidInput,
         "待确认记录已处理：d1"},
        {"operation recorded",
         readyBuy(),
         buyValues(),
         {sameOperation},
         "f1",
         LedgerError::kDuplicateOperation,
         "operationId=op-d1 already recorded"},
        {"sale without open cycle",
         readySell(1.0, "cleared"),
         values(1.0, 1.0, 0.0),
         {},
         "f1",
         LedgerError::kCycleNotFound,
         "周期不存在：cleared"},
        {"first buy beside the open cycle",
         readyBuy("new"),
         buyValues(),
         {},
         "f1",
         LedgerError::kActiveCycleConflict,
         "该账户已存在同基金活动周期：000001"},
        {"invalid transaction",
         unconfirmed,
         buyValues(),
         {},
         "f1",
         LedgerError::kInvalidInput,
         "confirmationDate is required"},
        {"before the cycle's opening date",
         early,
         buyValues(),
         {},
         "f1",
         LedgerError::kInvalidInput,
         "transaction businessDay(19712) before cycle openingDate(19713)"},
        {"oversold sale",
         readySell(100.0001),
         values(1.0, 100.0001, 0.0),
         {},
         "f1",
         LedgerError::kOversold,
         "sellShares=100.0001 exceeds available=100.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = book;
        b.transactions.insert(b.transactions.end(), c.extra.begin(), c.extra.end());
        EXPECT_REFUSED(b.confirm(c.draft, c.values, c.fundId), c.code, c.message);
    }

    // A recorded operation that was since deleted does not count.
    auto b = book;
    b.transactions.push_back(deleted(sameOperation));
    EXPECT_NO_THROW(b.confirm(readyBuy(), buyValues()));

    // The transaction must have been built from this draft.
    const auto draft = readyBuy();
    auto other = F::build(draft, buyValues(), "t-d1", kNow);
    other.sourceDraftId = "d2";
    EXPECT_REFUSED(P::confirmDraft(draft, other, book.cycles, book.transactions, "f1", kNow, HoldingPricingVenue::OTC),
                   LedgerError::kInvalidInput, "sourceDraftId d2 does not match draft d1");
    other.sourceDraftId.reset();
    EXPECT_REFUSED(P::confirmDraft(draft, other, book.cycles, book.transactions, "f1", kNow, HoldingPricingVenue::OTC),
                   LedgerError::kInvalidInput, "sourceDraftId null does not match draft d1");
}

TEST(LedgerConfirmation, FirstBuyNeverReusesAStoredCycleId)
{
    // With no open cycle of the fund, a buy still pointing at a cycle that was cleared (or
    // deleted) since it was attached must not open a new cycle over the stored one.
    const Book book{.cycles = {closed(cycleOf("cleared")), deleted(cycleOf("gone"))}, .transactions = {}};
    EXPECT_REFUSED(book.confirm(readyBuy("cleared"), buyValues()), LedgerError::kCycleClosed, "周期已关闭：cleared");
    EXPECT_REFUSED(book.confirm(readyBuy("gone"), buyValues()), LedgerError::kCycleNotFound, "周期不存在：gone");
    EXPECT_REFUSED(book.confirm(readyBuy("new"), buyValues(), " "), LedgerError::kInvalidInput,
                   "首次建仓 Fund ID 不能为空");
    EXPECT_TRUE(book.confirm(readyBuy("new"), buyValues()).isFirstBuy);
}
