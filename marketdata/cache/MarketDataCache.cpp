#include "marketdata/cache/MarketDataCache.h"

#include "core/common/Clock.h"

namespace lkx::marketdata::cache {

MarketDataCache::MarketDataCache(Clock nowEpochMillis, std::size_t capacity)
    : clock_(std::move(nowEpochMillis)), capacity_(capacity == 0 ? kDefaultCapacity : capacity)
{
    if (!clock_) {
        clock_ = common::systemEpochMillis;
    }
}

void MarketDataCache::remove(const std::string& key)
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    order_.erase(it->second.order);
    entries_.erase(it);
}

bool MarketDataCache::contains(const std::string& key)
{
    std::lock_guard lock(mutex_);
    return entries_.contains(key);
}

std::size_t MarketDataCache::size()
{
    std::lock_guard lock(mutex_);
    return entries_.size();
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
