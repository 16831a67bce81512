#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lkx::refresh {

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
};

} // namespace lkx::refresh
