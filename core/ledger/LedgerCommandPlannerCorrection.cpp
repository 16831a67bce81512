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
#include <string_view>
#include <unordered_set>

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

// Enriches each sell against the whole prefix before it: quadratic, kept as the reference and for
// the histories the one-pass walk declines.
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

// The same recomputation in one pass: the FIFO batches and the replayed state before each sell
// are kept along the walk instead of being rebuilt from the prefix. A history the FIFO walk
// cannot follow exactly declines (FifoCycleWalk::Declined) and the caller takes the prefix path.
RecomputedSells recomputeSellsInOneWalk(const FundPositionCycle& cycle, const std::vector<FundTransaction>& working,
                                        std::int64_t affectedFrom, std::vector<FundTransaction>& rebuilt)
{
    FifoCycleWalk fifo(cycle);
    CycleReplayWalk replay(cycle);
    // The prefix replay leaves out whatever shares a sale's id; with ids unique that is nothing.
    std::unordered_set<std::string_view> ids;
    RecomputedSells recomputed;
    for (const auto& t : working) {
        if (!ids.insert(t.id).second)
            throw FifoCycleWalk::Declined{};
        if (recomputes(t, affectedFrom)) {
            recomputed.push_back(rebuilt.size());
            rebuilt.push_back(recomputedSell(LedgerSellFactsEnricher::enrich(t, fifo, replay)));
        } else {
            rebuilt.push_back(t);
        }
        fifo.append(rebuilt.back());
        if (t.positionCycleId == cycle.id && !t.isDeleted()) {
            try {
                replay.apply(rebuilt.back());
            } catch (const LedgerError&) {
                // Raised by the enrichment of the next sell, if there is one.
            }
        }
    }
    return recomputed;
}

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
            recomputed = recomputeSellsInOneWalk(cycle, working, affectedFrom, rebuilt);
        } catch (const FifoCycleWalk::Declined&) {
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
