// Draft upkeep: cancellation, reference NAV refresh and replay stamps.
#include "core/ledger/LedgerCommandPlanner.h"

#include "core/common/Enum.h"

namespace lkx::ledger {

FundTransactionDraft LedgerCommandPlanner::cancelDraft(const FundTransactionDraft& draft, std::int64_t nowMs)
{
    if (draft.isDeleted() || draft.isCancelled())
        throw LedgerError::invalidInput("待确认记录已处理：" + draft.id);
    FundTransactionDraft cancelled = draft;
    cancelled.status = LedgerDraftStatus::CANCELLED;
    cancelled.reservedShares = 0.0;
    cancelled.cancelledAt = nowMs;
    // A draft that had a NAV day may already show in the daily history, which must be replayed.
    cancelled.replayStatus = draft.navDate ? LedgerReplayStatus::PENDING : LedgerReplayStatus::COMPLETED;
    cancelled.replayErrorCode.reset();
    cancelled.updatedAt = nowMs;
    return cancelled;
}

FundTransactionDraft LedgerCommandPlanner::refreshDraftReference(const FundTransactionDraft& draft,
                                                                 std::optional<double> referenceNav,
                                                                 std::optional<std::int64_t> referenceNavDate,
                                                                 std::int64_t nowMs)
{
    if (!draft.navDate || !referenceNavDate || *referenceNavDate != *draft.navDate || !referenceNav)
        return draft;
    FundTransactionDraft refreshed = draft;
    refreshed.referenceOfficialNav = referenceNav;
    refreshed.updatedAt = nowMs;
    if (draft.status == LedgerDraftStatus::PENDING_NAV) {
        refreshed.status = LedgerDraftStatus::READY_TO_CONFIRM;
        refreshed.readyAt = nowMs;
    }
    return refreshed;
}

FundTransactionDraft LedgerCommandPlanner::markReplay(const FundTransactionDraft& draft, LedgerReplayStatus status,
                                                      std::optional<std::string> errorCode, std::int64_t nowMs)
{
    if (status == LedgerReplayStatus::NONE)
        throw LedgerError::invalidInput("无效的回放状态：" + std::string(common::enumName(status)));
    FundTransactionDraft marked = draft;
    marked.replayStatus = status;
    marked.replayErrorCode = std::move(errorCode);
    marked.updatedAt = nowMs;
    return marked;
}

} // namespace lkx::ledger
