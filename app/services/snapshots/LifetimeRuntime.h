#pragma once

#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/snapshots/PortfolioLifetimeService.h"
#include "app/services/stockledger/StockSpreadQueries.h"

#include <functional>
#include <memory>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// Hands out the lifetime-return service of a store context: the same one while anybody holds it,
// so that its remembered price answers are shared, and a fresh one (with nothing remembered) once
// it was let go. GUI thread only.
class LifetimeRuntime {
  public:
    // The stock ledger of a context, asked once per new service. Required.
    using StockQueriesFactory = std::function<std::shared_ptr<StockLedgerQueries>(models::StoreContext& context)>;

    explicit LifetimeRuntime(StockQueriesFactory stockQueries) : stockQueries_(std::move(stockQueries)) {}

    std::shared_ptr<PortfolioLifetimeService> lifetimeService(models::StoreContext& context)
    {
        return services_.get(
            &context, [&] { return std::make_shared<PortfolioLifetimeService>(context, stockQueries_(context)); });
    }

  private:
    StockQueriesFactory stockQueries_;
    PerContextServices<PortfolioLifetimeService> services_{};
};

// The process's lifetime-return service of a context, over that context's stock ledger service
// (`stockService`), which it keeps alive. GUI thread only.
std::shared_ptr<PortfolioLifetimeService> lifetimeService(models::StoreContext& context);

} // namespace larkspur::services
