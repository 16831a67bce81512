#pragma once

#include "core/common/Record.h"

#include <date/date.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace lkx::marketdata::time {

LKX_ENUM(TradingPhase, PRE_MARKET, IN_SESSION_AM, MIDDAY_BREAK, IN_SESSION_PM, AFTER_MARKET, CLOSED)
LKX_ENUM(IndexDataTimeSource, QUOTE_TIME, REFRESH_TIME, LAST_CLOSE)

struct TradingSessionSnapshot {
    TradingPhase phase = TradingPhase::CLOSED;
    // Minutes to the next edge of the day; only before the open, in a session or at midday.
    std::optional<std::int32_t> minutesToNextEdge{};
    // Only after the close and on days without trading.
    std::optional<std::int64_t> nextTradingEpochDay{};

    static constexpr std::string_view kTypeName = "TradingSessionSnapshot";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        return lkx::common::FieldList{required("phase", &TradingSessionSnapshot::phase),
                                      field("minutesToNextEdge", &TradingSessionSnapshot::minutesToNextEdge),
                                      field("nextTradingEpochDay", &TradingSessionSnapshot::nextTradingEpochDay)};
    }
    LKX_RECORD(TradingSessionSnapshot)
};

struct TradeDateSchedule {
    std::int64_t orderDate = 0;
    std::int64_t navDate = 0;
    std::int64_t confirmationDate = 0;

    static constexpr std::string_view kTypeName = "TradeDateSchedule";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("orderDate", &TradeDateSchedule::orderDate),
                                      required("navDate", &TradeDateSchedule::navDate),
                                      required("confirmationDate", &TradeDateSchedule::confirmationDate)};
    }
    LKX_RECORD(TradeDateSchedule)
};

struct IndexDataTime {
    std::int64_t epochMs = 0;
    IndexDataTimeSource source = IndexDataTimeSource::QUOTE_TIME;

    static constexpr std::string_view kTypeName = "IndexDataTime";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("epochMs", &IndexDataTime::epochMs),
                                      required("source", &IndexDataTime::source)};
    }
    LKX_RECORD(IndexDataTime)
};

// Whether the exchange is closed on a weekday (a public holiday), asked by epoch day or date.
using OffDayPredicate = std::function<bool(std::int64_t epochDay)>;
using HolidayPredicate = std::function<bool(const date::year_month_day&)>;

// Trading days, sessions and order dates of the mainland A-share market. Stateless; knows only
// weekends and the session minutes, and learns holidays from the predicate passed to each call
// (never asked about a Saturday or Sunday). Days are epoch days, minutes are minutes of the day
// in exchange time. Every scan for a trading day looks at most 366 days ahead or back and then
// settles for the nearest weekday in its direction.
class TradingSessionClock {
  public:
    static constexpr std::int32_t OPEN_MINUTE = 570;
    static constexpr std::int32_t MIDDAY_MINUTE = 690;
    static constexpr std::int32_t RESUME_MINUTE = 780;
    static constexpr std::int32_t CLOSE_MINUTE = 900;

    static const TradingSessionClock& shared();
    static bool noOffDays(std::int64_t) { return false; }
    static bool noHolidays(const date::year_month_day&) { return false; }

    bool isTradingEpochDay(std::int64_t epochDay, const OffDayPredicate& isOffDay) const;
    bool isTradingDay(const date::year_month_day& date, const HolidayPredicate& isHoliday) const;
    bool isTradingAt(std::int64_t epochDay, std::int32_t minuteOfDay, const OffDayPredicate& isOffDay) const;
    // Seconds are ignored.
    bool isTradingTime(const date::local_seconds& dateTime, const HolidayPredicate& isHoliday = noHolidays) const;
    bool hasOpenedAt(std::int64_t epochDay, std::int32_t minuteOfDay, const OffDayPredicate& isOffDay) const;
    bool hasOpenedToday(const date::local_seconds& dateTime, const HolidayPredicate& isHoliday) const;
    TradingSessionSnapshot sessionSnapshot(std::int64_t epochDay, std::int32_t minuteOfDay,
                                           const OffDayPredicate& isOffDay = noOffDays) const;
    std::int64_t nextTradingEpochDay(std::int64_t epochDay, const OffDayPredicate& isOffDay) const;
    std::int64_t previousTradingEpochDay(std::int64_t epochDay, const OffDayPredicate& isOffDay) const;
    date::year_month_day nextTradingDay(const date::year_month_day& date, const HolidayPredicate& isHoliday) const;
    // The trading day `lagTradingDays` back from today (today never counts). Throws
    // std::invalid_argument for a lag below 1.
    std::int64_t expectedLatestNavEpochDay(std::int64_t todayEpochDay, std::int32_t lagTradingDays,
                                           const OffDayPredicate& isOffDay) const;
    // Throws std::invalid_argument for a lag below 1.
    TradeDateSchedule tradeDateSchedule(std::int64_t orderEpochDay, bool before1500, const OffDayPredicate& isOffDay,
                                        std::int32_t confirmationLagTradingDays) const;
    // Throws std::runtime_error for an unknown zone when the last-close rule needs it.
    IndexDataTime indexDataTime(std::int64_t quoteTimeEpochMs, std::int64_t refreshEpochMs, std::int64_t nowEpochMs,
                                std::int64_t todayEpochDay, std::string_view timeZoneId,
                                const OffDayPredicate& isOffDay) const;

    // ISO weekday, Monday 1 to Sunday 7.
    static int isoWeekday(std::int64_t epochDay);
    static std::int64_t epochDayOf(const date::year_month_day& date);
    static date::year_month_day dateOf(std::int64_t epochDay);

  private:
    std::int64_t scan(std::int64_t start, int step, const OffDayPredicate& isOffDay) const;
};

} // namespace lkx::marketdata::time
