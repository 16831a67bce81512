#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lkx::marketdata::cache {

// The tag of one kind of cached entry ("fee", "hk-cap-neg"). Written in the code, never made
// from outside text, and never holding ':', so it cannot be forged by an id.
class CacheKind {
  public:
    consteval CacheKind(const char* tag) : tag_(tag)
    {
        if (tag_.empty() || tag_.find(':') != std::string_view::npos)
            throw std::logic_error("a cache kind is a non-empty tag without ':'");
    }
    constexpr std::string_view tag() const { return tag_; }

  private:
    std::string_view tag_;
};

// The key of one entry: its kind's tag, ':' and the caller's id (a fund code, a page number…).
// The first ':' ends the tag, so no id, whatever its text, names an entry of another kind.
inline std::string cacheKey(CacheKind kind, std::string_view id)
{
    std::string key;
    key.reserve(kind.tag().size() + 1 + id.size());
    key.append(kind.tag()).append(1, ':').append(id);
    return key;
}

// Recent market-data answers in memory: text key to the last value stored, with the time it
// was stored, read back with a maximum age (bound included). Keys are made by cacheKey, one kind
// per kind of value; an entry read as another type than it holds is a miss, never an exception.
// Values are copied in and out, so large values are best stored as shared pointers. Safe to use
// from any thread; the lock is held only for one map operation and one clock reading.
//
// The number of entries is bounded: storing a new key beyond the capacity drops the entry that
// was stored longest ago, so keys that are never read again (one per security ever viewed) cannot
// grow the cache without limit.
class MarketDataCache {
  public:
    using Clock = std::function<std::int64_t()>;
    static constexpr std::size_t kDefaultCapacity = 8192;

    // A value with its age in milliseconds at the moment it was read.
    template <class T> struct Aged {
        T value;
        std::int64_t ageMs = 0;
    };

    // `nowEpochMillis` defaults to the system wall clock; a capacity of 0 means the default.
    explicit MarketDataCache(Clock nowEpochMillis = {}, std::size_t capacity = kDefaultCapacity);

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
            order_.erase(it->second.order);
            entries_.erase(it);
            return std::nullopt;
        }
        return unwrap<T>(it->second);
    }

    // The value whatever its age, with that age; the entry stays. For callers that fall back on
    // an old answer when a new one cannot be had.
    template <class T> std::optional<Aged<T>> aged(const std::string& key)
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end())
            return std::nullopt;
        auto value = unwrap<T>(it->second);
        if (!value)
            return std::nullopt;
        return Aged<T>{std::move(*value), ageOf(it->second)};
    }

    // Whether an entry of this age counts under `maxAgeSeconds` (bound included).
    static bool isFresh(std::int64_t ageMs, std::int64_t maxAgeSeconds);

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
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            it->second.value = std::move(stored);
            it->second.savedAtEpochMs = now;
            order_.splice(order_.end(), order_, it->second.order);
            return;
        }
        if (entries_.size() >= capacity_) {
            entries_.erase(order_.front());
            order_.pop_front();
        }
        order_.push_back(key);
        entries_.emplace(key, Entry{std::move(stored), now, std::prev(order_.end())});
    }

    template <class T> void set(const std::string& key, T value)
    {
        setOptional<T>(key, std::optional<T>(std::move(value)));
    }

    void remove(const std::string& key);

    // Whether an entry exists, and how many there are, for tests and diagnostics.
    bool contains(const std::string& key);
    std::size_t size();

  private:
    struct Entry {
        std::any value;
        std::int64_t savedAtEpochMs = 0;
        std::list<std::string>::iterator order{};
    };

    std::int64_t ageOf(const Entry& entry) const;

    template <class T> static std::optional<T> unwrap(const Entry& entry)
    {
        if (const T* held = std::any_cast<T>(&entry.value))
            return *held;
        return std::nullopt;
    }

    Clock clock_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    // Keys from the one stored longest ago to the latest.
    std::list<std::string> order_;
};

} // namespace lkx::marketdata::cache
