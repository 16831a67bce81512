#include "core/refresh/RefreshPolicy.h"

#include <algorithm>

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

} // namespace lkx::refresh
