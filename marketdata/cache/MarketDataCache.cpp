#include "marketdata/cache/MarketDataCache.h"

#include "core/common/Clock.h"

namespace lkx::marketdata::cache {

MarketDataCache::MarketDataCache(Clock nowEpochMillis) : clock_(std::move(nowEpochMillis))
{
    if (!clock_) {
        clock_ = common::systemEpochMillis;
    }
}

void MarketDataCache::remove(const std::string& key)
{
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

bool MarketDataCache::contains(const std::string& key)
{
    std::lock_guard lock(mutex_);
    return entries_.contains(key);
}

std::int64_t MarketDataCache::ageOf(const Entry& entry) const
{
    return clock_() - entry.savedAtEpochMs;
}

bool MarketDataCache::isFresh(std::int64_t ageMs, std::int64_t maxAgeSeconds)
{
    // age <= maxAgeSeconds * 1000, without overflowing for extreme limits.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 1000;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / 1000;
    if (maxAgeSeconds >= kMax)
        return true;
    if (maxAgeSeconds <= kMin)
        return false;
    return ageMs <= maxAgeSeconds * 1000;
}

} // namespace lkx::marketdata::cache
