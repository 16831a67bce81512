#pragma once

#include "core/ledger/FifoAllocator.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/LedgerReplayEngine.h"

#include <vector>

namespace lkx::ledger {

// Fills a confirmed sale's facts that follow from its cycle's history: the FIFO slices, the gross
// redemption, the net proceeds and the realised profit. Stateless.
struct LedgerSellFactsEnricher {
    // `confirmedTransactions`: the cycle's confirmed transactions as the caller selects them
    // (deleted ones and those of other cycles are skipped). The slices are drawn from the batches
    // they leave; the realised profit is the one the cycle replay books for this sale, priced at
    // the average cost of the transactions before it in replay order. A non-sale, or a sale
    // without shares or confirmed NAV, comes back unchanged. Fails with LEDGER_OVERSOLD.
    static FundTransaction enrich(const FundTransaction& transaction, const FundPositionCycle& cycle,
                                  const std::vector<FundTransaction>& confirmedTransactions);

    // The same in a walk over the cycle in replay order: `fifo` and `replay` have taken in
    // exactly the transactions before the sale, so a run of sales is enriched in one pass.
    // Fails like the walks do (FifoCycleWalk::Declined, LEDGER_OVERSOLD).
    static FundTransaction enrich(const FundTransaction& transaction, const FifoCycleWalk& fifo,
                                  const CycleReplayWalk& replay);
};

} // namespace lkx::ledger
