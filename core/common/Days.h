#pragma once

#include <cstdint>

namespace lkx::common {

inline constexpr std::int64_t kMillisPerDay = 86'400'000;

// The China market's calendar day of an instant: epoch ms shifted by the fixed UTC+8 offset,
// floored. Everything in the core that turns an instant into a trading day goes through here,
// so that an action between 00:00 and 07:59 Beijing time is not dated a day early.
constexpr std::int64_t chinaEpochDay(std::int64_t epochMs)
{
    constexpr std::int64_t offset = 8LL * 3'600'000;
    const std::int64_t shifted = epochMs + offset;
    std::int64_t day = shifted / kMillisPerDay;
    if (shifted % kMillisPerDay < 0)
        --day;
    return day;
}

// Floor division of epoch ms by one day (the UTC day).
constexpr std::int64_t utcEpochDay(std::int64_t epochMs)
{
    std::int64_t day = epochMs / kMillisPerDay;
    if (epochMs % kMillisPerDay < 0)
        --day;
    return day;
}

} // namespace lkx::common
