#pragma once

#include <cstdint>

namespace lkx::ledger::stock {

// The core's question to the app whether a day is an A-share trading day. Called synchronously
// on the thread that runs the rule; it must answer for any day, past or future.
class TradingCalendar {
  public:
    virtual ~TradingCalendar() = default;
    virtual bool isTradingDay(std::int64_t epochDay) const = 0;
};

} // namespace lkx::ledger::stock
