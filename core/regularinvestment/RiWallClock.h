#pragma once

#include "core/common/Days.h"

#include <cstdint>

namespace lkx::regularinvestment {

// The feature's wall clock: mainland China time, a fixed 8 hours east of UTC without daylight
// saving. Floor arithmetic throughout, so instants before 1970 fall on the right day.
struct RiWallClock {
    static constexpr std::int64_t OFFSET_MILLIS = common::kChinaOffsetMillis;
    static constexpr std::int64_t MILLIS_PER_DAY = common::kMillisPerDay;
    static constexpr std::int64_t MILLIS_PER_MINUTE = 60'000;

    static constexpr std::int64_t epochDayOf(std::int64_t nowMillis) { return common::chinaEpochDay(nowMillis); }
    // 0 to 1439.
    static constexpr std::int32_t minuteOfDayOf(std::int64_t nowMillis) { return common::chinaMinuteOfDay(nowMillis); }
    static constexpr std::int32_t civilYearOf(std::int64_t epochDay)
    {
        return static_cast<std::int32_t>(common::civilFromDays(epochDay).year);
    }
    // The instant at which that minute of that day begins.
    static constexpr std::int64_t triggerEpochMillis(std::int64_t epochDay, std::int32_t minuteOfDay)
    {
        return epochDay * MILLIS_PER_DAY + std::int64_t{minuteOfDay} * MILLIS_PER_MINUTE - OFFSET_MILLIS;
    }
};

// Civil dates of the proleptic Gregorian calendar, as the schedule counts them.
struct RiDateMath {
    static constexpr common::CivilDate civilOf(std::int64_t epochDay) { return common::civilFromDays(epochDay); }
    static constexpr std::int64_t epochDayOf(std::int64_t year, int month, int day)
    {
        return common::daysFromCivil(year, month, day);
    }
    static constexpr int monthLength(std::int64_t year, int month) { return common::daysInMonth(year, month); }
};

} // namespace lkx::regularinvestment
