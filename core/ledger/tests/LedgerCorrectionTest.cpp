#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/LedgerSellFactsEnricher.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using P = LedgerCommandPlanner;

namespace {

constexpr std::int64_t kNow = kJan1Ms + 900 * kHourMs;
constexpr std::int64_t kBuyDay = kJan1;       // confirmed kJan1 + 1
constexpr std::int64_t kSell1Day = kJan1 + 4; // confirmed kJan1 + 5
constexpr std::int64_t kSell2Day = kJan1 + 40;

// c1 opened by buying 1000 shares for 1000.00, then selling 400 and 300 at 1.2 (fee 0.5 each),
// the sells stored as the confirmation enriched them.
struct Book {
    FundPositionCycle cycle = [] {
        auto c = cycleOf("c1");
        c.openingDate = kBuyDay;
        return c;
    }();
    std::vector<FundPositionCycle> cycles{cycle};
    std::vector<FundTransaction> transactions;
    std::vector<FundTransactionDraft> drafts;

    Book()
    {
        auto buy = buyOf("t1", "c1", kBuyDay, 1000.0, 1000.0, 1.0);
        buy.referenceOfficialNav = 1.0;
        transactions.push_back(buy);
        for (auto [id, day, shares] : {std::tuple{"t2", kSell1Day, 400.0}, std::tuple{"t3", kSell2Day, 300.0}}) {
            auto sell = sellOf(id, "c1", day, shares, 1.2, 0.5);
            sell.feeRate = 0.5;
            transactions.push_back(LedgerSellFactsEnricher::enrich(sell, cycle, transactions));
        }
        for (const auto& t : transactions) {
            auto d = deleted(draftOf(*t.sourceDraftId, t.type, "c1"));
            d.navDate = t.navDate;
            drafts.push_back(d);
        }
    }

    const FundTransaction& tx(const std::string& id) const
    {
        return *std::ranges::find_if(transactions, [&](const FundTransaction& t) { return t.id == id; });
    }

    FundTransaction replacementOf(const std::string& id, const std::string& newId = "r1") const
    {
        auto r = tx(id);
        r.id = newId;
        r.operationId = "op-" + newId;
        r.supersedesTransactionId = id;
        r.createdAt = kNow - 1;
        return r;
    }

    LedgerCorrectionPlan correct(const std::string& oldId, const FundTransaction& replacement) const
    {
        return P::planReplacement(oldId, replacement, cycles, transactions, drafts, kNow);
    }
};

} // namespace

TEST(LedgerCorrection, BuyCorrectionRecomputesTheLaterSells)
{
    const Book book;
    auto r = book.replacementOf("t1");
    r.shares = 800.0;
    const auto plan = book.correct("t1", r);

    auto deletedOriginal = book.tx("t1");
    deletedOriginal.updatedAt = kNow;
    deletedOriginal.deletedAt = kNow;
    EXPECT_EQ(plan.deletedOriginal, deletedOriginal);

    auto replacement = r;
    replacement.createdAt = book.tx("t1").createdAt;
    replacement.updatedAt = kNow;
    EXPECT_EQ(plan.replacement, replacement);

    ASSERT_EQ(plan.downstreamTransactions.size(), 2u);
    const auto& s1 = plan.downstreamTransactions[0];
    const auto& s2 = plan.downstreamTransactions[1];
    EXPECT_EQ(s1.id, "t2");
    EXPECT_EQ(s2.id, "t3");
    for (const auto* s : {&s1, &s2}) {
        EXPECT_EQ(s->updatedAt, kNow);
        EXPECT_FALSE(s->feeRate);
        ASSERT_EQ(s->fifoAllocations.size(), 1u);
        EXPECT_EQ(s->fifoAllocations[0].sourceId, "r1");
    }
    // Cost 1000.00 over 800 shares: 1.25 a share.
    EXPECT_EQ(s1.realizedProfit, 479.5 - 500.0);
    EXPECT_EQ(s2.realizedProfit, 359.5 - 375.0);
    EXPECT_EQ(plan.projection.currentShares, 100.0);
    EXPECT_EQ(plan.projection.currentCostAmount, 125.0);
    EXPECT_EQ(plan.projection.realizedSellProfit, -36.0);
    EXPECT_EQ(plan.cycle, book.cycle);
    EXPECT_FALSE(plan.closesCycle);
    EXPECT_FALSE(plan.reopensCycle);

    // The plan equals what replaying the stored result gives.
    std::vector<FundTransaction> after{plan.replacement, s1, s2};
    EXPECT_EQ(LedgerReplayEngine::replay(book.cycle, after), plan.projection);
}

TEST(LedgerCorrection, SellCorrectionLeavesEarlierSellsAlone)
{
    const Book book;
    auto r = book.replacementOf("t3");
    r.shares = 250.0;
    r.fee = 0.4;
    r.feeRate = 0.5;
    const auto plan = book.correct("t3", r);
    EXPECT_TRUE(plan.downstreamTransactions.empty());
    EXPECT_FALSE(plan.replacement.feeRate);
    EXPECT_EQ(plan.replacement.grossRedemptionAmount, 300.0);
    EXPECT_EQ(plan.replacement.netProceeds, 299.6);
    EXPECT_EQ(plan.replacement.realizedProfit, 49.6);
    EXPECT_EQ(plan.replacement.fifoAllocations,
              (std::vector<FifoAllocation>{{FifoSourceType::BUY, "t1", 250.0, kBuyDay + 1, 41, {}, 0.4}}));
    EXPECT_EQ(plan.projection.currentShares, 350.0);
}

TEST(LedgerCorrection, ReferenceNavAndSourceDraft)
{
    const Book book;
    auto same = book.replacementOf("t1");
    same.shares = 999.0;
    EXPECT_EQ(book.correct("t1", same).replacement.referenceOfficialNav, 1.0);

    auto earlier = same;
    earlier.orderDate = kBuyDay - 2;
    earlier.navDate = kBuyDay - 2;
    const auto plan = book.correct("t1", earlier);
    EXPECT_FALSE(plan.replacement.referenceOfficialNav);
    // A cycle opened by its first buy starts on the corrected NAV day.
    EXPECT_EQ(plan.cycle.openingDate, kBuyDay - 2);
    auto draft = book.drafts[0];
    draft.navDate = kBuyDay - 2;
    draft.replayStatus = LedgerReplayStatus::PENDING;
    draft.updatedAt = kNow;
    EXPECT_EQ(plan.sourceDraft, draft);

    // A later NAV day keeps the draft's earlier one.
    auto later = same;
    later.navDate = kBuyDay + 1;
    EXPECT_EQ(book.correct("t1", later).sourceDraft.navDate, kBuyDay);

    // A baseline cycle keeps its opening date.
    Book baseline;
    baseline.cycles[0].openingType = LedgerOpeningType::EXISTING_HOLDING;
    EXPECT_EQ(baseline.correct("t1", earlier).cycle.openingDate, kBuyDay);
}

TEST(LedgerCorrection, ClosesAndReopens)
{
    auto sellAll = [](const Book& b) {
        auto r = b.replacementOf("t3");
        r.shares = 600.0;
        return r;
    };
    const Book open;
    const auto closing = open.correct("t3", sellAll(open));
    EXPECT_TRUE(closing.closesCycle);
    EXPECT_EQ(closing.cycle.closedAt, kNow);
    EXPECT_EQ(closing.cycle.closeReason, LedgerCloseReason::CLEARED);

    auto almost = sellAll(open);
    almost.shares = 599.9999;
    EXPECT_FALSE(open.correct("t3", almost).closesCycle);

    Book cleared;
    cleared.cycles[0] = closed(cleared.cycles[0], LedgerCloseReason::CLEARED, 77);
    const auto stillEmpty = cleared.correct("t3", sellAll(cleared));
    EXPECT_TRUE(stillEmpty.closesCycle);
    EXPECT_EQ(stillEmpty.cycle.closedAt, 77);

    auto partly = cleared.replacementOf("t3");
    partly.shares = 100.0;
    const auto reopened = cleared.correct("t3", partly);
    EXPECT_TRUE(reopened.reopensCycle);
    EXPECT_FALSE(reopened.closesCycle);
    EXPECT_FALSE(reopened.cycle.closedAt);
    EXPECT_FALSE(reopened.cycle.closeReason);

    cleared.cycles.push_back(cycleOf("c2"));
    EXPECT_REFUSED(cleared.correct("t3", partly), LedgerError::kActiveCycleConflict,
                   "修正会重新打开历史持仓，但该账户已存在同基金当前持仓");

    for (auto reason : {LedgerCloseReason::CALIBRATED, LedgerCloseReason::MANUAL}) {
        Book other;
        other.cycles[0] = closed(other.cycles[0], reason, 77);
        for (const auto& r : {partly, sellAll(other)}) {
            const auto plan = other.correct("t3", r);
            EXPECT_EQ(plan.cycle.closedAt, 77);
            EXPECT_EQ(plan.cycle.closeReason, reason);
            EXPECT_FALSE(plan.closesCycle || plan.reopensCycle);
        }
    }
}

TEST(LedgerCorrection, Refusals)
{
    const Book book;
    auto base = book.replacementOf("t1");
    auto invalid = base;
    invalid.confirmedNav.reset();
    auto noSupersedes = base;
    noSupersedes.supersedesTransactionId.reset();
    auto otherSupersedes = base;
    otherSupersedes.supersedesTransactionId = "t2";
    auto noDraft = base;
    noDraft.sourceDraftId.reset();
    auto unknownDraft = base;
    unknownDraft.sourceDraftId = "nope";
    auto otherCycle = base;
    otherCycle.positionCycleId = "c2";
    auto otherWallet = base;
    otherWallet.walletId = "w2";
    auto otherFund = base;
    otherFund.fundCode = "000002";
    auto otherType = book.replacementOf("t2");
    otherType.type = LedgerTransactionType::BUY;
    otherType.grossAmount = 480.0;
    otherType.grossRedemptionAmount.reset();
    otherType.netProceeds.reset();
    otherType.realizedProfit.reset();
    otherType.fifoAllocations.clear();
    auto oversells = base;
    oversells.shares = 500.0;

    struct Case {
        const char* name;
        std::string oldId;
        FundTransaction replacement;
        std::string_view code;
        std::string message;
    } cases[] = {
        {"invalid replacement", "t1", invalid, LedgerError::kInvalidInput, "confirmedNav is required"},
        {"supersedes nothing", "t1", noSupersedes, LedgerError::kIllegalCorrection, "替代记录必须 supersedes 原记录"},
        {"supersedes another", "t1", otherSupersedes, LedgerError::kIllegalCorrection,
         "替代记录必须 supersedes 原记录"},
        {"unknown transaction", "t9",
         [&] {
             auto r = base;
             r.supersedesTransactionId = "t9";
             return r;
         }(),
         LedgerError::kInvalidInput, "交易不存在：t9"},
        {"no source draft", "t1", noDraft, LedgerError::kCorrectionReplayUnavailable, "替代记录缺少原始确认信息"},
        {"unknown source draft", "t1", unknownDraft, LedgerError::kCorrectionReplayUnavailable,
         "替代记录缺少原始确认信息"},
        {"other cycle", "t1", otherCycle, LedgerError::kCrossCycle, "修正记录必须属于原持仓周期"},
        {"other account", "t1", otherWallet, LedgerError::kCrossCycle, "修正记录的账户和基金必须与原记录一致"},
        {"other fund", "t1", otherFund, LedgerError::kCrossCycle, "修正记录的账户和基金必须与原记录一致"},
        {"other type", "t2", otherType, LedgerError::kIllegalCorrection, "修正记录的类型必须与原记录一致"},
        {"later sell oversold", "t1", oversells, LedgerError::kIllegalCorrection,
         "修正导致 FIFO 冲突：sellShares=300.0 exceeds available=100.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_REFUSED(book.correct(c.oldId, c.replacement), c.code, c.message);
    }

    Book gone = book;
    gone.transactions[0] = deleted(gone.transactions[0]);
    EXPECT_REFUSED(gone.correct("t1", base), LedgerError::kInvalidInput, "交易不存在：t1");

    Book noCycle = book;
    noCycle.cycles.clear();
    EXPECT_REFUSED(noCycle.correct("t1", base), LedgerError::kCycleNotFound, "周期不存在：c1");

    // The superseded transaction must belong to the cycle handed in.
    auto elsewhere = book.cycle;
    elsewhere.id = "c2";
    auto moved = base;
    moved.positionCycleId = "c2";
    EXPECT_REFUSED(P::replaceTransaction("t1", moved, elsewhere, book.transactions, book.drafts[0], book.cycles, kNow),
                   LedgerError::kCrossCycle, "修正记录必须属于原持仓周期");
    EXPECT_REFUSED(P::replaceTransaction("t1", base, book.cycle, book.transactions, book.drafts[1], book.cycles, kNow),
                   LedgerError::kCorrectionReplayUnavailable, "替代记录缺少原始确认信息");
}

TEST(LedgerCorrection, RebuiltFactsAreValidatedAndReplayed)
{
    // A stored buy that lost its NAV makes the rebuilt history invalid.
    Book broken;
    broken.transactions.push_back(buyOf("t5", "c1", kJan1 + 50, 10.0, 10.0, 1.0));
    broken.transactions.back().confirmedNav.reset();
    auto r = broken.replacementOf("t1");
    EXPECT_REFUSED(broken.correct("t1", r), LedgerError::kIllegalCorrection,
                   "修正后的交易事实无效：confirmedNav is required");

    // A stored sell that was oversold before the correction's day fails the replay.
    Book oversold;
    oversold.transactions[1].shares = 1500.0;
    oversold.transactions[1].fifoAllocations.clear();
    oversold.transactions.erase(oversold.transactions.begin() + 2);
    oversold.transactions.push_back(buyOf("t5", "c1", kJan1 + 50, 10.0, 10.0, 1.0));
    oversold.drafts.push_back(deleted(draftOf("d-t5", LedgerTransactionType::BUY, "c1")));
    auto late = oversold.replacementOf("t5");
    late.shares = 20.0;
    EXPECT_REFUSED(oversold.correct("t5", late), LedgerError::kIllegalCorrection,
                   "修正导致回放冲突：sell shares=1500.0 exceeds available=1000.0 (cycle=c1)");
}

namespace {

// Sells recomputed one by one against the whole history before each, as the rule reads.
std::vector<FundTransaction> recomputedByPrefix(const FundPositionCycle& cycle, std::vector<FundTransaction> working,
                                                std::int64_t affectedFrom)
{
    const auto day = [](const FundTransaction& t) {
        return t.confirmationDate ? *t.confirmationDate
               : t.navDate        ? *t.navDate
               : t.orderDate      ? *t.orderDate
                                  : std::numeric_limits<std::int64_t>::min();
    };
    working = LedgerReplayEngine::sortTransactions(working);
    std::vector<FundTransaction> rebuilt;
    std::vector<FundTransaction> recomputed;
    for (const auto& t : working) {
        if (t.type == LedgerTransactionType::SELL && day(t) >= affectedFrom) {
            auto s = LedgerSellFactsEnricher::enrich(t, cycle, rebuilt);
            s.feeRate.reset();
            recomputed.push_back(s);
            rebuilt.push_back(s);
        } else {
            rebuilt.push_back(t);
        }
    }
    return recomputed;
}

struct Lcg {
    std::uint64_t state;
    int next(int bound)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(bound));
    }
};

} // namespace

TEST(LedgerCorrection, MatchesTheSellBySellRecomputation)
{
    // Random histories: baselines with and without cost, purchases with and without a gross
    // amount, reinvestments, cash dividends, sells of every size; then one fact corrected.
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        Lcg rng{seed};
        Book book;
        book.transactions.clear();
        book.drafts.clear();
        auto& cycle = book.cycles[0];
        const int opening = rng.next(3);
        if (opening > 0) {
            cycle.openingType = LedgerOpeningType::EXISTING_HOLDING;
            cycle.openingShares = 50.0 + rng.next(100);
            if (opening == 2)
                // An unrounded stored cost now and then, which the one-pass walk leaves to the
                // sell-by-sell path.
                cycle.openingCostAmount =
                    seed % 5 == 0 ? cycle.openingShares * 1.1 : LedgerRounding::money(cycle.openingShares * 1.1);
        }
        double held = cycle.openingShares;
        const int count = 8 + rng.next(40);
        for (int i = 0; i < count; ++i) {
            const std::int64_t day = kJan1 + i * (1 + rng.next(3));
            const std::string id = "t" + std::to_string(100 + i);
            const int kind = rng.next(10);
            FundTransaction t;
            if (kind < 5 || held < 1.0) {
                const double shares = 1.0 + rng.next(2000) / 100.0;
                t = buyOf(id, "c1", day, shares, LedgerRounding::money(shares * 1.07), 1.07);
                if (rng.next(8) == 0)
                    t.grossAmount = 0.01;
                held += shares;
            } else if (kind < 8) {
                const double shares = std::min(held, 0.5 + rng.next(1500) / 100.0);
                t = sellOf(id, "c1", day, shares, 1.0 + rng.next(50) / 100.0,
                           rng.next(4) == 0 ? std::nullopt : std::optional(0.3));
                t = LedgerSellFactsEnricher::enrich(t, cycle, book.transactions);
                held -= shares;
            } else if (kind == 8) {
                t = buyOf(id, "c1", day, 1.0, 1.0, 1.0);
                t.type = LedgerTransactionType::DIVIDEND_REINVEST;
                t.orderDate.reset();
                t.confirmedNav.reset();
                t.shares.reset();
                t.grossAmount.reset();
                t.fee.reset();
                t.exDividendDate = day;
                t.addedShares = 0.5 + rng.next(300) / 100.0;
                held += *t.addedShares;
            } else {
                t = FundTransaction{.id = id,
                                    .operationId = "op-" + id,
                                    .walletId = kWallet,
                                    .fundCode = kFund,
                                    .positionCycleId = "c1",
                                    .type = LedgerTransactionType::CASH_DIVIDEND};
                t.sourceDraftId = "d-" + id;
                t.exDividendDate = day;
                t.cashDividendAmount = 2.5;
                t.createdAt = kJan1Ms + i;
            }
            held = LedgerRounding::shares(held);
            book.transactions.push_back(t);
            book.drafts.push_back(deleted(draftOf("d-" + id, t.type, "c1")));
        }
        book.cycle = cycle;

        // Correct a random purchase or sale to slightly fewer shares.
        std::vector<const FundTransaction*> candidates;
        for (const auto& t : book.transactions)
            if (t.type == LedgerTransactionType::BUY || t.type == LedgerTransactionType::SELL)
                candidates.push_back(&t);
        const auto& old = *candidates[rng.next(static_cast<int>(candidates.size()))];
        auto r = book.replacementOf(old.id);
        r.shares = LedgerRounding::shares(*r.shares * (old.type == LedgerTransactionType::SELL ? 0.9 : 0.97));
        r.fifoAllocations.clear();

        std::optional<LedgerCorrectionPlan> plan;
        std::optional<LedgerError> refusal;
        try {
            plan = book.correct(old.id, r);
        } catch (const LedgerError& e) {
            refusal = e;
        }

        std::vector<FundTransaction> working;
        for (const auto& t : book.transactions)
            if (t.id != old.id)
                working.push_back(t);
        auto normalized = r;
        normalized.createdAt = old.createdAt;
        normalized.updatedAt = kNow;
        working.push_back(normalized);
        const auto effective = [](const FundTransaction& t) { return *t.confirmationDate; };
        std::vector<FundTransaction> expected;
        try {
            expected = recomputedByPrefix(cycle, working, std::min(effective(old), effective(normalized)));
        } catch (const LedgerError& e) {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message(), "修正导致 FIFO 冲突：" + e.message());
            continue;
        }
        if (refusal) {
            EXPECT_NE(refusal->message().find("修正导致 FIFO 冲突"), 0u) << refusal->message();
            continue;
        }
        std::vector<FundTransaction> actual = plan->downstreamTransactions;
        if (r.type == LedgerTransactionType::SELL)
            actual.insert(actual.begin(), plan->replacement);
        std::ranges::sort(actual, LedgerReplayEngine::replayOrderBefore);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            auto e = expected[i];
            e.updatedAt = kNow;
            EXPECT_EQ(actual[i], e);
        }
    }
}
