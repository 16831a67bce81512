// Draft cancellation and replay marks.
#include "app/models/RegularInvestmentRows.h"
#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/RiPeriodTransitions.h"
#include "core/common/Enum.h"
#include "core/ledger/LedgerCommandPlanner.h"

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

void FundLedgerService::cancelDraft(const std::string& draftId)
{
    cancelDraftInternal(draftId, std::nullopt);
}

void FundLedgerService::cancelRiDraft(const std::string& draftId, const std::string& reasonRaw)
{
    cancelDraftInternal(draftId, reasonRaw);
}

void FundLedgerService::cancelDraftInternal(const std::string& draftId,
                                            const std::optional<std::string>& riCancelReason)
{
    auto draft = liveDraft(draftId);
    if (!draft)
        throw FundLedgerError("LEDGER_INVALID_INPUT", "待确认记录不存在：" + FundLedgerRules::upperId(draftId));
    auto period = models::RegularInvestmentRows(context_).periodByDraftId(draft->id);
    if (period && !riCancelReason)
        throw RiCommandError::cancelReasonRequired();
    const std::int64_t now = nowMs();
    const auto cancelled = ledger::LedgerCommandPlanner::cancelDraft(StoredLedgerConversion::coreDraft(*draft), now);
    draft->statusRaw = "CANCELLED";
    draft->cancelledAt = cancelled.cancelledAt;
    draft->reservedShares = cancelled.reservedShares;
    // The replay state the core decided, as it is.
    draft->replayStatusRaw = std::string(lkx::common::enumName(cancelled.replayStatus));
    draft->replayErrorCode = cancelled.replayErrorCode;
    draft->updatedAt = cancelled.updatedAt;
    LedgerChange change{.drafts = {*draft}};
    if (period)
        change.riPeriods.push_back(RiPeriodTransitions::cancel(*period, *riCancelReason, now));
    commit(change);
    recordAnalytics("cancel_draft", {{"holdingType", "fund"}});
    if (period)
        recordAnalytics("regular_investment", {{"recordType", "cancel"}});
}

void FundLedgerService::markReplay(const std::string& draftId, const std::string& status,
                                   std::optional<std::string> errorCode)
{
    // Confirmed drafts are soft-deleted: the replay of their history is what this marks.
    auto draft = adapter_.draft(FundLedgerRules::lowerId(draftId));
    if (!draft)
        throw FundLedgerError("LEDGER_INVALID_INPUT",
                              "无效的回放状态或待确认记录：" + FundLedgerRules::upperId(draftId));
    auto replayStatus = ledger::LedgerReplayStatus::NONE;
    if (status == "PENDING")
        replayStatus = ledger::LedgerReplayStatus::PENDING;
    else if (status == "FAILED")
        replayStatus = ledger::LedgerReplayStatus::FAILED;
    else if (status == "COMPLETED")
        replayStatus = ledger::LedgerReplayStatus::COMPLETED;
    const auto marked = ledger::LedgerCommandPlanner::markReplay(StoredLedgerConversion::coreDraft(*draft),
                                                                 replayStatus, std::move(errorCode), nowMs());
    draft->replayStatusRaw = status;
    draft->replayErrorCode = marked.replayErrorCode;
    draft->updatedAt = marked.updatedAt;
    commit({.drafts = {*draft}});
}

} // namespace larkspur::services
