#include "core/refresh/RefreshPolicy.h"

#include <algorithm>
#include <stdexcept>

namespace lkx::refresh {

const RefreshPolicy& RefreshPolicy::shared()
{
    static const RefreshPolicy instance;
    return instance;
}

bool RefreshPolicy::isSupportedInterval(std::int32_t minutes) const
{
    return std::find(supportedIntervalMinutes.begin(), supportedIntervalMinutes.end(), minutes) !=
           supportedIntervalMinutes.end();
}

std::int32_t RefreshPolicy::normalizeIntervalMinutes(std::int32_t minutes) const
{
    return isSupportedInterval(minutes) ? minutes : DEFAULT_REFRESH_INTERVAL_MINUTES;
}

std::int32_t RefreshPolicy::migrateStoredIntervalMinutes(std::int32_t stored) const
{
    if (stored == 60)
        return 1;
    if (stored == 120 || stored == 180)
        return 5;
    return normalizeIntervalMinutes(stored);
}

std::optional<std::int64_t> RefreshPolicy::autoRefreshIntervalSeconds(bool isTradingTime, bool isTradingDay,
                                                                      bool autoRefreshEnabled,
                                                                      std::int32_t refreshIntervalMinutes,
                                                                      bool useEstimate) const
{
    if (!autoRefreshEnabled)
        return std::nullopt;
    if (isTradingTime)
        return useEstimate ? std::int64_t{normalizeIntervalMinutes(refreshIntervalMinutes)} * 60
                           : CONFIRMED_NAV_INTERVAL_SECONDS;
    if (isTradingDay)
        return TRADING_DAY_OFF_HOURS_INTERVAL_SECONDS;
    return std::nullopt;
}

std::optional<std::int64_t> RefreshPolicy::autoRefreshIntervalSeconds(bool isTradingTime, bool isTradingDay,
                                                                      const RefreshConfiguration& configuration) const
{
    return autoRefreshIntervalSeconds(isTradingTime, isTradingDay, configuration.autoRefreshEnabled,
                                      configuration.refreshIntervalMinutes, configuration.useEstimate);
}

std::int32_t RefreshConfiguration::hashCode() const
{
    // Wrapping 32-bit arithmetic, done unsigned so that it is defined.
    auto flag = [](bool b) { return b ? 1231U : 1237U; };
    std::uint32_t h = flag(autoRefreshEnabled);
    h = h * 31U + static_cast<std::uint32_t>(refreshIntervalMinutes);
    h = h * 31U + flag(useEstimate);
    return static_cast<std::int32_t>(h);
}

ManualRefreshGate::ManualRefreshGate(std::int64_t minimumIntervalMillis) : minimumIntervalMillis_(minimumIntervalMillis)
{
    if (minimumIntervalMillis < 0)
        throw std::invalid_argument("minimumIntervalMillis must be non-negative");
}

bool ManualRefreshGate::tryAcquire(std::int64_t nowEpochMillis)
{
    if (lastAcquiredAtMillis_) {
        // Unsigned, so that two instants far apart cannot overflow the difference.
        const auto elapsed =
            static_cast<std::uint64_t>(nowEpochMillis) - static_cast<std::uint64_t>(*lastAcquiredAtMillis_);
        if (nowEpochMillis >= *lastAcquiredAtMillis_ && elapsed < static_cast<std::uint64_t>(minimumIntervalMillis_))
            return false;
    }
    lastAcquiredAtMillis_ = nowEpochMillis;
    return true;
}

} // namespace lkx::refresh
