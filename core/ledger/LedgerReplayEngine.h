#pragma once

#include "core/ledger/CycleProjection.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/LedgerError.h"

#include <optional>
#include <span>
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
    // The same over a cycle's transactions already picked out (CycleTransactionIndex); others of
    // the span are skipped as above.
    static CycleProjection replayIndexed(const FundPositionCycle& cycle,
                                         std::span<const FundTransaction* const> cycleTransactions);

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

// The replay one transaction at a time, for a walk that needs the state before each of a run of
// sales (a correction recomputing every later sale) without replaying each prefix again.
class CycleReplayWalk {
  public:
    explicit CycleReplayWalk(const FundPositionCycle& cycle);

    // The next live transaction of the cycle in replay order. Fails with LEDGER_OVERSOLD; the
    // walk then stays at that failure, as a replay of any longer prefix would.
    void apply(const FundTransaction& tx);

    // What LedgerReplayEngine::averageCostBefore gives for a sale after the transactions
    // applied so far; the failure of an apply again.
    std::optional<double> averageCost() const;

    CycleProjection projection() const;

  private:
    const FundPositionCycle& cycle_;
    double shares_ = 0.0;
    std::optional<double> costAmount_{};
    bool costUnknown_ = false;
    double realizedProfit_ = 0.0;
    bool profitUnknown_ = false;
    double cashDividendIncome_ = 0.0;
    bool hasEvents_ = false;
    std::optional<LedgerError> failure_{};
};

} // namespace lkx::ledger
