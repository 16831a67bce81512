#include "app/services/TradingClock.h"

#include "app/services/Preferences.h"
#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/performance/DailyPerformanceCalculator.h"
#include "core/refresh/RefreshPolicy.h"
#include "marketdata/time/TradingSessionClock.h"

#include <limits>

namespace larkspur {

using lkx::marketdata::time::TradingSessionClock;
using lkx::refresh::RefreshPolicy;

namespace {
constexpr const char* kExchangeZone = "Asia/Shanghai";

QString key(std::string_view k)
{
    return QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size()));
}

std::optional<std::int32_t> storedInterval(const Preferences& preferences)
{
    const auto stored = preferences.intValue(key(RefreshPolicy::REFRESH_INTERVAL_KEY));
    if (!stored)
        return std::nullopt;
    // Beyond what the core's 32-bit rules take: an unsupported interval all the same.
    if (*stored < std::numeric_limits<std::int32_t>::min() || *stored > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(*stored);
}
} // namespace

RefreshPreferencesContract::Snapshot RefreshPreferencesContract::current(const Preferences& preferences)
{
    const auto& policy = RefreshPolicy::shared();
    Snapshot s;
    s.autoRefreshEnabled = preferences.boolValue(key(RefreshPolicy::AUTO_REFRESH_ENABLED_KEY))
                               .value_or(RefreshPolicy::DEFAULT_AUTO_REFRESH_ENABLED);
    s.refreshIntervalMinutes = policy.normalizeIntervalMinutes(
        storedInterval(preferences).value_or(RefreshPolicy::DEFAULT_REFRESH_INTERVAL_MINUTES));
    s.useEstimate =
        preferences.boolValue(key(RefreshPolicy::USE_ESTIMATE_KEY)).value_or(RefreshPolicy::DEFAULT_USE_ESTIMATE);
    return s;
}

void RefreshPreferencesContract::migrateRefreshIntervalIfNeeded(Preferences& preferences)
{
    const auto& policy = RefreshPolicy::shared();
    const auto stored = storedInterval(preferences);
    if (!stored || policy.isSupportedInterval(*stored))
        return;
    const std::int32_t migrated = policy.migrateStoredIntervalMinutes(*stored);
    preferences.setInt(key(RefreshPolicy::REFRESH_INTERVAL_KEY), migrated);
}

TradingClock::TradingClock(OffDayPredicate isOffDay, const Preferences& preferences, Clock nowMs)
    : isOffDay_(isOffDay ? std::move(isOffDay) : OffDayPredicate([](std::int64_t) { return false; })),
      preferences_(preferences), now_(nowMs ? std::move(nowMs) : Clock(lkx::common::systemEpochMillis))
{
}

std::int64_t TradingClock::exchangeEpochDay(std::int64_t epochMs)
{
    return lkx::common::chinaEpochDay(epochMs);
}

std::int32_t TradingClock::exchangeMinuteOfDay(std::int64_t epochMs)
{
    return lkx::common::chinaMinuteOfDay(epochMs);
}

bool TradingClock::isTradingDay(std::int64_t epochMs) const
{
    return TradingSessionClock::shared().isTradingEpochDay(exchangeEpochDay(epochMs), isOffDay_);
}

bool TradingClock::isTradingTime(std::int64_t epochMs) const
{
    return TradingSessionClock::shared().isTradingAt(exchangeEpochDay(epochMs), exchangeMinuteOfDay(epochMs),
                                                     isOffDay_);
}

bool TradingClock::hasOpenedToday(std::int64_t epochMs) const
{
    return TradingSessionClock::shared().hasOpenedAt(exchangeEpochDay(epochMs), exchangeMinuteOfDay(epochMs),
                                                     isOffDay_);
}

bool TradingClock::isLiveEstimate(bool isEstimate, std::optional<std::int64_t> estimateTimeMs) const
{
    const std::int64_t now = now_();
    std::optional<std::int64_t> estimateDay;
    if (estimateTimeMs)
        estimateDay = exchangeEpochDay(*estimateTimeMs);
    return lkx::performance::DailyPerformanceCalculator::shared().isEstimateToday(
        isEstimate, estimateDay, exchangeEpochDay(now), isTradingDay(now));
}

TradingClock::IndexDataTime TradingClock::indexDataTime(std::int64_t quoteTimeEpochMs,
                                                        std::int64_t refreshEpochMs) const
{
    using Source = lkx::marketdata::time::IndexDataTimeSource;
    const std::int64_t now = now_();
    const auto result = TradingSessionClock::shared().indexDataTime(quoteTimeEpochMs, refreshEpochMs, now,
                                                                    exchangeEpochDay(now), kExchangeZone, isOffDay_);
    IndexDataTime out{result.epochMs, IndexDataTimeSource::QuoteTime};
    if (result.source == Source::REFRESH_TIME)
        out.source = IndexDataTimeSource::RefreshTime;
    else if (result.source == Source::LAST_CLOSE)
        out.source = IndexDataTimeSource::LastClose;
    return out;
}

std::optional<double> TradingClock::autoRefreshInterval(std::int64_t epochMs) const
{
    const auto s = RefreshPreferencesContract::current(preferences_);
    const auto seconds = RefreshPolicy::shared().autoRefreshIntervalSeconds(
        isTradingTime(epochMs), isTradingDay(epochMs), s.autoRefreshEnabled, s.refreshIntervalMinutes, s.useEstimate);
    if (!seconds)
        return std::nullopt;
    return static_cast<double>(*seconds);
}

} // namespace larkspur
