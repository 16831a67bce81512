#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace larkspur {

class NetworkService;
class Preferences;

// The market's holiday off days (weekdays the exchanges are closed), fetched per year from the
// public holiday-calendar service and kept in the preferences "holidayOffDays" (year -> sorted
// "yyyy-MM-dd" texts) with one freshness stamp "holidayOffDaysFetchedAt". Days are exchange days
// (Asia/Shanghai). Questions are answered from a parsed copy of the stored lists, made once and
// dropped when the lists are written; they are safe from any thread.
class HolidayCalendar : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kOffDaysKey = "holidayOffDays";
    static constexpr const char* kFetchedAtKey = "holidayOffDaysFetchedAt";
    static constexpr qint64 kFreshForSeconds = 2'592'000;
    static constexpr qint64 kRetryCooldownSeconds = 300;

    using Clock = std::function<std::int64_t()>;

    HolidayCalendar(Preferences& preferences, NetworkService& network, QString serviceBaseUrl, Clock nowMs = {},
                    QObject* parent = nullptr);

    // Fetches the current and next exchange year and every required year that has no list, and
    // every year again when the stamp is older than 30 days; one at a time, ascending. `done`
    // runs on the GUI thread when the pass is over. Never fails; failures are logged.
    void refreshIfNeeded(const QSet<int>& requiredYears, std::function<void()> done = {});

    bool isOffDay(std::int64_t epochDay) const;
    bool isOffDayAt(std::int64_t epochMs) const;
    bool hasAuthoritativeYear(int year) const;
    std::optional<QStringList> cachedOffDays(int year) const;

  private:
    struct Parsed {
        bool valid = false;
        std::map<int, QStringList> lists;
        std::set<std::int64_t> days;
    };

    const Parsed& parsedLocked() const;
    bool isCacheFresh() const;
    void setCachedOffDays(int year, const QStringList& days);
    bool claim(int year);
    void release(int year);
    void visit(std::vector<int> years, std::size_t index, std::function<void()> done);

    Preferences& preferences_;
    NetworkService& network_;
    QString baseUrl_;
    Clock now_;

    mutable std::mutex mutex_;
    mutable std::optional<Parsed> parsed_;

    // The refresh gate: one fetch per year in flight, and a cool-down after each attempt.
    QSet<int> inFlight_;
    std::map<int, std::int64_t> lastAttemptAt_;
};

// The Asia/Shanghai calendar year of an instant.
int exchangeYear(std::int64_t epochMs);

} // namespace larkspur
