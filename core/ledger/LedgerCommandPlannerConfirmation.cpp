// Draft confirmation: a draft becomes a confirmed transaction of its cycle.
#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/LedgerSellFactsEnricher.h"
#include "core/ledger/LedgerValidator.h"

#include <algorithm>

namespace lkx::ledger {

namespace {

// The cycle a first buy opens, from its first transaction.
FundPositionCycle firstBuyCycle(const FundTransaction& transaction, const std::string& fundId, std::int64_t nowMs,
                                HoldingPricingVenue venue)
{
    FundPositionCycle c;
    c.id = transaction.positionCycleId;
    c.walletId = transaction.walletId;
    c.fundCode = transaction.fundCode;
    c.fundId = fundId;
    c.openingType = LedgerOpeningType::NONE;
    c.openingShares = 0.0;
    c.openingDate = transaction.navDate ? transaction.navDate : transaction.orderDate;
    c.openedAt = nowMs;
    c.historyCompleteness = LedgerHistoryCompleteness::COMPLETE;
    c.pricingVenue = venue;
    return c;
}

} // namespace

LedgerConfirmationPlan LedgerCommandPlanner::confirmDraft(const FundTransactionDraft& draft,
                                                          const FundTransaction& transaction,
                                                          const std::vector<FundPositionCycle>& cycles,
                                                          const std::vector<FundTransaction>& transactions,
                                                          const std::string& firstBuyFundId, std::int64_t nowMs,
                                                          HoldingPricingVenue firstBuyPricingVenue)
{
    if (draft.isDeleted() || draft.isCancelled())
        throw LedgerError::invalidInput("待确认记录已处理：" + draft.id);
    // The transaction must come from this draft: a correction finds the draft by this id, and a
    // transaction built for another draft would retire the wrong one.
    if (transaction.sourceDraftId != draft.id)
        throw LedgerError::invalidInput("sourceDraftId " + transaction.sourceDraftId.value_or("null") +
                                            " does not match draft " + draft.id,
                                        InvalidInputReason::of(InvalidInputRule::SOURCE_DRAFT_MISMATCH));
    const bool recorded = std::ranges::any_of(transactions, [&](const FundTransaction& t) {
        return !t.isDeleted() && t.operationId == transaction.operationId;
    });
    if (recorded)
        throw LedgerError::duplicateOperation(transaction.operationId);

    const std::string& cycleId = transaction.positionCycleId;
    auto open = std::ranges::find_if(cycles, [&](const FundPositionCycle& c) { return c.id == cycleId && c.isOpen(); });
    bool isFirstBuy = false;
    FundPositionCycle cycle;
    if (open != cycles.end()) {
        cycle = *open;
    } else {
        if (transaction.type != LedgerTransactionType::BUY)
            throw LedgerError::cycleNotFound("周期不存在：" + cycleId);
        const bool activeOfFund = std::ranges::any_of(cycles, [&](const FundPositionCycle& c) {
            return c.walletId == transaction.walletId && c.fundCode == transaction.fundCode && c.isOpen();
        });
        if (activeOfFund)
            throw LedgerError::activeCycleConflict("该账户已存在同基金活动周期：" + transaction.fundCode);
        // A stored cycle already carries this id (it was cleared, calibrated away or deleted
        // since the draft was attached): opening a new cycle under it would overwrite it.
        auto stored = std::ranges::find_if(cycles, [&](const FundPositionCycle& c) { return c.id == cycleId; });
        if (stored != cycles.end()) {
            const bool liveStored = std::ranges::any_of(
                cycles, [&](const FundPositionCycle& c) { return c.id == cycleId && !c.isDeleted(); });
            if (liveStored)
                throw LedgerError::cycleClosed("周期已关闭：" + cycleId);
            throw LedgerError::cycleNotFound("周期不存在：" + cycleId);
        }
        if (common::isLedgerBlank(firstBuyFundId))
            throw LedgerError::invalidInput("首次建仓 Fund ID 不能为空");
        isFirstBuy = true;
        cycle = firstBuyCycle(transaction, firstBuyFundId, nowMs, firstBuyPricingVenue);
    }

    std::vector<FundTransaction> history;
    for (const auto& t : transactions)
        if (t.positionCycleId == cycle.id && !t.isDeleted())
            history.push_back(t);

    const FundTransaction enriched = LedgerSellFactsEnricher::enrich(transaction, cycle, history);
    if (auto error = LedgerValidator::validateTransaction(enriched))
        throw *error;
    if (cycle.openingDate && enriched.navDate && *enriched.navDate < *cycle.openingDate)
        throw LedgerError::invalidInput("transaction businessDay(" + common::formatInt(*enriched.navDate) +
                                            ") before cycle openingDate(" + common::formatInt(*cycle.openingDate) + ")",
                                        InvalidInputReason::of(InvalidInputRule::BEFORE_CYCLE_OPENING));

    history.push_back(enriched);
    CycleProjection projection = LedgerReplayEngine::replay(cycle, history);

    const bool closesCycle = enriched.type == LedgerTransactionType::SELL && projection.currentShares <= kShareEpsilon;
    FundPositionCycle planned = cycle;
    if (closesCycle) {
        planned.closedAt = nowMs;
        planned.closeReason = LedgerCloseReason::CLEARED;
    }

    FundTransactionDraft handled = draft;
    handled.replayStatus = draft.navDate ? LedgerReplayStatus::PENDING : LedgerReplayStatus::COMPLETED;
    handled.replayErrorCode.reset();
    handled.updatedAt = nowMs;
    handled.deletedAt = nowMs;

    return {std::move(planned), enriched, std::move(handled), std::move(projection), isFirstBuy, closesCycle};
}

} // namespace lkx::ledger
