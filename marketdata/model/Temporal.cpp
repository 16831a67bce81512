#include "marketdata/model/Temporal.h"

#include "core/common/Days.h"
#include "core/common/DoubleText.h"
#include "core/common/Json.h"
#include "core/common/Text.h"

#include <array>
#include <limits>

namespace lkx::marketdata::model {

using common::Json;

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// 0000-01-01 and 9999-12-31 as epoch days: the range that has the four-digit text form.
constexpr std::int64_t kFirstIsoDay = -719'528;
constexpr std::int64_t kLastIsoDay = 2'932'896;

using common::civilFromDays;
using common::daysFromCivil;
using common::daysInMonth;

bool isIsoDay(std::int64_t epochDay)
{
    return epochDay >= kFirstIsoDay && epochDay <= kLastIsoDay;
}

void appendPadded(std::string& out, std::int64_t value, int width)
{
    std::string text = common::formatInt(value);
    if (static_cast<int>(text.size()) < width)
        out.append(static_cast<std::size_t>(width) - text.size(), '0');
    out += text;
}

std::string isoDate(std::int64_t epochDay)
{
    const common::CivilDate c = civilFromDays(epochDay);
    std::string out;
    appendPadded(out, c.year, 4);
    out.push_back('-');
    appendPadded(out, c.month, 2);
    out.push_back('-');
    appendPadded(out, c.day, 2);
    return out;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

std::optional<LocalDate> LocalDate::of(int year, int month, int day)
{
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return LocalDate(daysFromCivil(year, month, day));
}

std::optional<LocalDate> LocalDate::parse(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto y = common::fixedDigits(text, 0, 4);
    const auto m = common::fixedDigits(text, 5, 2);
    const auto d = common::fixedDigits(text, 8, 2);
    if (!y || !m || !d)
        return std::nullopt;
    return of(*y, *m, *d);
}

int LocalDate::year() const
{
    if (!isIsoDay(epochDay_))
        return epochDay_ < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return static_cast<int>(civilFromDays(epochDay_).year);
}

bool LocalDate::hasIsoText() const
{
    return isIsoDay(epochDay_);
}

std::string LocalDate::toString() const
{
    if (!hasIsoText())
        return "epochDay:" + common::formatInt(epochDay_);
    return isoDate(epochDay_);
}

Instant Instant::ofEpochSecond(std::int64_t epochSecond, std::int64_t nanoAdjustment)
{
    const std::int64_t carry = floorDiv(nanoAdjustment, 1'000'000'000);
    const auto nanos = static_cast<std::int32_t>(nanoAdjustment - carry * 1'000'000'000);
    return Instant(epochSecond + carry, nanos);
}

Instant Instant::ofEpochMilli(std::int64_t epochMilli)
{
    const std::int64_t seconds = floorDiv(epochMilli, 1000);
    return Instant(seconds, static_cast<std::int32_t>((epochMilli - seconds * 1000) * 1'000'000));
}

std::int64_t Instant::toEpochMilli() const
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    if (seconds_ > kMax / 1000)
        return kMax;
    if (seconds_ < kMin / 1000 + 1)
        return kMin;
    return seconds_ * 1000 + nanos_ / 1'000'000;
}

bool Instant::hasIsoText() const
{
    return isIsoDay(floorDiv(seconds_, kSecondsPerDay));
}

std::string Instant::toString() const
{
    if (!hasIsoText())
        return "epochSecond:" + common::formatInt(seconds_) + "." + common::formatInt(nanos_);
    const std::int64_t day = floorDiv(seconds_, kSecondsPerDay);
    const std::int64_t secondOfDay = seconds_ - day * kSecondsPerDay;
    std::string out = isoDate(day);
    out.push_back('T');
    appendPadded(out, secondOfDay / 3600, 2);
    out.push_back(':');
    appendPadded(out, secondOfDay / 60 % 60, 2);
    out.push_back(':');
    appendPadded(out, secondOfDay % 60, 2);
    if (nanos_ != 0) {
        out.push_back('.');
        if (nanos_ % 1'000'000 == 0)
            appendPadded(out, nanos_ / 1'000'000, 3);
        else if (nanos_ % 1000 == 0)
            appendPadded(out, nanos_ / 1000, 6);
        else
            appendPadded(out, nanos_, 9);
    }
    out.push_back('Z');
    return out;
}

std::optional<Instant> Instant::parse(std::string_view text)
{
    // yyyy-MM-ddTHH:mm:ss is 19 characters.
    if (text.size() < 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto date = LocalDate::parse(text.substr(0, 10));
    const auto hour = common::fixedDigits(text, 11, 2);
    const auto minute = common::fixedDigits(text, 14, 2);
    const auto second = common::fixedDigits(text, 17, 2);
    if (!date || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    std::size_t pos = 19;
    std::int64_t nanos = 0;
    if (text[pos] == '.') {
        ++pos;
        std::size_t n = 0;
        while (pos + n < text.size() && text[pos + n] >= '0' && text[pos + n] <= '9')
            ++n;
        if (n != 3 && n != 6 && n != 9)
            return std::nullopt;
        for (std::size_t i = 0; i < 9; ++i)
            nanos = nanos * 10 + (i < n ? text[pos + i] - '0' : 0);
        pos += n;
    }

    std::int64_t offsetSeconds = 0;
    const std::string_view zone = text.substr(pos);
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':')
            return std::nullopt;
        const auto oh = common::fixedDigits(zone, 1, 2);
        const auto om = common::fixedDigits(zone, 4, 2);
        if (!oh || !om || *oh > 18 || *om > 59 || (*oh == 18 && *om != 0))
            return std::nullopt;
        offsetSeconds = (*oh * 3600 + *om * 60) * (zone[0] == '-' ? -1 : 1);
    }

    const std::int64_t local = date->epochDay() * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second;
    const Instant result(local - offsetSeconds, static_cast<std::int32_t>(nanos));
    if (!result.hasIsoText())
        return std::nullopt;
    return result;
}

std::int64_t fundMarketEpochDay(const Instant& instant)
{
    // Beyond the millisecond range the instant saturates, and so does its day.
    return common::chinaEpochDay(instant.toEpochMilli());
}

Json lkxToJson(const LocalDate& date)
{
    if (!date.hasIsoText())
        throw common::JsonEncodeError("Date " + date.toString() + " has no yyyy-MM-dd form");
    return Json(date.toString());
}

void lkxFromJson(const Json& json, LocalDate& out, std::string_view fieldName)
{
    std::optional<LocalDate> date;
    if (json.is_string())
        date = LocalDate::parse(json.get_ref<const std::string&>());
    if (!date)
        throw common::JsonDecodeError("Field '" + std::string(fieldName) + "' expects a date yyyy-MM-dd, got " +
                                      json.dump(-1, ' ', false, Json::error_handler_t::replace));
    out = *date;
}

Json lkxToJson(const Instant& instant)
{
    if (!instant.hasIsoText())
        throw common::JsonEncodeError("Instant " + instant.toString() + " has no ISO 8601 form");
    return Json(instant.toString());
}

void lkxFromJson(const Json& json, Instant& out, std::string_view fieldName)
{
    std::optional<Instant> instant;
    if (json.is_string())
        instant = Instant::parse(json.get_ref<const std::string&>());
    if (!instant)
        throw common::JsonDecodeError("Field '" + std::string(fieldName) + "' expects an ISO 8601 instant, got " +
                                      json.dump(-1, ' ', false, Json::error_handler_t::replace));
    out = *instant;
}

} // namespace lkx::marketdata::model
