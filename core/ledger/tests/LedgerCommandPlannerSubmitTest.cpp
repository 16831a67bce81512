#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using P = LedgerCommandPlanner;

namespace {

constexpr const char* kFuture = "future";

// An open first-buy cycle c1 holding 100 shares.
struct Account {
    std::vector<FundPositionCycle> cycles{cycleOf("c1")};
    std::vector<FundTransaction> transactions{buyOf("t1", "c1", kJan1 - 10, 100.0, 100.0, 1.0)};
    std::vector<FundTransactionDraft> drafts{};
};

FundTransactionDraft sale(std::string id, double shares, std::optional<std::string> cycle = "c1")
{
    auto d = draftOf(std::move(id), LedgerTransactionType::SELL, std::move(cycle));
    d.shares = shares;
    d.reservedShares = shares;
    return d;
}

FundTransactionDraft attachedTo(FundTransactionDraft d, std::string cycleId)
{
    d.positionCycleId = std::move(cycleId);
    return d;
}

} // namespace

TEST(LedgerDraftSubmission, AttachesToTheOpenCycle)
{
    const Account a;
    const auto buy = draftOf("d1", LedgerTransactionType::BUY);
    EXPECT_EQ(P::submitDraft(buy, a.cycles, a.transactions, a.drafts, kFuture),
              (LedgerDraftSubmissionPlan{attachedTo(buy, "c1"), false}));

    // A draft naming a deleted or unknown cycle is attached to the live cycle of its fund, so
    // that it can be confirmed there.
    auto withDeleted = a;
    withDeleted.cycles.insert(withDeleted.cycles.begin(), deleted(closed(cycleOf("c0"))));
    for (const char* named : {"c0", "nowhere"}) {
        SCOPED_TRACE(named);
        const auto sell = sale("d2", 10.0, named);
        EXPECT_EQ(P::submitDraft(sell, withDeleted.cycles, withDeleted.transactions, {}, kFuture).draft,
                  attachedTo(sell, "c1"));
    }

    const auto dividend = draftOf("d3", LedgerTransactionType::CASH_DIVIDEND);
    EXPECT_EQ(P::submitDraft(dividend, {}, {}, {}, kFuture).draft, dividend);
}

TEST(LedgerDraftSubmission, RepeatedOperationReturnsTheStoredDraft)
{
    Account a;
    const auto stored = cancelledDraft(attachedTo(draftOf("d1", LedgerTransactionType::BUY), "c1"));
    a.drafts = {stored};
    auto repeat = draftOf("d9", LedgerTransactionType::BUY);
    repeat.operationId = stored.operationId;
    repeat.grossAmount = 5.0;
    EXPECT_EQ(P::submitDraft(repeat, a.cycles, a.transactions, a.drafts, kFuture),
              (LedgerDraftSubmissionPlan{stored, true}));

    repeat.reservedShares = 1.0;
    EXPECT_REFUSED(P::submitDraft(repeat, a.cycles, a.transactions, a.drafts, kFuture), LedgerError::kInvalidInput,
                   "BUY draft reservedShares must be 0");
}

TEST(LedgerDraftSubmission, FirstBuyCycleId)
{
    const auto buy = draftOf("d2", LedgerTransactionType::BUY);
    const auto earlierFirstBuy = attachedTo(draftOf("d1", LedgerTransactionType::BUY), "x1");
    const auto clearedX = closed(cycleOf("x"));
    struct Case {
        const char* name;
        FundTransactionDraft draft;
        std::vector<FundPositionCycle> cycles;
        std::vector<FundTransactionDraft> drafts;
        std::string expected;
    } cases[] = {
        {"fresh future cycle", buy, {}, {}, kFuture},
        {"shares the earlier first buy's cycle", buy, {}, {earlierFirstBuy}, "x1"},
        {"own id before the future id", attachedTo(buy, "own"), {}, {}, "own"},
        {"cancelled and deleted earlier buys do not count",
         buy,
         {},
         {cancelledDraft(earlierFirstBuy), deleted(attachedTo(draftOf("d0", LedgerTransactionType::BUY), "x0"))},
         kFuture},
        // Ids of stored cycles are never reused: the buy would overwrite that cycle.
        {"earlier buy points at a cleared cycle", buy, {clearedX}, {attachedTo(earlierFirstBuy, "x")}, kFuture},
        {"own id of a deleted cycle", attachedTo(buy, "x"), {deleted(cycleOf("x"))}, {}, kFuture},
        {"next earlier buy with a fresh id",
         buy,
         {clearedX},
         {attachedTo(earlierFirstBuy, "x"), attachedTo(draftOf("d0", LedgerTransactionType::BUY), "x2")},
         "x2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = P::submitDraft(c.draft, c.cycles, {}, c.drafts, kFuture);
        EXPECT_EQ(plan.draft.positionCycleId, c.expected);
        EXPECT_FALSE(plan.reusedExistingOperation);
    }
}

TEST(LedgerDraftSubmission, Refusals)
{
    Account a;
    const auto buy = draftOf("d2", LedgerTransactionType::BUY);
    auto otherFund = cycleOf("c2");
    otherFund.fundCode = "000002";
    auto blankWallet = buy;
    blankWallet.walletId = " ";
    struct Case {
        const char* name;
        FundTransactionDraft draft;
        std::vector<FundPositionCycle> cycles;
        std::vector<FundTransactionDraft> drafts;
        std::string future;
        std::string_view code;
        std::string message;
    } cases[] = {
        {"invalid draft",
         blankWallet,
         {},
         {},
         kFuture,
         LedgerError::kInvalidInput,
         "draft walletId/fundCode must not be blank"},
        {"names a closed cycle",
         attachedTo(buy, "c0"),
         {closed(cycleOf("c0")), cycleOf("c1")},
         {},
         kFuture,
         LedgerError::kCycleClosed,
         "周期已关闭：c0"},
        {"names another fund's cycle",
         attachedTo(buy, "c2"),
         {otherFund},
         {},
         kFuture,
         LedgerError::kCrossCycle,
         "持仓周期不属于该账户和基金：c2"},
        {"blank future cycle id", buy, {}, {}, "  ", LedgerError::kInvalidInput, "首次建仓周期 ID 不能为空"},
        {"future id of a stored cycle",
         buy,
         {closed(cycleOf("c0"))},
         {},
         "c0",
         LedgerError::kInvalidInput,
         "首次建仓周期 ID 已被已有周期使用：c0"},
        {"sale without an open cycle",
         sale("d3", 1.0, std::nullopt),
         {closed(cycleOf("c0"))},
         {},
         kFuture,
         LedgerError::kCycleNotFound,
         "卖出记录缺少活动持仓周期"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_REFUSED(P::submitDraft(c.draft, c.cycles, {}, c.drafts, c.future), c.code, c.message);
    }
}

TEST(LedgerDraftSubmission, SaleReservation)
{
    Account a;
    a.drafts = {sale("s1", 60.0), cancelledDraft(sale("s2", 50.0)), deleted(sale("s3", 50.0)), sale("s4", 50.0, "c9")};
    EXPECT_NO_THROW(P::submitDraft(sale("s5", 40.0), a.cycles, a.transactions, a.drafts, kFuture));
    // Within the share tolerance of the sellable shares.
    EXPECT_NO_THROW(P::submitDraft(sale("s5", 40.0000000005), a.cycles, a.transactions, a.drafts, kFuture));
    EXPECT_REFUSED(P::submitDraft(sale("s5", 40.0001), a.cycles, a.transactions, a.drafts, kFuture),
                   LedgerError::kOversold, "可卖份额不足：已有预留 60.0 + 本次 40.0001 > 可卖 100.0");

    // Sellable shares come from the replay of the cycle's live transactions only.
    a.transactions.push_back(deleted(buyOf("t2", "c1", kJan1 - 5, 50.0, 50.0, 1.0)));
    a.transactions.push_back(buyOf("t3", "c9", kJan1 - 5, 50.0, 50.0, 1.0));
    a.transactions.push_back(sellOf("t4", "c1", kJan1 - 3, 30.0, 1.0));
    EXPECT_REFUSED(P::submitDraft(sale("s5", 10.0001), a.cycles, a.transactions, a.drafts, kFuture),
                   LedgerError::kOversold, "可卖份额不足：已有预留 60.0 + 本次 10.0001 > 可卖 70.0");

    // A stored oversold history refuses the sale with the replay's message.
    a.transactions.push_back(sellOf("t5", "c1", kJan1 - 2, 100.0, 1.0));
    EXPECT_REFUSED(P::submitDraft(sale("s5", 1.0), a.cycles, a.transactions, {}, kFuture), LedgerError::kOversold,
                   "sell shares=100.0 exceeds available=70.0 (cycle=c1)");
}
