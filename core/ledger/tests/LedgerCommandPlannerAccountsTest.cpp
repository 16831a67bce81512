#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using P = LedgerCommandPlanner;

namespace {

constexpr const char* kHasHistory = "已有交易或待确认记录，所属账户不可修改";
constexpr const char* kTargetHolds = "目标账户已存在同基金持仓";

FundPositionCycle inWallet(FundPositionCycle c, std::string wallet)
{
    c.walletId = std::move(wallet);
    return c;
}

} // namespace

TEST(LedgerAccountMove, DenialTable)
{
    const auto existing = cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 100.0);
    const auto firstBuy = cycleOf("c1");
    const auto liveBuy = buyOf("t1", "c1", kJan1, 10.0, 10.0, 1.0);
    const auto pending = draftOf("d1", LedgerTransactionType::SELL, "c1");
    struct Case {
        const char* name;
        FundPositionCycle cycle;
        std::string target;
        std::vector<FundPositionCycle> cycles;
        std::vector<FundTransaction> transactions;
        std::vector<FundTransactionDraft> drafts;
        const char* message; // nullptr: allowed
    } cases[] = {
        {"same wallet, whatever the history", firstBuy, kWallet, {}, {liveBuy}, {pending}, nullptr},
        {"baseline only", existing, "w2", {}, {}, {}, nullptr},
        {"deleted transaction, cancelled draft",
         existing,
         "w2",
         {},
         {deleted(liveBuy)},
         {cancelledDraft(pending), deleted(draftOf("d2", LedgerTransactionType::BUY, "c1"))},
         nullptr},
        {"live transaction", existing, "w2", {}, {liveBuy}, {}, kHasHistory},
        {"pending draft", existing, "w2", {}, {}, {pending}, kHasHistory},
        {"ready draft",
         existing,
         "w2",
         {},
         {},
         {[&] {
             auto d = pending;
             d.status = LedgerDraftStatus::READY_TO_CONFIRM;
             return d;
         }()},
         kHasHistory},
        {"opened by first buy, nothing live", firstBuy, "w2", {}, {deleted(liveBuy)}, {}, kHasHistory},
        {"target holds the fund", existing, "w2", {existing, inWallet(cycleOf("c2"), "w2")}, {}, {}, kTargetHolds},
        {"target held the fund once",
         existing,
         "w2",
         {inWallet(closed(cycleOf("c2")), "w2"), inWallet(deleted(cycleOf("c3")), "w2")},
         {},
         {},
         nullptr},
        {"target holds another fund",
         existing,
         "w2",
         {[] {
             auto c = inWallet(cycleOf("c2"), "w2");
             c.fundCode = "000002";
             return c;
         }()},
         {},
         {},
         nullptr},
        {"history of another cycle",
         existing,
         "w2",
         {},
         {buyOf("t9", "c9", kJan1, 1.0, 1.0, 1.0)},
         {draftOf("d9", LedgerTransactionType::BUY, "c9")},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto denial = P::accountMoveDenial(c.cycle, c.target, c.cycles, c.transactions, c.drafts);
        const auto thrown =
            refusalOf([&] { (void)P::moveCycle(c.cycle, c.target, c.cycles, c.transactions, c.drafts); });
        if (!c.message) {
            EXPECT_FALSE(denial);
            EXPECT_FALSE(thrown);
            continue;
        }
        ASSERT_TRUE(denial);
        EXPECT_EQ(denial->code(), LedgerError::kAccountMoveDenied);
        EXPECT_EQ(denial->message(), c.message);
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->message(), c.message);
    }
}

TEST(LedgerAccountMove, MoveChangesOnlyTheWallet)
{
    auto cycle = cycleOf("c1", LedgerOpeningType::MIGRATED, 5.0);
    cycle.syncRevision = 3;
    auto expected = cycle;
    expected.walletId = "w2";
    EXPECT_EQ(P::moveCycle(cycle, "w2", {cycle}, {}, {}), expected);
    EXPECT_EQ(P::moveCycle(cycle, kWallet, {cycle}, {}, {}), cycle);
}

TEST(LedgerWalletDeletion, DenialTable)
{
    constexpr const char* kActive = "存在活动持仓或待确认交易，禁止删除账户";
    constexpr const char* kArchiveOnly = "存在历史周期，账户只能归档（余额须为 0）";
    const auto pending = draftOf("d1", LedgerTransactionType::BUY);
    struct Case {
        const char* name;
        std::vector<FundPositionCycle> cycles;
        std::vector<FundTransactionDraft> drafts;
        const char* message;
    } cases[] = {
        {"empty account", {}, {}, nullptr},
        {"only cancelled or deleted drafts",
         {},
         {cancelledDraft(pending), deleted(draftOf("d2", LedgerTransactionType::BUY))},
         nullptr},
        {"other account's records",
         {inWallet(cycleOf("c1"), "w2")},
         {[&] {
             auto d = pending;
             d.walletId = "w2";
             return d;
         }()},
         nullptr},
        {"pending draft", {}, {pending}, kActive},
        {"open cycle", {cycleOf("c1")}, {}, kActive},
        {"open cycle beside a closed one", {closed(cycleOf("c0")), cycleOf("c1")}, {}, kActive},
        {"closed cycle", {closed(cycleOf("c1"))}, {}, kArchiveOnly},
        {"deleted cycle", {deleted(cycleOf("c1"))}, {}, kArchiveOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto denial = P::walletDeletionDenial(kWallet, c.cycles, c.drafts);
        if (!c.message) {
            EXPECT_FALSE(denial);
            continue;
        }
        ASSERT_TRUE(denial);
        EXPECT_EQ(denial->code(), LedgerError::kAccountDeleteDenied);
        EXPECT_EQ(denial->message(), c.message);
    }
}

TEST(LedgerHoldingDeletion, GuardTable)
{
    constexpr const char* kShares = "当前基金仍有持仓份额，请记录减仓并确认";
    constexpr const char* kPending = "该基金存在待确认记录，请先在确认中心处理";
    constexpr const char* kHistory = "基金已存在账本记录，不能直接删除，请记录减仓并确认";
    const auto migratedEmpty = cycleOf("c1", LedgerOpeningType::MIGRATED, 0.0);
    const auto otherHolding = [] {
        auto c = cycleOf("c9", LedgerOpeningType::EXISTING_HOLDING, 10.0);
        c.fundId = "f9";
        return c;
    }();
    struct Case {
        const char* name;
        double shares;
        std::vector<FundPositionCycle> cycles;
        std::vector<FundTransaction> transactions;
        std::vector<FundTransactionDraft> drafts;
        const char* message;
    } cases[] = {
        {"nothing at all", 0.0, {}, {}, {}, nullptr},
        {"shares within tolerance", 0.0000000005, {}, {}, {}, nullptr},
        {"shares above tolerance", 0.000000002, {}, {}, {}, kShares},
        {"shares unknown", std::nan(""), {}, {}, {}, kShares},
        {"pending draft, no cycle", 0.0, {}, {}, {draftOf("d1", LedgerTransactionType::BUY)}, kPending},
        {"cancelled draft, no cycle",
         0.0,
         {},
         {},
         {cancelledDraft(draftOf("d1", LedgerTransactionType::BUY))},
         nullptr},
        {"cycles of another holding only", 0.0, {otherHolding}, {}, {}, nullptr},
        {"empty migrated cycle", 0.0, {migratedEmpty}, {}, {}, nullptr},
        {"empty migrated cycle, deleted transaction",
         0.0,
         {migratedEmpty},
         {deleted(buyOf("t1", "c1", kJan1, 1.0, 1.0, 1.0))},
         {},
         nullptr},
        {"empty migrated cycle, live transaction",
         0.0,
         {migratedEmpty},
         {buyOf("t1", "c1", kJan1, 1.0, 1.0, 1.0)},
         {},
         kHistory},
        {"empty migrated cycle, pending draft of the fund",
         0.0,
         {migratedEmpty},
         {},
         {draftOf("d1", LedgerTransactionType::BUY)},
         kHistory},
        {"empty migrated cycle, pending draft on the cycle elsewhere",
         0.0,
         {migratedEmpty},
         {},
         {[] {
             auto d = draftOf("d1", LedgerTransactionType::BUY, "c1");
             d.walletId = "w2";
             return d;
         }()},
         kHistory},
        {"migrated cycle with shares", 0.0, {cycleOf("c1", LedgerOpeningType::MIGRATED, 10.0)}, {}, {}, kHistory},
        {"existing holding", 0.0, {cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 0.0)}, {}, {}, kHistory},
        {"deleted calibrated cycle",
         0.0,
         {deleted(cycleOf("c1", LedgerOpeningType::CALIBRATED, 0.0))},
         {},
         {},
         kHistory},
        {"closed first-buy cycle", 0.0, {closed(cycleOf("c1"))}, {}, {}, kHistory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = refusalOf([&] {
            P::validateEmptyHoldingDeletion("f1", kWallet, kFund, c.shares, c.cycles, c.transactions, c.drafts);
        });
        if (!c.message) {
            EXPECT_FALSE(refusal) << refusal->message();
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->code(), LedgerError::kDeleteDenied);
        EXPECT_EQ(refusal->message(), c.message);
    }
}
