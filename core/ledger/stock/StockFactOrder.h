#pragma once

#include "core/ledger/stock/StockTransaction.h"

#include <span>
#include <vector>

namespace lkx::ledger::stock {

// The one order in which a stock cycle's facts are replayed: tradeDate, then eventSequence, then
// id (plain byte order), stable, deleted facts left out.
struct StockFactOrder {
    static bool before(const StockTransaction& a, const StockTransaction& b);

    // The live facts in replay order, as pointers into the given list.
    static std::vector<const StockTransaction*> live(std::span<const StockTransaction> facts);
};

} // namespace lkx::ledger::stock
