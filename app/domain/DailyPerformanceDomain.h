#pragma once

#include <cstdint>

// The app's day convention: an epoch day is a day of the China market's calendar (UTC+8), so a
// day number means the same on a machine in any zone. Every day the app stores, hands to the core
// or shows goes through these two conversions.
namespace larkspur::domain::DailyPerformanceDomain {

// The China market day of an instant (epoch milliseconds); days before 1970 are negative.
std::int64_t epochDay(std::int64_t epochMs);

// The start (00:00 in China) of an epoch day, as epoch milliseconds; a day too far out to be
// written in milliseconds gives the start of day 0.
std::int64_t date(std::int64_t epochDay);

} // namespace larkspur::domain::DailyPerformanceDomain
