#pragma once

#include "core/ledger/CycleProjection.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"

#include <optional>
#include <vector>

namespace lkx::ledger {

// The single definition of a cycle's figures: its opening baseline and confirmed transactions
// replayed into shares held, cost, average cost, realised sell profit and cash dividends.
// Stateless; a sale of more shares than held at its place in the order is LEDGER_OVERSOLD.
//
// A sale's realised profit is net proceeds less the cost it removes, money(shares x cost / held)
// with the unrounded average. The sell enrichment stores exactly this figure on the sale, so the
// sale's own profit and its share of the cycle's total are one number.
struct LedgerReplayEngine {
    // Takes the transactions of the cycle (by positionCycleId) that are not deleted, in any order.
    static CycleProjection replay(const FundPositionCycle& cycle, const std::vector<FundTransaction>& transactions);

    // A stable sort by confirmation day (undated first), creation instant, then id.
    static std::vector<FundTransaction> sortTransactions(const std::vector<FundTransaction>& transactions);
    static bool replayOrderBefore(const FundTransaction& a, const FundTransaction& b);

    // The unrounded average cost a sale is charged at its place in the replay order: the cycle's
    // transactions that come before it replayed, cost / shares. Absent when the sale has no known
    // cost basis there (cost unknown, no cost amount, or no shares held).
    static std::optional<double> averageCostBefore(const FundPositionCycle& cycle,
                                                   const std::vector<FundTransaction>& transactions,
                                                   const FundTransaction& sale);
};

} // namespace lkx::ledger
