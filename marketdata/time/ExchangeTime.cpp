#include "marketdata/time/ExchangeTime.h"

#include "core/common/Text.h"

#include <date/tz.h>

#include <chrono>
#include <exception>
#include <string>

namespace lkx::marketdata::time {
namespace {

using model::Instant;
using model::LocalDate;

const date::time_zone* zoneNamed(std::string_view name)
{
    try {
        return date::locate_zone(std::string(name));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<Instant> toInstant(const LocalDate& day, std::int64_t secondOfDay, std::int32_t nanos,
                                 std::string_view zoneName)
{
    const date::time_zone* zone = zoneNamed(zoneName);
    if (!zone || !day.hasIsoText())
        return std::nullopt;
    using namespace std::chrono;
    const date::local_seconds local{seconds{day.epochDay() * 86'400 + secondOfDay}};
    try {
        const auto sys = zone->to_sys(local, date::choose::earliest);
        const Instant instant = Instant::ofEpochSecond(sys.time_since_epoch().count(), nanos);
        // Local midnight of 0000-01-01 lies before the years an instant can be written in.
        if (!instant.hasIsoText())
            return std::nullopt;
        return instant;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Instant> ExchangeTime::parseIsoLocal(std::string_view text, std::string_view zone)
{
    // yyyy-MM-ddTHH:mm[:ss[.f]]
    if (text.size() < 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':')
        return std::nullopt;
    const auto year = common::fixedDigits(text, 0, 4);
    const auto month = common::fixedDigits(text, 5, 2);
    const auto dayOfMonth = common::fixedDigits(text, 8, 2);
    const auto hour = common::fixedDigits(text, 11, 2);
    const auto minute = common::fixedDigits(text, 14, 2);
    if (!year || !month || !dayOfMonth || !hour || !minute)
        return std::nullopt;
    int second = 0;
    std::int32_t nanos = 0;
    std::size_t pos = 16;
    if (pos < text.size()) {
        if (text[pos] != ':')
            return std::nullopt;
        const auto s = common::fixedDigits(text, pos + 1, 2);
        if (!s)
            return std::nullopt;
        second = *s;
        pos += 3;
        if (pos < text.size()) {
            if (text[pos] != '.')
                return std::nullopt;
            const std::size_t fractionDigits = text.size() - pos - 1;
            if (fractionDigits < 1 || fractionDigits > 9)
                return std::nullopt;
            const auto f = common::fixedDigits(text, pos + 1, fractionDigits);
            if (!f)
                return std::nullopt;
            nanos = *f;
            for (std::size_t i = fractionDigits; i < 9; ++i)
                nanos *= 10;
        }
    }
    if (*hour > 23 || *minute > 59 || second > 59)
        return std::nullopt;
    const auto day = LocalDate::of(*year, *month, *dayOfMonth);
    if (!day)
        return std::nullopt;
    return toInstant(*day, *hour * 3600 + *minute * 60 + second, nanos, zone);
}

std::optional<Instant> ExchangeTime::atLocalTime(const LocalDate& day, int hour, int minute, int second,
                                                 std::string_view zone)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return toInstant(day, hour * 3600 + minute * 60 + second, 0, zone);
}

std::optional<Instant> ExchangeTime::startOfDay(const LocalDate& day, std::string_view zone)
{
    return toInstant(day, 0, 0, zone);
}

} // namespace lkx::marketdata::time
