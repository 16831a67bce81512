#include "app/services/snapshots/LifetimeRuntime.h"

#include "app/services/stockledger/StockLedgerRuntime.h"

namespace larkspur::services {

std::shared_ptr<PortfolioLifetimeService> lifetimeService(models::StoreContext& context)
{
    static LifetimeRuntime runtime(
        [](models::StoreContext& c) -> std::shared_ptr<StockLedgerQueries> { return stockService(c); });
    return runtime.lifetimeService(context);
}

} // namespace larkspur::services
