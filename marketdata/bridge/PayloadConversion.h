#pragma once

#include "core/common/Enum.h"
#include "marketdata/model/Temporal.h"

#include <cstdint>
#include <optional>
#include <string>

// The few rules every payload conversion shares: calendar days cross as epoch days, instants as
// epoch milliseconds, enumerations as their upper-case entry names.
namespace lkx::marketdata::bridge {

inline std::optional<std::int64_t> epochDayOf(const std::optional<model::LocalDate>& date)
{
    return date ? std::optional<std::int64_t>(date->epochDay()) : std::nullopt;
}

inline std::optional<model::LocalDate> dateOfEpochDay(const std::optional<std::int64_t>& epochDay)
{
    return epochDay ? std::optional<model::LocalDate>(model::LocalDate::ofEpochDay(*epochDay)) : std::nullopt;
}

inline std::optional<std::int64_t> epochMillisOf(const std::optional<model::Instant>& instant)
{
    return instant ? std::optional<std::int64_t>(instant->toEpochMilli()) : std::nullopt;
}

inline std::optional<model::Instant> instantOfEpochMillis(const std::optional<std::int64_t>& millis)
{
    return millis ? std::optional<model::Instant>(model::Instant::ofEpochMilli(*millis)) : std::nullopt;
}

template <common::NamedEnum E> std::string entryName(E value)
{
    return std::string(common::enumName(value));
}

template <common::NamedEnum E> std::optional<std::string> entryName(const std::optional<E>& value)
{
    return value ? std::optional<std::string>(entryName(*value)) : std::nullopt;
}

} // namespace lkx::marketdata::bridge
