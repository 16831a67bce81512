#pragma once

#include "app/models/FundPositionCycle.h"
#include "app/models/FundTransaction.h"
#include "app/models/FundTransactionDraft.h"
#include "app/models/LedgerRebuildTaskDO.h"
#include "app/models/StockPositionCycleDO.h"
#include "app/models/StockTransactionDO.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerRebuildTask.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <optional>

namespace larkspur::models {

// Stored ledger rows to core records and back.
//
// Row to record never fails: ids become lower-case UUID text, and a raw text that names no entry
// reads as the vocabulary's fallback. Record to row refuses a required id that is not UUID text
// with LedgerError LEDGER_INVALID_INPUT (a fresh random id would orphan every row that points to
// it); an optional id that is not UUID text is left out. Upper-case UUID text is stored lower case.
struct StoredLedgerConversion {
    static lkx::ledger::FundPositionCycle coreCycle(const FundPositionCycle& row);
    static FundPositionCycle storedCycle(const lkx::ledger::FundPositionCycle& cycle);

    static lkx::ledger::FundTransaction coreTransaction(const FundTransaction& row);
    static FundTransaction storedTransaction(const lkx::ledger::FundTransaction& transaction);

    static lkx::ledger::FundTransactionDraft coreDraft(const FundTransactionDraft& row);
    static FundTransactionDraft storedDraft(const lkx::ledger::FundTransactionDraft& draft);

    static lkx::ledger::stock::StockPositionCycle coreStockCycle(const StockPositionCycleDO& row);
    static StockPositionCycleDO storedStockCycle(const lkx::ledger::stock::StockPositionCycle& cycle);

    static lkx::ledger::stock::StockTransaction coreStockTransaction(const StockTransactionDO& row);
    static StockTransactionDO storedStockTransaction(const lkx::ledger::stock::StockTransaction& fact);

    static lkx::ledger::LedgerRebuildTask coreRebuildTask(const LedgerRebuildTaskDO& row);
    static LedgerRebuildTaskDO storedRebuildTask(const lkx::ledger::LedgerRebuildTask& task);

    static lkx::ledger::FifoAllocation coreAllocation(const FifoAllocationCodable& allocation);

    // What a write must refuse before a row is stored: a required id that is not UUID text, or a
    // raw text that names no entry of its vocabulary (exact, case-sensitive). Reads fall back
    // instead, but a write that let "sell" through would be replayed as a BUY.
    // LEDGER_INVALID_INPUT naming the row, the field and the text; nothing when the row is sound.
    static std::optional<lkx::ledger::LedgerError> rowFault(const FundPositionCycle& row);
    static std::optional<lkx::ledger::LedgerError> rowFault(const FundTransaction& row);
    static std::optional<lkx::ledger::LedgerError> rowFault(const FundTransactionDraft& row);
    static std::optional<lkx::ledger::LedgerError> rowFault(const StockPositionCycleDO& row);
    static std::optional<lkx::ledger::LedgerError> rowFault(const StockTransactionDO& row);
    static FifoAllocationCodable storedAllocation(const lkx::ledger::FifoAllocation& allocation);
};

} // namespace larkspur::models
