#pragma once

#include "core/ledger/stock/TradingCalendar.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace larkspur::domain {

// What the calculators ask of the outside world: the current instant and whether a China market
// day trades. The app's one is the system clock over the shared trading calendar; tests hand in
// their own.
struct MarketClock {
    std::function<std::int64_t()> nowMs;
    std::shared_ptr<const lkx::ledger::stock::TradingCalendar> calendar;

    // Reads the clock afresh on every call.
    bool isTradingToday() const;
    bool isTradingDay(std::int64_t epochDay) const { return calendar->isTradingDay(epochDay); }

    // The system clock and the process's trading calendar (weekdays without holiday off days).
    static const MarketClock& system();
};

} // namespace larkspur::domain
