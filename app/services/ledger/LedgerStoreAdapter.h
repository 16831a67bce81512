#pragma once

#include "app/models/FundPositionCycle.h"
#include "app/models/FundTransaction.h"
#include "app/models/FundTransactionDraft.h"
#include "app/models/RegularInvestmentPeriodDO.h"
#include "app/models/RegularInvestmentPlanDO.h"
#include "app/models/RegularInvestmentScheduleRevisionDO.h"
#include "app/models/StockPositionCycleDO.h"
#include "app/models/StockTransactionDO.h"
#include "app/services/ledger/LedgerFrozenState.h"
#include "app/services/ledger/LedgerStoreError.h"
#include "core/common/Clock.h"
#include "marketdata/time/TradingSessionClock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// One ledger change: the rows to write, each by its id.
struct LedgerChange {
    std::vector<models::FundPositionCycle> cycles{};
    std::vector<models::FundTransaction> transactions{};
    std::vector<models::FundTransactionDraft> drafts{};
    std::vector<models::StockPositionCycleDO> stockCycles{};
    std::vector<models::StockTransactionDO> stockTransactions{};
    // Plans by id, revisions and periods by natural key; a removed plan loses its periods and
    // revisions first.
    std::vector<models::RegularInvestmentPlanDO> riPlans{};
    std::vector<models::RegularInvestmentScheduleRevisionDO> riRevisions{};
    std::vector<models::RegularInvestmentPeriodDO> riPeriods{};
    std::vector<std::string> removedRiPlanIds{};
};

// The single validated write path of ledger rows, and their plain reads. Holds no state beyond
// the context: every read goes to it, so rows written but not yet saved are seen. Reads include
// soft-deleted rows, in store order; a failing read throws StoreReadError rather than passing
// for an empty ledger. GUI thread only, like the context.
class LedgerStoreAdapter {
  public:
    using EpochMillis = std::function<std::int64_t()>;
    // Confirmation lag in trading days of a fund's subscriptions.
    using ConfirmationLag = std::function<std::int32_t(const std::string& fundCode)>;

    explicit LedgerStoreAdapter(models::StoreContext& context, EpochMillis now = lkx::common::systemEpochMillis)
        : context_(context), now_(std::move(now))
    {
    }

    std::vector<models::FundPositionCycle> cycles() const;
    std::vector<models::FundTransaction> transactions() const;
    std::vector<models::FundTransactionDraft> drafts() const;
    std::vector<models::StockPositionCycleDO> stockCycles() const;
    std::vector<models::StockTransactionDO> stockTransactions() const;

    std::vector<models::FundTransaction> transactionsOfCycle(const std::string& cycleId) const;
    // The rows of one fund in one account, and the rows of one operation: what a single command
    // reads instead of the whole ledger (all indexed).
    std::vector<models::FundPositionCycle> cyclesOfFund(const std::string& walletId, const std::string& fundCode) const;
    std::vector<models::FundTransactionDraft> draftsOfFund(const std::string& walletId,
                                                           const std::string& fundCode) const;
    std::vector<models::FundTransactionDraft> draftsWithOperation(const std::string& operationId) const;
    std::vector<models::FundTransaction> transactionsWithOperation(const std::string& operationId) const;
    std::vector<models::StockTransactionDO> stockTransactionsOfCycle(const std::string& cycleId) const;

    // By primary key, soft-deleted rows included.
    std::optional<models::FundPositionCycle> cycle(const std::string& id) const;
    std::optional<models::FundTransaction> transaction(const std::string& id) const;
    std::optional<models::FundTransactionDraft> draft(const std::string& id) const;
    std::optional<models::StockPositionCycleDO> stockCycle(const std::string& id) const;
    std::optional<models::StockTransactionDO> stockTransaction(const std::string& id) const;

    // Checks every row (ids, raw texts, then the core's structural validators; fund cycles get
    // the first two only), writes each by id and saves once. A stored row with the same id takes
    // every field of the incoming one, its deletion mark included, except that fund transactions
    // and drafts keep their settlementAccountId. Later rows with an id already written win.
    // Regular-investment plans, periods and revisions are checked in that order (raw texts, then
    // the core's plan validator; a revision by its own fields only) and staged as they come.
    // Any refusal or failure rolls the whole context back, so nothing half-made is saved later
    // by an unrelated save: LedgerStoreError::validation or ::saveFailed.
    void commit(const LedgerChange& change);

    // Drafts whose NAV day lies before `nowEpochDay` and that are still open, or whose replay is
    // pending or failed, freeze their position.
    LedgerFrozenState frozenState(std::int64_t nowEpochDay) const;

    // Stores the official NAV of the draft's own NAV day on it (a pending draft becomes ready to
    // confirm, and a regular-investment period waiting for that NAV moves along) and saves.
    // Nothing happens for an unknown id or a NAV of another day. LedgerStoreError::saveFailed.
    void refreshDraftReference(const std::string& draftId, std::optional<double> referenceNav,
                               std::optional<std::int64_t> referenceNavDate);

    // Recomputes the NAV day of open buy and sell drafts from the order day with the current
    // holidays; a draft whose NAV day moved gets it and the confirmation day of its fund's own
    // lag, and goes back to PENDING_NAV. A confirmation day on or after a right NAV day is kept
    // (it may be set by hand); a missing or earlier one is recomputed. Saves when something was
    // repaired; returns how many. LedgerStoreError::saveFailed.
    int repairOpenDraftTradeDates(const lkx::marketdata::time::OffDayPredicate& isOffDay,
                                  const ConfirmationLag& confirmationLag);

  private:
    models::StoreContext& context_;
    EpochMillis now_;
};

} // namespace larkspur::services
