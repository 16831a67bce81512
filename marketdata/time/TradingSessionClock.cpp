#include "marketdata/time/TradingSessionClock.h"

#include "core/common/DoubleText.h"
#include "marketdata/time/ExchangeTime.h"

#include <stdexcept>
#include <string>

namespace lkx::marketdata::time {
namespace {

constexpr int kScanLimit = 366;

bool isWeekend(std::int64_t epochDay)
{
    return TradingSessionClock::isoWeekday(epochDay) >= 6;
}

OffDayPredicate byDate(const HolidayPredicate& isHoliday)
{
    return [&isHoliday](std::int64_t day) { return isHoliday(TradingSessionClock::dateOf(day)); };
}

std::int64_t epochDayOfDateTime(const date::local_seconds& dateTime)
{
    return date::floor<date::days>(dateTime).time_since_epoch().count();
}

std::int32_t minuteOfDateTime(const date::local_seconds& dateTime)
{
    const auto sinceMidnight = dateTime - date::floor<date::days>(dateTime);
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::minutes>(sinceMidnight).count());
}

} // namespace

const TradingSessionClock& TradingSessionClock::shared()
{
    static const TradingSessionClock instance;
    return instance;
}

int TradingSessionClock::isoWeekday(std::int64_t epochDay)
{
    std::int64_t r = (epochDay + 3) % 7;
    if (r < 0)
        r += 7;
    return static_cast<int>(r) + 1;
}

std::int64_t TradingSessionClock::epochDayOf(const date::year_month_day& d)
{
    return date::sys_days(d).time_since_epoch().count();
}

date::year_month_day TradingSessionClock::dateOf(std::int64_t epochDay)
{
    return date::year_month_day(date::sys_days(date::days(epochDay)));
}

bool TradingSessionClock::isTradingEpochDay(std::int64_t epochDay, const OffDayPredicate& isOffDay) const
{
    return !isWeekend(epochDay) && !isOffDay(epochDay);
}

bool TradingSessionClock::isTradingDay(const date::year_month_day& d, const HolidayPredicate& isHoliday) const
{
    return isTradingEpochDay(epochDayOf(d), byDate(isHoliday));
}

bool TradingSessionClock::isTradingAt(std::int64_t epochDay, std::int32_t minuteOfDay,
                                      const OffDayPredicate& isOffDay) const
{
    if (!isTradingEpochDay(epochDay, isOffDay))
        return false;
    return (minuteOfDay >= OPEN_MINUTE && minuteOfDay <= MIDDAY_MINUTE) ||
           (minuteOfDay >= RESUME_MINUTE && minuteOfDay <= CLOSE_MINUTE);
}

bool TradingSessionClock::isTradingTime(const date::local_seconds& dateTime, const HolidayPredicate& isHoliday) const
{
    return isTradingAt(epochDayOfDateTime(dateTime), minuteOfDateTime(dateTime), byDate(isHoliday));
}

bool TradingSessionClock::hasOpenedAt(std::int64_t epochDay, std::int32_t minuteOfDay,
                                      const OffDayPredicate& isOffDay) const
{
    return isTradingEpochDay(epochDay, isOffDay) && minuteOfDay >= OPEN_MINUTE;
}

bool TradingSessionClock::hasOpenedToday(const date::local_seconds& dateTime, const HolidayPredicate& isHoliday) const
{
    return hasOpenedAt(epochDayOfDateTime(dateTime), minuteOfDateTime(dateTime), byDate(isHoliday));
}

TradingSessionSnapshot TradingSessionClock::sessionSnapshot(std::int64_t epochDay, std::int32_t m,
                                                            const OffDayPredicate& isOffDay) const
{
    if (!isTradingEpochDay(epochDay, isOffDay))
        return {TradingPhase::CLOSED, std::nullopt, nextTradingEpochDay(epochDay, isOffDay)};
    if (m < OPEN_MINUTE)
        return {TradingPhase::PRE_MARKET, OPEN_MINUTE - m, std::nullopt};
    if (m <= MIDDAY_MINUTE)
        return {TradingPhase::IN_SESSION_AM, MIDDAY_MINUTE - m, std::nullopt};
    if (m < RESUME_MINUTE)
        return {TradingPhase::MIDDAY_BREAK, RESUME_MINUTE - m, std::nullopt};
    if (m <= CLOSE_MINUTE)
        return {TradingPhase::IN_SESSION_PM, CLOSE_MINUTE - m, std::nullopt};
    return {TradingPhase::AFTER_MARKET, std::nullopt, nextTradingEpochDay(epochDay, isOffDay)};
}

std::int64_t TradingSessionClock::scan(std::int64_t start, int step, const OffDayPredicate& isOffDay) const
{
    for (int i = 1; i <= kScanLimit; ++i) {
        const std::int64_t candidate = start + step * i;
        if (!isWeekend(candidate) && !isOffDay(candidate))
            return candidate;
    }
    // A predicate that closes a whole year: settle for the nearest weekday.
    std::int64_t candidate = start + step;
    while (isWeekend(candidate))
        candidate += step;
    return candidate;
}

std::int64_t TradingSessionClock::nextTradingEpochDay(std::int64_t epochDay, const OffDayPredicate& isOffDay) const
{
    return scan(epochDay, +1, isOffDay);
}

std::int64_t TradingSessionClock::previousTradingEpochDay(std::int64_t epochDay, const OffDayPredicate& isOffDay) const
{
    return scan(epochDay, -1, isOffDay);
}

date::year_month_day TradingSessionClock::nextTradingDay(const date::year_month_day& d,
                                                         const HolidayPredicate& isHoliday) const
{
    return dateOf(nextTradingEpochDay(epochDayOf(d), byDate(isHoliday)));
}

std::int64_t TradingSessionClock::expectedLatestNavEpochDay(std::int64_t todayEpochDay, std::int32_t lagTradingDays,
                                                            const OffDayPredicate& isOffDay) const
{
    if (lagTradingDays < 1)
        throw std::invalid_argument("lagTradingDays 必须 >= 1，实际 " + common::formatInt(lagTradingDays));
    std::int64_t day = todayEpochDay;
    for (std::int32_t i = 0; i < lagTradingDays; ++i)
        day = previousTradingEpochDay(day, isOffDay);
    return day;
}

TradeDateSchedule TradingSessionClock::tradeDateSchedule(std::int64_t orderEpochDay, bool before1500,
                                                         const OffDayPredicate& isOffDay,
                                                         std::int32_t confirmationLagTradingDays) const
{
    if (confirmationLagTradingDays < 1)
        throw std::invalid_argument("confirmationLagTradingDays 必须 >= 1，实际 " +
                                    common::formatInt(confirmationLagTradingDays));
    const std::int64_t navDate = before1500 && isTradingEpochDay(orderEpochDay, isOffDay)
                                     ? orderEpochDay
                                     : nextTradingEpochDay(orderEpochDay, isOffDay);
    std::int64_t confirmation = navDate;
    for (std::int32_t i = 0; i < confirmationLagTradingDays; ++i)
        confirmation = nextTradingEpochDay(confirmation, isOffDay);
    return {orderEpochDay, navDate, confirmation};
}

IndexDataTime TradingSessionClock::indexDataTime(std::int64_t quoteTimeEpochMs, std::int64_t refreshEpochMs,
                                                 std::int64_t nowEpochMs, std::int64_t todayEpochDay,
                                                 std::string_view timeZoneId, const OffDayPredicate& isOffDay) const
{
    if (quoteTimeEpochMs >= 1)
        return {quoteTimeEpochMs, IndexDataTimeSource::QUOTE_TIME};
    if (isTradingEpochDay(todayEpochDay, isOffDay))
        return {refreshEpochMs >= 1 ? refreshEpochMs : nowEpochMs, IndexDataTimeSource::REFRESH_TIME};
    // Today has no session, so the last close lies before today; the walk back is the same
    // bounded scan as every other one.
    const std::int64_t lastTradingDay = previousTradingEpochDay(todayEpochDay, isOffDay);
    const auto close = ExchangeTime::atLocalTime(model::LocalDate::ofEpochDay(lastTradingDay), CLOSE_MINUTE / 60,
                                                 CLOSE_MINUTE % 60, 0, timeZoneId);
    if (!close)
        throw std::runtime_error("no close time in zone " + std::string(timeZoneId) + " on epoch day " +
                                 common::formatInt(lastTradingDay));
    return {close->toEpochMilli(), IndexDataTimeSource::LAST_CLOSE};
}

} // namespace lkx::marketdata::time
