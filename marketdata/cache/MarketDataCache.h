#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace lkx::marketdata::cache {

// Recent market-data answers in memory: text key to the last value stored, with the time it
// was stored, read back with a maximum age (bound included). A key is used by one caller with
// one value type; reading it as another type throws std::bad_any_cast. Values are copied in and
// out, so large values are best stored as shared pointers. Safe to use from any thread; the lock
// is held only for one map operation and one clock reading.
class MarketDataCache {
  public:
    using Clock = std::function<std::int64_t()>;

    // `nowEpochMillis` defaults to the system wall clock.
    explicit MarketDataCache(Clock nowEpochMillis = {});

    // The value when its entry is at most `maxAgeSeconds` old; a stale entry is removed.
    // An entry whose age is negative (the clock went back) counts as fresh.
    template <class T> std::optional<T> value(const std::string& key, std::int64_t maxAgeSeconds)
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end())
            return std::nullopt;
        const std::int64_t age = ageOf(it->second);
        if (!isFresh(age, maxAgeSeconds)) {
            entries_.erase(it);
            return std::nullopt;
        }
        return unwrap<T>(it->second);
    }

    // The value whatever its age.
    template <class T> std::optional<T> peek(const std::string& key)
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end())
            return std::nullopt;
        return unwrap<T>(it->second);
    }

    // Stores a value, possibly absent (a stored "nothing"), and restarts its age.
    template <class T> void setOptional(const std::string& key, std::optional<T> value)
    {
        std::any stored;
        if (value)
            stored = std::move(*value);
        std::lock_guard lock(mutex_);
        const std::int64_t now = clock_();
        entries_.insert_or_assign(key, Entry{std::move(stored), now});
    }

    template <class T> void set(const std::string& key, T value)
    {
        setOptional<T>(key, std::optional<T>(std::move(value)));
    }

    void remove(const std::string& key);

    // Whether an entry exists, for tests and diagnostics.
    bool contains(const std::string& key);

  private:
    struct Entry {
        std::any value;
        std::int64_t savedAtEpochMs = 0;
    };

    std::int64_t ageOf(const Entry& entry) const;
    static bool isFresh(std::int64_t ageMs, std::int64_t maxAgeSeconds);

    template <class T> static std::optional<T> unwrap(const Entry& entry)
    {
        if (!entry.value.has_value())
            return std::nullopt;
        return std::any_cast<const T&>(entry.value);
    }

    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace lkx::marketdata::cache
