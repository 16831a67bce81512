#pragma once

#include "marketdata/time/TradingSessionClock.h"

#include <cstdint>
#include <optional>
#include <string_view>

// May a fund quote request ask for an intraday NAV estimate now? Only once the market has opened
// on a trading day (09:30 China time onward, the rest of that day included). The caller hands in
// the moment, the holiday calendar's off days and, for automatic refreshes, the user's switch.
namespace larkspur::domain::FundQuoteRequestPolicy {

// The preference key of the switch and its default, from the core refresh policy.
std::string_view useEstimateKey();
bool defaultUseEstimate();

// Whether the market has opened by `nowEpochMs` on a trading day.
bool marketHasOpened(std::int64_t nowEpochMs, const lkx::marketdata::time::OffDayPredicate& isOffDay);

// Automatic refreshes. `storedUseEstimate` is the value stored under useEstimateKey() when it is a
// Boolean, nothing when none is stored or it has another type (then the default holds).
bool automaticAllowsEstimate(std::optional<bool> storedUseEstimate, std::int64_t nowEpochMs,
                             const lkx::marketdata::time::OffDayPredicate& isOffDay);

// The fund detail page: the user's switch does not apply.
bool detailAllowsEstimate(std::int64_t nowEpochMs, const lkx::marketdata::time::OffDayPredicate& isOffDay);

} // namespace larkspur::domain::FundQuoteRequestPolicy
