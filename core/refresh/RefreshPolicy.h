#pragma once

#include "core/common/Record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lkx::refresh {

// The three auto-refresh settings as one value.
struct RefreshConfiguration {
    bool autoRefreshEnabled = true;
    std::int32_t refreshIntervalMinutes = 5;
    bool useEstimate = true;

    static constexpr std::string_view kTypeName = "RefreshConfiguration";
    static constexpr auto fields()
    {
        using common::field;
        using R = RefreshConfiguration;
        return lkx::common::FieldList{field("autoRefreshEnabled", &R::autoRefreshEnabled),
                                      field("refreshIntervalMinutes", &R::refreshIntervalMinutes),
                                      field("useEstimate", &R::useEstimate)};
    }
    LKX_RECORD(RefreshConfiguration)

    // A copy with the given settings replaced.
    RefreshConfiguration with(std::optional<bool> autoRefresh, std::optional<std::int32_t> intervalMinutes,
                              std::optional<bool> estimate) const
    {
        return {autoRefresh.value_or(autoRefreshEnabled), intervalMinutes.value_or(refreshIntervalMinutes),
                estimate.value_or(useEstimate)};
    }

    // 31-based over the fields, a flag counting 1231 when set and 1237 when not: the hash the other
    // platforms' builds of this value give.
    std::int32_t hashCode() const;
};

// The auto-refresh preferences (keys, defaults, supported intervals) and the rule that turns them
// and the trading state into the wait before the next timed refresh. Pure and stateless.
class RefreshPolicy {
  public:
    static constexpr std::string_view AUTO_REFRESH_ENABLED_KEY = "autoRefreshEnabled";
    static constexpr std::string_view REFRESH_INTERVAL_KEY = "refreshInterval";
    static constexpr std::string_view USE_ESTIMATE_KEY = "useEstimate";
    static constexpr bool DEFAULT_AUTO_REFRESH_ENABLED = true;
    static constexpr std::int32_t DEFAULT_REFRESH_INTERVAL_MINUTES = 5;
    static constexpr bool DEFAULT_USE_ESTIMATE = true;
    static constexpr std::array<std::int32_t, 5> supportedIntervalMinutes{1, 5, 10, 30, 60};
    static constexpr std::int64_t CONFIRMED_NAV_INTERVAL_SECONDS = 3'600;
    static constexpr std::int64_t TRADING_DAY_OFF_HOURS_INTERVAL_SECONDS = 900;

    static const RefreshPolicy& shared();

    bool isSupportedInterval(std::int32_t minutes) const;
    // A supported interval stays; anything else becomes the default.
    std::int32_t normalizeIntervalMinutes(std::int32_t minutes) const;
    // Old builds stored 60 for "one minute" and 120 or 180 for intervals no longer offered.
    // Only meaningful for a value that is not a supported interval: 60 is a valid choice today.
    std::int32_t migrateStoredIntervalMinutes(std::int32_t stored) const;
    // Seconds to wait; nothing when no timed refresh should run.
    std::optional<std::int64_t> autoRefreshIntervalSeconds(bool isTradingTime, bool isTradingDay,
                                                           bool autoRefreshEnabled, std::int32_t refreshIntervalMinutes,
                                                           bool useEstimate) const;
    std::optional<std::int64_t> autoRefreshIntervalSeconds(bool isTradingTime, bool isTradingDay,
                                                           const RefreshConfiguration& configuration) const;
};

// Throttles manual refreshes: after an admitted attempt, attempts within the interval are refused
// and do not move the window. A clock that reads earlier than the last admission admits (and
// re-arms there), so a clock set back never locks refreshes out. Not thread-safe: one owner thread.
class ManualRefreshGate {
  public:
    static constexpr std::int64_t DEFAULT_INTERVAL_MILLIS = 10'000;

    // std::invalid_argument for a negative interval.
    explicit ManualRefreshGate(std::int64_t minimumIntervalMillis = DEFAULT_INTERVAL_MILLIS);

    bool tryAcquire(std::int64_t nowEpochMillis);
    void reset() { lastAcquiredAtMillis_.reset(); }

    std::int64_t minimumIntervalMillis() const { return minimumIntervalMillis_; }
    std::optional<std::int64_t> lastAcquiredAtMillis() const { return lastAcquiredAtMillis_; }

  private:
    std::int64_t minimumIntervalMillis_;
    std::optional<std::int64_t> lastAcquiredAtMillis_;
};

} // namespace lkx::refresh
