#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace larkspur {

class Preferences;

// The three auto-refresh preferences as one value; a stored value of another type counts as absent
// and the interval is always a supported one.
struct RefreshPreferencesContract {
    struct Snapshot {
        bool autoRefreshEnabled = true;
        std::int32_t refreshIntervalMinutes = 5;
        bool useEstimate = true;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    static Snapshot current(const Preferences& preferences);

    // Rewrites a stored interval from an older build. Only a value outside the supported list is
    // touched (60 is a valid choice and stays 60), so running it at every launch changes a value
    // at most once.
    static void migrateRefreshIntervalIfNeeded(Preferences& preferences);
};

// Trading-day and session questions for the whole app, asked of the core's session clock in
// exchange time (Asia/Shanghai, whatever the machine's zone), with holidays from the off-day
// predicate (the holiday calendar). Stateless apart from what it is built with.
class TradingClock {
  public:
    enum class IndexDataTimeSource { QuoteTime, RefreshTime, LastClose };
    struct IndexDataTime {
        std::int64_t epochMs = 0;
        IndexDataTimeSource source = IndexDataTimeSource::QuoteTime;
    };

    using OffDayPredicate = std::function<bool(std::int64_t epochDay)>;
    using Clock = std::function<std::int64_t()>;

    TradingClock(OffDayPredicate isOffDay, const Preferences& preferences, Clock nowMs = {});

    bool isTradingDay(std::int64_t epochMs) const;
    bool isTradingTime(std::int64_t epochMs) const;
    bool hasOpenedToday(std::int64_t epochMs) const;
    // Whether a fund figure's intraday estimate belongs to today's session.
    bool isLiveEstimate(bool isEstimate, std::optional<std::int64_t> estimateTimeMs) const;
    // Quote and refresh times of 0 or less mean none.
    IndexDataTime indexDataTime(std::int64_t quoteTimeEpochMs, std::int64_t refreshEpochMs) const;
    // Seconds before the next timed refresh, or nothing when none should run.
    std::optional<double> autoRefreshInterval(std::int64_t epochMs) const;

    std::int64_t nowMs() const { return now_(); }

    // The exchange day and minute of day of an instant.
    static std::int64_t exchangeEpochDay(std::int64_t epochMs);
    static std::int32_t exchangeMinuteOfDay(std::int64_t epochMs);

  private:
    OffDayPredicate isOffDay_;
    const Preferences& preferences_;
    Clock now_;
};

} // namespace larkspur
