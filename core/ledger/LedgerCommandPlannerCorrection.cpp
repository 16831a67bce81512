// Correction of a confirmed transaction: supersede it, recompute the later sells of its cycle,
// replay, and close or reopen the cycle.
#include "core/common/Record.h"
#include "core/ledger/FifoAllocator.h"
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/LedgerSellFactsEnricher.h"
#include "core/ledger/LedgerValidator.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace lkx::ledger {

namespace {

constexpr const char* kMustSupersede = "替代记录必须 supersedes 原记录";
constexpr const char* kNoSourceDraft = "替代记录缺少原始确认信息";

void throwIfInvalid(const FundTransaction& t)
{
    if (auto error = LedgerValidator::validateTransaction(t))
        throw *error;
}

void checkSupersedes(const std::string& oldTransactionId, const FundTransaction& replacement)
{
    if (replacement.supersedesTransactionId != oldTransactionId)
        throw LedgerError::illegalCorrection(kMustSupersede);
}

// Undated transactions count as earlier than every dated one.
std::int64_t effectiveDay(const FundTransaction& t)
{
    if (t.confirmationDate)
        return *t.confirmationDate;
    if (t.navDate)
        return *t.navDate;
    if (t.orderDate)
        return *t.orderDate;
    return std::numeric_limits<std::int64_t>::min();
}

const FundTransaction* liveById(const std::vector<FundTransaction>& transactions, const std::string& id)
{
    auto it =
        std::ranges::find_if(transactions, [&](const FundTransaction& t) { return t.id == id && !t.isDeleted(); });
    return it == transactions.end() ? nullptr : &*it;
}

// Sells on or after the affected day are recomputed against everything before them in the
// working order and appended to `rebuilt`, the other transactions unchanged. The recomputation
// gives the positions of the recomputed sells in `rebuilt`.
using RecomputedSells = std::vector<std::size_t>;

bool recomputes(const FundTransaction& t, std::int64_t affectedFrom)
{
    return t.type == LedgerTransactionType::SELL && effectiveDay(t) >= affectedFrom;
}

FundTransaction recomputedSell(FundTransaction sell)
{
    sell.feeRate.reset(); // a recomputed sell carries no fee rate
    return sell;
}

// Enriches each sell against the whole prefix before it: quadratic, kept as the reference and as
// the path that produces the exact refusal of a history the incremental walk declines.
RecomputedSells recomputeSellByPrefix(const FundPositionCycle& cycle, const std::vector<FundTransaction>& working,
                                      std::int64_t affectedFrom, std::vector<FundTransaction>& rebuilt)
{
    RecomputedSells recomputed;
    for (const auto& t : working) {
        if (recomputes(t, affectedFrom)) {
            recomputed.push_back(rebuilt.size());
            rebuilt.push_back(recomputedSell(LedgerSellFactsEnricher::enrich(t, cycle, rebuilt)));
        } else {
            rebuilt.push_back(t);
        }
    }
    return recomputed;
}

// The same recomputation in one pass. Each sell is enriched (by the enricher itself) against a
// short stand-in of its prefix that leaves the enricher's two inputs exactly as the whole prefix
// would: the FIFO batches the sell can draw on, and the replayed shares and cost before it. The
// walk keeps both as it goes, through the allocator's and the replay's own operations, and checks
// every stand-in by replaying it. Whatever it cannot vouch for (an unusual history, any refusal)
// ends the walk, and the caller falls back to the prefix path.
class IncrementalSellRecomputation {
  public:
    struct Declined {};

    explicit IncrementalSellRecomputation(const FundPositionCycle& cycle)
        : cycle_(cycle), costUnknown_(LedgerReplayEngine::replay(cycle, {}).costUnknown)
    {
        using R = LedgerRounding;
        const bool roundedOpening = common::valueEquals(R::shares(cycle.openingShares), cycle.openingShares) &&
                                    (!cycle.openingCostAmount ||
                                     common::valueEquals(R::money(*cycle.openingCostAmount), *cycle.openingCostAmount));
        require(roundedOpening);
        shares_ = cycle.openingShares;
        cost_ = cycle.openingCostAmount;
        withoutOpening_ = cycle;
        withoutOpening_.openingShares = 0.0;
        for (auto& b : FifoAllocator::availableBatches(cycle, {}))
            add(std::move(b));
    }

    RecomputedSells run(const std::vector<FundTransaction>& working, std::int64_t affectedFrom,
                        std::vector<FundTransaction>& rebuilt)
    {
        RecomputedSells recomputed;
        for (const auto& t : working) {
            require(t.positionCycleId == cycle_.id && !t.isDeleted());
            if (recomputes(t, affectedFrom)) {
                recomputed.push_back(rebuilt.size());
                rebuilt.push_back(recomputedSell(enrich(t)));
            } else {
                rebuilt.push_back(t);
            }
            apply(rebuilt.back());
        }
        return recomputed;
    }

  private:
    struct Batch {
        FifoSourceBatch batch;
        bool live = true;
    };

    static void require(bool condition)
    {
        if (!condition)
            throw Declined{};
    }

    void add(FifoSourceBatch b)
    {
        // Each source once, so that a sell's slices touch exactly the batches they name, and
        // none that the first sell would drop.
        require(LedgerRounding::shares(b.shares) > kShareEpsilon);
        require(index_.emplace(b.sourceId, batches_.size()).second);
        batches_.push_back({std::move(b), true});
    }

    // A batch as the allocator holds it at this point of the walk: the first sell of a history
    // rounds every batch, those it does not touch included.
    FifoSourceBatch current(const Batch& b) const
    {
        FifoSourceBatch out = b.batch;
        if (sellSeen_)
            out.shares = LedgerRounding::shares(out.shares);
        return out;
    }

    void apply(const FundTransaction& t)
    {
        pending_.push_back(t);
        if (t.type == LedgerTransactionType::BUY || t.type == LedgerTransactionType::DIVIDEND_REINVEST) {
            for (auto& b : FifoAllocator::availableBatches(withoutOpening_, {t}))
                add(std::move(b));
        } else if (t.type == LedgerTransactionType::SELL) {
            // Every sell of the history is dated, so the allocator applies them in this order.
            require(t.confirmationDate.has_value());
            if (t.fifoAllocations.empty()) {
                if (!t.shares)
                    return; // passed over by the allocator
                // A stored sell without slices would be allocated afresh; only an empty one is
                // followed here.
                require(*t.shares == 0.0);
            } else {
                consume(t.fifoAllocations);
            }
            sellSeen_ = true;
        }
    }

    void consume(const std::vector<FifoAllocation>& slices)
    {
        std::vector<std::size_t> touched;
        std::vector<FifoSourceBatch> named;
        for (const auto& slice : slices) {
            auto it = index_.find(slice.sourceId);
            require(it != index_.end() && batches_[it->second].live);
            if (std::ranges::find(touched, it->second) == touched.end()) {
                touched.push_back(it->second);
                named.push_back(current(batches_[it->second]));
            }
        }
        const auto left = FifoAllocator::remainingBatches(named, slices);
        for (std::size_t at : touched) {
            auto& b = batches_[at];
            auto kept =
                std::ranges::find_if(left, [&](const FifoSourceBatch& x) { return x.sourceId == b.batch.sourceId; });
            b.live = kept != left.end();
            b.batch.shares = kept == left.end() ? 0.0 : kept->shares;
        }
    }

    // Brings shares and cost up to the end of the walk so far, by replaying what came since
    // from the state reached.
    void catchUp()
    {
        if (pending_.empty())
            return;
        FundPositionCycle from = cycle_;
        from.openingShares = shares_;
        from.openingCostAmount = cost_;
        // The replay derives "cost unknown" from its opening; it has to be the cycle's own.
        require((shares_ > kShareEpsilon && !cost_) == costUnknown_);
        const auto p = LedgerReplayEngine::replay(from, pending_);
        shares_ = p.currentShares;
        cost_ = p.currentCostAmount;
        pending_.clear();
    }

    static FundTransaction standIn(const FundPositionCycle& cycle, const FifoSourceBatch& b)
    {
        FundTransaction t;
        t.id = b.sourceId;
        t.operationId = b.sourceId;
        t.walletId = cycle.walletId;
        t.fundCode = cycle.fundCode;
        t.positionCycleId = cycle.id;
        t.confirmationDate = b.confirmationDate;
        t.createdAt = b.createdAt;
        t.sharesSource = SharesSource::USER_CONFIRMED;
        // No gross amount: the stand-ins carry shares, the cost comes with the opening.
        if (b.sourceType == FifoSourceType::REINVEST) {
            t.type = LedgerTransactionType::DIVIDEND_REINVEST;
            t.addedShares = b.shares;
        } else {
            t.type = LedgerTransactionType::BUY;
            t.shares = b.shares;
        }
        return t;
    }

    FundTransaction enrich(const FundTransaction& sell)
    {
        if (!sell.shares || !sell.confirmedNav)
            return LedgerSellFactsEnricher::enrich(sell, cycle_, {});
        require(sell.confirmationDate.has_value());
        catchUp();

        FundPositionCycle standInCycle = cycle_;
        standInCycle.openingShares = 0.0;
        standInCycle.openingCostAmount = costUnknown_ ? std::nullopt : cost_;
        std::vector<FundTransaction> prefix;
        double covered = 0.0;
        bool complete = true;
        for (const auto& b : batches_) {
            if (!b.live)
                continue;
            if (b.batch.sourceType == FifoSourceType::OPENING) {
                standInCycle.openingShares = current(b).shares;
                continue;
            }
            // Batches are in drawing order; past what the sell can reach one stand-in holds
            // the rest of the shares, so that the replay still sees them all.
            if (covered > *sell.shares + 1.0) {
                complete = false;
                break;
            }
            const auto batch = current(b);
            prefix.push_back(standIn(cycle_, batch));
            covered += batch.shares;
        }
        if (!complete) {
            double rest = shares_ - standInCycle.openingShares;
            for (const auto& t : prefix)
                rest -= t.shares.value_or(0.0) + t.addedShares.value_or(0.0);
            require(sell.createdAt > std::numeric_limits<std::int64_t>::min());
            FifoSourceBatch remainder{.sourceId = sell.id + "~rest",
                                      .sourceType = FifoSourceType::BUY,
                                      .shares = LedgerRounding::shares(rest),
                                      .confirmationDate = sell.confirmationDate,
                                      .createdAt = sell.createdAt - 1};
            auto t = standIn(cycle_, remainder);
            // Drawn after every batch the sell reaches, replayed before the sell.
            require(prefix.empty() || LedgerReplayEngine::replayOrderBefore(prefix.back(), t));
            require(remainder.shares > kShareEpsilon && index_.find(remainder.sourceId) == index_.end());
            prefix.push_back(std::move(t));
        }

        const auto check = LedgerReplayEngine::replay(standInCycle, prefix);
        // Shares and cost as the whole prefix leaves them; without a cost either way no average
        // exists, whatever the replay says of an unknown cost.
        require(common::valueEquals(check.currentShares, shares_) &&
                common::valueEquals(check.currentCostAmount, cost_) && (check.costUnknown == costUnknown_ || !cost_));
        for (const auto& t : prefix)
            require(LedgerReplayEngine::replayOrderBefore(t, sell));
        return LedgerSellFactsEnricher::enrich(sell, standInCycle, prefix);
    }

    const FundPositionCycle& cycle_;
    const bool costUnknown_;
    FundPositionCycle withoutOpening_;
    double shares_ = 0.0;
    std::optional<double> cost_;
    std::vector<FundTransaction> pending_;
    std::vector<Batch> batches_;
    bool sellSeen_ = false;
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace

LedgerCorrectionPlan LedgerCommandPlanner::planReplacement(const std::string& oldTransactionId,
                                                           const FundTransaction& replacement,
                                                           const std::vector<FundPositionCycle>& cycles,
                                                           const std::vector<FundTransaction>& transactions,
                                                           const std::vector<FundTransactionDraft>& drafts,
                                                           std::int64_t nowMs)
{
    throwIfInvalid(replacement);
    checkSupersedes(oldTransactionId, replacement);
    const FundTransaction* superseded = liveById(transactions, oldTransactionId);
    if (!superseded)
        throw LedgerError::invalidInput("交易不存在：" + oldTransactionId);
    // A deleted draft (the usual state of a confirmed one) still counts.
    auto draft = replacement.sourceDraftId
                     ? std::ranges::find_if(
                           drafts, [&](const FundTransactionDraft& d) { return d.id == *replacement.sourceDraftId; })
                     : drafts.end();
    if (draft == drafts.end())
        throw LedgerError::correctionReplayUnavailable(kNoSourceDraft);
    auto cycle =
        std::ranges::find_if(cycles, [&](const FundPositionCycle& c) { return c.id == superseded->positionCycleId; });
    if (cycle == cycles.end())
        throw LedgerError::cycleNotFound("周期不存在：" + superseded->positionCycleId);

    std::vector<FundTransaction> cycleTransactions;
    for (const auto& t : transactions)
        if (t.positionCycleId == cycle->id)
            cycleTransactions.push_back(t);
    return replaceTransaction(oldTransactionId, replacement, *cycle, cycleTransactions, *draft, cycles, nowMs);
}

LedgerCorrectionPlan LedgerCommandPlanner::replaceTransaction(
    const std::string& oldTransactionId, const FundTransaction& replacement, const FundPositionCycle& cycle,
    const std::vector<FundTransaction>& cycleTransactions, const FundTransactionDraft& sourceDraft,
    const std::vector<FundPositionCycle>& allCycles, std::int64_t nowMs)
{
    throwIfInvalid(replacement);
    checkSupersedes(oldTransactionId, replacement);
    const FundTransaction* found = liveById(cycleTransactions, oldTransactionId);
    if (!found)
        throw LedgerError::invalidInput("交易不存在：" + oldTransactionId);
    const FundTransaction superseded = *found;
    if (replacement.sourceDraftId != sourceDraft.id)
        throw LedgerError::correctionReplayUnavailable(kNoSourceDraft);
    if (superseded.positionCycleId != cycle.id || replacement.positionCycleId != cycle.id)
        throw LedgerError::crossCycle("修正记录必须属于原持仓周期");
    // A correction restates the same fact: another account, fund or kind of trade is a new fact.
    if (replacement.walletId != superseded.walletId || replacement.fundCode != superseded.fundCode)
        throw LedgerError::crossCycle("修正记录的账户和基金必须与原记录一致");
    if (replacement.type != superseded.type)
        throw LedgerError::illegalCorrection("修正记录的类型必须与原记录一致");

    FundTransaction normalized = replacement;
    if (replacement.navDate != superseded.navDate)
        normalized.referenceOfficialNav.reset();
    normalized.createdAt = superseded.createdAt;
    normalized.updatedAt = nowMs;

    std::vector<FundTransaction> working;
    working.reserve(cycleTransactions.size());
    for (const auto& t : cycleTransactions)
        if (!t.isDeleted() && t.id != superseded.id)
            working.push_back(t);
    working.push_back(normalized);
    working = LedgerReplayEngine::sortTransactions(working);

    const std::int64_t affectedFrom = std::min(effectiveDay(superseded), effectiveDay(normalized));

    std::vector<FundTransaction> rebuilt;
    rebuilt.reserve(working.size());
    RecomputedSells recomputed;
    try {
        try {
            recomputed = IncrementalSellRecomputation(cycle).run(working, affectedFrom, rebuilt);
        } catch (const IncrementalSellRecomputation::Declined&) {
            rebuilt.clear();
            recomputed = recomputeSellByPrefix(cycle, working, affectedFrom, rebuilt);
        } catch (const LedgerError&) {
            rebuilt.clear();
            recomputed = recomputeSellByPrefix(cycle, working, affectedFrom, rebuilt);
        }
    } catch (const LedgerError& e) {
        throw LedgerError::illegalCorrection("修正导致 FIFO 冲突：" + e.message());
    }

    for (const auto& t : rebuilt)
        if (auto error = LedgerValidator::validateTransaction(t))
            throw LedgerError::illegalCorrection("修正后的交易事实无效：" + error->message());

    CycleProjection projection;
    try {
        projection = LedgerReplayEngine::replay(cycle, rebuilt);
    } catch (const LedgerError& e) {
        throw LedgerError::illegalCorrection("修正导致回放冲突：" + e.message());
    }

    FundPositionCycle planned = cycle;
    bool closesCycle = false;
    bool reopensCycle = false;
    const bool closedByOtherReason =
        cycle.closedAt && (!cycle.closeReason || *cycle.closeReason != LedgerCloseReason::CLEARED);
    if (!closedByOtherReason) {
        if (projection.currentShares <= kShareEpsilon) {
            if (!planned.closedAt)
                planned.closedAt = nowMs;
            planned.closeReason = LedgerCloseReason::CLEARED;
            closesCycle = true;
        } else if (cycle.closeReason == LedgerCloseReason::CLEARED) {
            const bool otherOpen = std::ranges::any_of(allCycles, [&](const FundPositionCycle& c) {
                return c.id != cycle.id && c.walletId == cycle.walletId && c.fundCode == cycle.fundCode && c.isOpen();
            });
            if (otherOpen)
                throw LedgerError::activeCycleConflict("修正会重新打开历史持仓，但该账户已存在同基金当前持仓");
            planned.closedAt.reset();
            planned.closeReason.reset();
            reopensCycle = true;
        }
    }

    if (planned.openingType == LedgerOpeningType::NONE) {
        std::optional<std::int64_t> earliest;
        for (const auto& t : rebuilt) {
            if (t.type != LedgerTransactionType::BUY)
                continue;
            const auto day = t.navDate ? t.navDate : t.orderDate;
            if (day && (!earliest || *day < *earliest))
                earliest = day;
        }
        planned.openingDate = earliest;
    }

    FundTransactionDraft draft = sourceDraft;
    std::optional<std::int64_t> navDate;
    for (const auto& day : {sourceDraft.navDate, superseded.navDate, normalized.navDate})
        if (day && (!navDate || *day < *navDate))
            navDate = day;
    draft.navDate = navDate;
    draft.replayStatus = normalized.navDate ? LedgerReplayStatus::PENDING : LedgerReplayStatus::COMPLETED;
    draft.replayErrorCode.reset();
    draft.updatedAt = nowMs;

    FundTransaction deletedOriginal = superseded;
    deletedOriginal.updatedAt = nowMs;
    deletedOriginal.deletedAt = nowMs;

    FundTransaction planReplacement = normalized;
    std::vector<FundTransaction> downstream;
    for (std::size_t at : recomputed) {
        FundTransaction t = rebuilt[at];
        t.updatedAt = nowMs;
        if (t.id == normalized.id)
            planReplacement = std::move(t);
        else
            downstream.push_back(std::move(t));
    }
    planReplacement.updatedAt = nowMs;

    return {std::move(planned),
            std::move(deletedOriginal),
            std::move(planReplacement),
            std::move(downstream),
            std::move(draft),
            std::move(projection),
            closesCycle,
            reopensCycle};
}

} // namespace lkx::ledger
