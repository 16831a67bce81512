#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lkx::common {

inline constexpr std::int64_t kMillisPerDay = 86'400'000;

// The China market's calendar day of an instant: epoch ms shifted by the fixed UTC+8 offset,
// floored. Everything in the core that turns an instant into a trading day goes through here,
// so that an action between 00:00 and 07:59 Beijing time is not dated a day early.
inline constexpr std::int64_t kChinaOffsetMillis = 8LL * 3'600'000;

constexpr std::int64_t chinaEpochDay(std::int64_t epochMs)
{
    // Offset after the division, so that no instant overflows on the way.
    std::int64_t day = epochMs / kMillisPerDay;
    std::int64_t msOfDay = epochMs % kMillisPerDay;
    if (msOfDay < 0) {
        --day;
        msOfDay += kMillisPerDay;
    }
    return msOfDay + kChinaOffsetMillis >= kMillisPerDay ? day + 1 : day;
}

// The minute of the China market's day (0 to 1439) at which an instant falls.
constexpr std::int32_t chinaMinuteOfDay(std::int64_t epochMs)
{
    std::int64_t msOfDay = epochMs % kMillisPerDay;
    if (msOfDay < 0)
        msOfDay += kMillisPerDay;
    return static_cast<std::int32_t>((msOfDay + kChinaOffsetMillis) % kMillisPerDay / 60'000);
}

// Floor division of epoch ms by one day (the UTC day).
constexpr std::int64_t utcEpochDay(std::int64_t epochMs)
{
    std::int64_t day = epochMs / kMillisPerDay;
    if (epochMs % kMillisPerDay < 0)
        --day;
    return day;
}

// A day of the proleptic Gregorian calendar.
struct CivilDate {
    std::int64_t year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
};

// Epoch day <-> civil date (H. Hinnant's algorithms) on 64-bit days, exact for days before 1970 too.
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

constexpr CivilDate civilFromDays(std::int64_t z)
{
    z += 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

constexpr bool isLeapYear(std::int64_t y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

constexpr int daysInMonth(std::int64_t y, int m)
{
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[static_cast<std::size_t>(m - 1)];
}

} // namespace lkx::common
