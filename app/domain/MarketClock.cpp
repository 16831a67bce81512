#include "app/domain/MarketClock.h"

#include "app/domain/DailyPerformanceDomain.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "core/common/Clock.h"

namespace larkspur::domain {

namespace {

// The shared calendar lives for the whole process; the pointer only borrows it.
std::shared_ptr<const lkx::ledger::stock::TradingCalendar> sharedCalendar()
{
    return {std::shared_ptr<void>{}, &services::sharedTradingCalendar()};
}

} // namespace

bool MarketClock::isTradingToday() const
{
    return isTradingDay(DailyPerformanceDomain::epochDay(nowMs()));
}

const MarketClock& MarketClock::system()
{
    static const MarketClock clock{lkx::common::systemEpochMillis, sharedCalendar()};
    return clock;
}

} // namespace larkspur::domain
