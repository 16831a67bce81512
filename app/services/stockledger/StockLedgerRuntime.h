#pragma once

#include "app/services/stockledger/StockLedgerService.h"

#include <memory>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// The stock ledger service of a store context: the one already held for that context, or a new
// one over it and the shared trading calendar. Remembered without being kept alive. GUI thread.
std::shared_ptr<StockLedgerService> stockService(models::StoreContext& context);

} // namespace larkspur::services
