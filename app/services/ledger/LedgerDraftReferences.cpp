#include "app/models/RegularInvestmentRows.h"
#include "app/models/StoreContext.h"
#include "app/models/StoreErrors.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerCommandPlanner.h"

#include <algorithm>
#include <cctype>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

namespace {

// Saves, or rolls the whole context back; a failed read counts as a failed operation too.
template <class Work> auto saving(models::StoreContext& context, Work work)
{
    try {
        return work();
    } catch (const models::StoreSaveError& e) {
        throw LedgerStoreError::saveFailed(e.what());
    } catch (const std::exception& e) {
        context.rollback();
        throw LedgerStoreError::saveFailed(e.what());
    }
}

} // namespace

std::string LedgerFrozenState::positionKey(const std::string& walletId, const std::string& fundCode)
{
    return lkx::common::asciiLower(walletId) + "|" + fundCode;
}

LedgerFrozenState LedgerStoreAdapter::frozenState(std::int64_t nowEpochDay) const
{
    LedgerFrozenState state;
    // Two reads the store answers from its indexes: of tens of thousands of drafts, most are
    // deleted and done with, and only the few in play are read. The result is sets, so a draft
    // found by both reads counts once.
    auto freezing = context_.fetch<models::FundTransactionDraft>(
        {.where = "deletedAt IS NULL AND navDate < ? AND statusRaw <> 'CANCELLED'", .params = {nowEpochDay}});
    auto replaying = context_.fetch<models::FundTransactionDraft>(
        {.where = "replayStatusRaw IN ('PENDING', 'FAILED') AND navDate < ?", .params = {nowEpochDay}});
    freezing.insert(freezing.end(), std::make_move_iterator(replaying.begin()),
                    std::make_move_iterator(replaying.end()));
    for (const auto& d : freezing) {
        state.frozenFundCodes.insert(d.fundCode);
        state.frozenPositionKeys.insert(LedgerFrozenState::positionKey(d.walletId, d.fundCode));
        state.frozenWalletIds.insert(lkx::common::asciiLower(d.walletId));
    }
    std::map<std::string, std::set<std::string>> activeCodes;
    for (const auto& c : context_.fetch<models::FundPositionCycle>(
             {.where = "closedAt IS NULL AND deletedAt IS NULL", .orderBy = "rowid"}))
        activeCodes[lkx::common::asciiLower(c.walletId)].insert(c.fundCode);
    for (const auto& entry : activeCodes) {
        const std::string& walletId = entry.first;
        auto& coverage = state.confirmedCoverage[walletId];
        coverage.total = static_cast<std::int64_t>(entry.second.size());
        coverage.confirmed = std::ranges::count_if(entry.second, [&](const std::string& code) {
            return !state.frozenPositionKeys.contains(LedgerFrozenState::positionKey(walletId, code));
        });
    }
    return state;
}

void LedgerStoreAdapter::refreshDraftReference(const std::string& draftId, std::optional<double> referenceNav,
                                               std::optional<std::int64_t> referenceNavDate)
{
    saving(context_, [&] {
        auto row = draft(lkx::common::asciiLower(draftId));
        if (!row)
            return;
        const std::int64_t nowMs = now_();
        const auto refreshed = ledger::LedgerCommandPlanner::refreshDraftReference(
            StoredLedgerConversion::coreDraft(*row), referenceNav, referenceNavDate, nowMs);
        const bool ready = refreshed.status == ledger::LedgerDraftStatus::READY_TO_CONFIRM;
        models::RegularInvestmentRows riRows(context_);
        auto period = riRows.periodByDraftId(lkx::common::asciiLower(row->id));
        const bool markPeriod = period && period->statusRaw == "WAITING_NAV" && ready;
        const bool draftChanged = refreshed.updatedAt != row->updatedAt;
        if (!draftChanged && !markPeriod)
            return;
        if (draftChanged) {
            if (ready)
                row->statusRaw = "READY_TO_CONFIRM";
            row->referenceOfficialNav = refreshed.referenceOfficialNav;
            row->readyAt = refreshed.readyAt;
            row->updatedAt = refreshed.updatedAt;
            context_.update(*row);
        }
        if (markPeriod) {
            period->statusRaw = "READY_TO_CONFIRM";
            period->updatedAt = nowMs;
            riRows.stagePeriod(*period);
        }
        context_.save();
    });
}

int LedgerStoreAdapter::repairOpenDraftTradeDates(const lkx::marketdata::time::OffDayPredicate& isOffDay,
                                                  const ConfirmationLag& confirmationLag)
{
    return saving(context_, [&] {
        const std::int64_t nowMs = now_();
        int repaired = 0;
        for (auto& row : context_.fetch<models::FundTransactionDraft>(
                 {.where = "deletedAt IS NULL AND statusRaw <> 'CANCELLED' AND typeRaw IN ('BUY', 'SELL') AND "
                           "orderDate IS NOT NULL AND before1500 IS NOT NULL",
               .orderBy = "rowid"})) {
            const auto schedule = lkx::marketdata::time::TradingSessionClock::shared().tradeDateSchedule(
                *row.orderDate, *row.before1500, isOffDay, std::max(1, confirmationLag(row.fundCode)));
            const bool navDayMoved = row.navDate != schedule.navDate;
            // With the NAV day right, a confirmation day on or after it that differs from the lag
            // was set by hand (a slow platform, a late QDII confirmation): it stays.
            const bool confirmationUnusable = !row.confirmationDate || *row.confirmationDate < schedule.navDate;
            if (!navDayMoved && !confirmationUnusable)
                continue;
            row.navDate = schedule.navDate;
            row.confirmationDate = schedule.confirmationDate;
            row.referenceOfficialNav.reset();
            row.statusRaw = "PENDING_NAV";
            row.readyAt.reset();
            row.notifiedAt.reset();
            row.updatedAt = nowMs;
            context_.update(row);
            ++repaired;
        }
        if (repaired > 0)
            context_.save();
        return repaired;
    });
}

} // namespace larkspur::services
