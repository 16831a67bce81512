// Drafts: submission, cancellation, reference NAV refresh and replay stamps.
#include "core/common/DoubleText.h"
#include "core/common/Enum.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/LedgerValidator.h"

#include <algorithm>

namespace lkx::ledger {

namespace {

bool namesStoredCycle(const std::vector<FundPositionCycle>& cycles, const std::string& id)
{
    return std::ranges::any_of(cycles, [&](const FundPositionCycle& c) { return c.id == id; });
}

// The id of the cycle a first buy will open. Every first buy of one fund in one account shares
// the future cycle of the earliest one, until a cycle exists. An id that a stored cycle carries
// (one that was cleared, calibrated away or deleted) is passed over: confirming the buy would
// otherwise overwrite that cycle.
std::string firstBuyCycleId(const FundTransactionDraft& draft, const std::vector<FundPositionCycle>& cycles,
                            const std::vector<FundTransactionDraft>& drafts, const std::string& futureCycleId)
{
    for (const auto& d : drafts) {
        if (d.walletId == draft.walletId && d.fundCode == draft.fundCode && d.type == LedgerTransactionType::BUY &&
            d.isOpen() && d.positionCycleId && !namesStoredCycle(cycles, *d.positionCycleId))
            return *d.positionCycleId;
    }
    if (draft.positionCycleId && !namesStoredCycle(cycles, *draft.positionCycleId))
        return *draft.positionCycleId;
    if (!common::isLedgerBlank(futureCycleId) && namesStoredCycle(cycles, futureCycleId))
        throw LedgerError::invalidInput("首次建仓周期 ID 已被已有周期使用：" + futureCycleId);
    return futureCycleId;
}

} // namespace

LedgerDraftSubmissionPlan LedgerCommandPlanner::submitDraft(const FundTransactionDraft& draft,
                                                            const std::vector<FundPositionCycle>& cycles,
                                                            const std::vector<FundTransaction>& transactions,
                                                            const std::vector<FundTransactionDraft>& drafts,
                                                            const std::string& futureCycleId)
{
    if (auto error = LedgerValidator::validateDraft(draft))
        throw *error;

    for (const auto& stored : drafts)
        if (stored.operationId == draft.operationId)
            return {stored, true};

    const FundPositionCycle* active = nullptr;
    if (draft.positionCycleId) {
        auto named = std::ranges::find_if(
            cycles, [&](const FundPositionCycle& c) { return c.id == *draft.positionCycleId && !c.isDeleted(); });
        if (named != cycles.end()) {
            if (named->closedAt)
                throw LedgerError::cycleClosed("周期已关闭：" + named->id);
            // A draft booked into another account's or fund's cycle would be confirmed into it.
            if (named->walletId != draft.walletId || named->fundCode != draft.fundCode)
                throw LedgerError::crossCycle("持仓周期不属于该账户和基金：" + named->id);
            active = &*named;
        }
    }
    if (!active) {
        auto open = std::ranges::find_if(cycles, [&](const FundPositionCycle& c) {
            return c.walletId == draft.walletId && c.fundCode == draft.fundCode && c.isOpen();
        });
        if (open != cycles.end())
            active = &*open;
    }

    FundTransactionDraft prepared = draft;
    if (active) {
        // Also when the draft named a deleted or unknown cycle: under that id it could never be
        // confirmed.
        prepared.positionCycleId = active->id;
    } else if (draft.type == LedgerTransactionType::BUY) {
        const std::string id = firstBuyCycleId(draft, cycles, drafts, futureCycleId);
        if (common::isLedgerBlank(id))
            throw LedgerError::invalidInput("首次建仓周期 ID 不能为空");
        prepared.positionCycleId = id;
    }

    if (prepared.type == LedgerTransactionType::SELL) {
        if (!active)
            throw LedgerError::cycleNotFound("卖出记录缺少活动持仓周期");
        const double sellable = LedgerReplayEngine::replay(*active, transactions).currentShares;
        double reserved = 0.0;
        for (const auto& d : drafts)
            if (d.positionCycleId == active->id && d.type == LedgerTransactionType::SELL && d.isOpen())
                reserved += d.reservedShares;
        if (reserved + prepared.reservedShares > sellable + kShareEpsilon)
            throw LedgerError::oversold("可卖份额不足：已有预留 " + common::formatDouble(reserved) + " + 本次 " +
                                        common::formatDouble(prepared.reservedShares) + " > 可卖 " +
                                        common::formatDouble(sellable));
    }
    return {prepared, false};
}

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
