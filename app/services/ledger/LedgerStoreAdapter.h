#pragma once

#include "app/models/FundPositionCycle.h"
#include "app/models/FundTransaction.h"
#include "app/models/FundTransactionDraft.h"
#include "app/models/StockPositionCycleDO.h"
#include "app/models/StockTransactionDO.h"
#include "app/services/ledger/LedgerStoreError.h"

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
};

// The single validated write path of ledger rows, and their plain reads. Holds no state beyond
// the context: every read goes to it, so rows written but not yet saved are seen. Reads include
// soft-deleted rows, in store order; a failing read throws StoreReadError rather than passing
// for an empty ledger. GUI thread only, like the context.
class LedgerStoreAdapter {
  public:
    explicit LedgerStoreAdapter(models::StoreContext& context) : context_(context) {}

    std::vector<models::FundPositionCycle> cycles() const;
    std::vector<models::FundTransaction> transactions() const;
    std::vector<models::FundTransactionDraft> drafts() const;
    std::vector<models::StockPositionCycleDO> stockCycles() const;
    std::vector<models::StockTransactionDO> stockTransactions() const;

    std::vector<models::FundTransaction> transactionsOfCycle(const std::string& cycleId) const;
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
    // Any refusal or failure rolls the whole context back, so nothing half-made is saved later
    // by an unrelated save: LedgerStoreError::validation or ::saveFailed.
    void commit(const LedgerChange& change);

  private:
    models::StoreContext& context_;
};

} // namespace larkspur::services
