#pragma once

#include "core/common/Enum.h"

namespace lkx::ledger::stock {

// BUY and SELL carry quantity and price; CASH_DIVIDEND carries cash and changes no share count.
LKX_ENUM(StockTransactionType, BUY, SELL, CASH_DIVIDEND)

// RAW_EXECUTION: the price the trade was executed at. QFQ_NORMALIZED: the price already restated
// on the forward-adjusted basis of the security's daily closes.
LKX_ENUM(StockPriceBasis, RAW_EXECUTION, QFQ_NORMALIZED)

} // namespace lkx::ledger::stock
