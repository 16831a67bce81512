#include "app/services/stockledger/StockLedgerRuntime.h"

#include "app/services/ledger/LedgerRuntime.h"

namespace larkspur::services {

std::shared_ptr<StockLedgerService> stockService(models::StoreContext& context)
{
    static PerContextServices<StockLedgerService> services;
    return services.get(&context,
                        [&] { return std::make_shared<StockLedgerService>(context, sharedTradingCalendar()); });
}

} // namespace larkspur::services
