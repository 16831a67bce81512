#include "app/services/ledger/LedgerRuntime.h"

namespace larkspur::services {

PlatformTradingCalendar& sharedTradingCalendar()
{
    static PlatformTradingCalendar calendar;
    return calendar;
}

} // namespace larkspur::services
