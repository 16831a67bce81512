#pragma once

#include "marketdata/model/Temporal.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace lkx::marketdata::time {

// Local times of the exchanges (the quote services report in them, sessions close in them), turned
// into instants with the platform's time-zone database: the one place that consults a zone. The
// China market's day of an instant needs no zone (`common::chinaEpochDay`). Every operation answers
// nothing instead of failing.
struct ExchangeTime {
    static constexpr std::string_view kShanghai = "Asia/Shanghai";
    static constexpr std::string_view kHongKong = "Asia/Hong_Kong";
    static constexpr std::string_view kNewYork = "America/New_York";

    // An ISO 8601 local date-time in extended form, "yyyy-MM-ddTHH:mm", optionally ":ss" and a
    // fraction of one to nine digits, read in the zone. An ambiguous local time (a clock moved
    // back) takes the earlier instant, one skipped by a clock moved forward the moment after the gap.
    static std::optional<model::Instant> parseIsoLocal(std::string_view text, std::string_view zone);
    // The instant of a local date and time of day in the zone; nothing for an invalid time.
    static std::optional<model::Instant> atLocalTime(const model::LocalDate& day, int hour, int minute, int second,
                                                     std::string_view zone);
    // Midnight at the start of the day in the zone.
    static std::optional<model::Instant> startOfDay(const model::LocalDate& day, std::string_view zone);
};

} // namespace lkx::marketdata::time
