#pragma once

#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace lkx::marketdata::model {

// A calendar day without time or zone (the exchange's day), held as days since 1970-01-01.
// Its text is strict ISO "yyyy-MM-dd"; only years 0000 to 9999 have that text.
class LocalDate {
  public:
    constexpr LocalDate() = default;
    static constexpr LocalDate ofEpochDay(std::int64_t epochDay) { return LocalDate(epochDay); }
    // Nothing for a day that does not exist (2023-02-30) or a year outside 0..9999.
    static std::optional<LocalDate> of(int year, int month, int day);
    // Exactly ten characters "yyyy-MM-dd" naming a day that exists; anything else is nothing.
    static std::optional<LocalDate> parse(std::string_view text);

    constexpr std::int64_t epochDay() const { return epochDay_; }
    int year() const;
    // True when the day has the four-digit text form, so it can be written and read back.
    bool hasIsoText() const;
    // "yyyy-MM-dd"; a day outside the four-digit years is written as "epochDay:<n>" (never read).
    std::string toString() const;

    friend constexpr auto operator<=>(const LocalDate&, const LocalDate&) = default;
    friend std::ostream& operator<<(std::ostream& os, const LocalDate& d) { return os << d.toString(); }

  private:
    constexpr explicit LocalDate(std::int64_t epochDay) : epochDay_(epochDay) {}
    std::int64_t epochDay_ = 0;
};

// A point in time with nanosecond precision, independent of any zone.
// Text: ISO 8601 in UTC ending in "Z", the fraction written only when not zero, in 3, 6 or 9 digits.
class Instant {
  public:
    constexpr Instant() = default;
    // Normalises the nanosecond adjustment into [0, 999999999].
    static Instant ofEpochSecond(std::int64_t epochSecond, std::int64_t nanoAdjustment = 0);
    static Instant ofEpochMilli(std::int64_t epochMilli);
    // Reads "yyyy-MM-ddTHH:mm:ss[.fff|.ffffff|.fffffffff]" with "Z" or an offset "+HH:MM"/"-HH:MM";
    // the instant must fall within the years 0000 to 9999 in UTC. Anything else is nothing.
    static std::optional<Instant> parse(std::string_view text);

    constexpr std::int64_t epochSecond() const { return seconds_; }
    constexpr std::int32_t nano() const { return nanos_; }
    // Epoch milliseconds, rounded down; saturates at the 64-bit range.
    std::int64_t toEpochMilli() const;
    // True when the instant has the four-digit-year text form, so it can be written and read back.
    bool hasIsoText() const;
    std::string toString() const;

    friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Instant& t) { return os << t.toString(); }

  private:
    constexpr Instant(std::int64_t s, std::int32_t n) : seconds_(s), nanos_(n) {}
    std::int64_t seconds_ = 0;
    std::int32_t nanos_ = 0;
};

// JSON: "yyyy-MM-dd" and ISO 8601 text, read strictly; a value without that text cannot be written.
nlohmann::ordered_json lkxToJson(const LocalDate& date);
void lkxFromJson(const nlohmann::ordered_json& json, LocalDate& out, std::string_view fieldName);
nlohmann::ordered_json lkxToJson(const Instant& instant);
void lkxFromJson(const nlohmann::ordered_json& json, Instant& out, std::string_view fieldName);

// The China market's day of an instant (`common::chinaEpochDay`).
std::int64_t fundMarketEpochDay(const Instant& instant);

} // namespace lkx::marketdata::model

template <> struct std::hash<lkx::marketdata::model::LocalDate> {
    std::size_t operator()(const lkx::marketdata::model::LocalDate& d) const
    {
        return std::hash<std::int64_t>{}(d.epochDay());
    }
};

template <> struct std::hash<lkx::marketdata::model::Instant> {
    std::size_t operator()(const lkx::marketdata::model::Instant& t) const
    {
        return std::hash<std::int64_t>{}(t.epochSecond()) * 31u + std::hash<std::int32_t>{}(t.nano());
    }
};
