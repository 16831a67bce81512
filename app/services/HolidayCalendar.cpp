#include "app/services/HolidayCalendar.h"

#include "app/services/AppLog.h"
#include "app/services/NetworkService.h"
#include "app/services/Preferences.h"
#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/common/Text.h"
#include "marketdata/time/TradingSessionClock.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace larkspur {

using lkx::marketdata::time::TradingSessionClock;

namespace {

std::optional<std::int64_t> epochDayOfText(const QString& text)
{
    const std::string s = text.toStdString();
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    const auto y = lkx::common::fixedDigits(s, 0, 4);
    const auto m = lkx::common::fixedDigits(s, 5, 2);
    const auto d = lkx::common::fixedDigits(s, 8, 2);
    if (!y || !m || !d)
        return std::nullopt;
    const date::year_month_day ymd{date::year{*y}, date::month{static_cast<unsigned>(*m)},
                                   date::day{static_cast<unsigned>(*d)}};
    if (!ymd.ok())
        return std::nullopt;
    return TradingSessionClock::epochDayOf(ymd);
}

// The service answers one object whose member values are {"date", "name"?, "isOffDay"}.
QStringList decodeOffDays(const std::string& body)
{
    const auto root = nlohmann::json::parse(body);
    if (!root.is_object())
        throw std::runtime_error("answer is not an object");
    QStringList days;
    for (const auto& [name, entry] : root.items()) {
        (void)name;
        if (!entry.is_object() || !entry.contains("date") || !entry["date"].is_string() ||
            !entry.contains("isOffDay") || !entry["isOffDay"].is_boolean())
            throw std::runtime_error("entry without date or isOffDay");
        if (entry.contains("name") && !entry["name"].is_string() && !entry["name"].is_null())
            throw std::runtime_error("entry with a name that is not text");
        if (entry["isOffDay"].get<bool>())
            days << QString::fromStdString(entry["date"].get<std::string>());
    }
    std::sort(days.begin(), days.end());
    return days;
}

} // namespace

int exchangeYear(std::int64_t epochMs)
{
    return static_cast<int>(TradingSessionClock::dateOf(lkx::common::chinaEpochDay(epochMs)).year());
}

HolidayCalendar::HolidayCalendar(Preferences& preferences, NetworkService& network, QString serviceBaseUrl, Clock nowMs,
                                 QObject* parent)
    : QObject(parent), preferences_(preferences), network_(network), baseUrl_(std::move(serviceBaseUrl)),
      now_(nowMs ? std::move(nowMs) : Clock(lkx::common::systemEpochMillis))
{
    // A restore or another writer replaces the lists: read them afresh next time.
    connect(&preferences_, &Preferences::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kOffDaysKey)) {
            std::lock_guard lock(mutex_);
            parsed_.reset();
        }
    });
}

const HolidayCalendar::Parsed& HolidayCalendar::parsedLocked() const
{
    if (parsed_)
        return *parsed_;
    Parsed p;
    if (const auto map = preferences_.textListMapValue(kOffDaysKey)) {
        p.valid = true;
        for (auto it = map->begin(); it != map->end(); ++it) {
            bool ok = false;
            const int year = it.key().toInt(&ok);
            if (!ok)
                continue;
            p.lists[year] = it.value();
            for (const QString& day : it.value())
                if (auto epochDay = epochDayOfText(day))
                    p.days.insert(*epochDay);
        }
    }
    parsed_ = std::move(p);
    return *parsed_;
}

std::optional<QStringList> HolidayCalendar::cachedOffDays(int year) const
{
    std::lock_guard lock(mutex_);
    const Parsed& p = parsedLocked();
    const auto it = p.lists.find(year);
    if (!p.valid || it == p.lists.end())
        return std::nullopt;
    return it->second;
}

bool HolidayCalendar::isOffDay(std::int64_t epochDay) const
{
    std::lock_guard lock(mutex_);
    const Parsed& p = parsedLocked();
    return p.days.count(epochDay) > 0;
}

bool HolidayCalendar::isOffDayAt(std::int64_t epochMs) const
{
    return isOffDay(lkx::common::chinaEpochDay(epochMs));
}

bool HolidayCalendar::hasAuthoritativeYear(int year) const
{
    const auto list = cachedOffDays(year);
    return list && !list->isEmpty();
}

bool HolidayCalendar::isCacheFresh() const
{
    const auto stamp = preferences_.dateValue(kFetchedAtKey);
    if (!stamp)
        return false;
    return now_() - stamp->toMSecsSinceEpoch() < kFreshForSeconds * 1000;
}

void HolidayCalendar::setCachedOffDays(int year, const QStringList& days)
{
    auto map = preferences_.textListMapValue(kOffDaysKey).value_or(Preferences::TextListMap{});
    map.insert(QString::number(year), days);
    {
        std::lock_guard lock(mutex_);
        parsed_.reset();
    }
    preferences_.setTextListMap(kOffDaysKey, map);
}

bool HolidayCalendar::claim(int year)
{
    if (inFlight_.contains(year))
        return false;
    const auto last = lastAttemptAt_.find(year);
    if (last != lastAttemptAt_.end() && now_() - last->second < kRetryCooldownSeconds * 1000)
        return false;
    inFlight_.insert(year);
    return true;
}

void HolidayCalendar::release(int year)
{
    inFlight_.remove(year);
    lastAttemptAt_[year] = now_();
}

void HolidayCalendar::refreshIfNeeded(const QSet<int>& requiredYears, std::function<void()> done)
{
    const int current = exchangeYear(now_());
    std::set<int> candidates(requiredYears.begin(), requiredYears.end());
    candidates.insert(current);
    candidates.insert(current + 1);
    const bool fresh = isCacheFresh();
    std::vector<int> pending;
    for (int year : candidates)
        if (!cachedOffDays(year) || !fresh)
            pending.push_back(year);
    if (pending.empty()) {
        if (done)
            done();
        return;
    }
    visit(std::move(pending), 0, std::move(done));
}

void HolidayCalendar::visit(std::vector<int> years, std::size_t index, std::function<void()> done)
{
    if (index >= years.size()) {
        preferences_.setDate(kFetchedAtKey, QDateTime::fromMSecsSinceEpoch(now_(), Qt::UTC));
        if (done)
            done();
        return;
    }
    const int year = years[index];
    if (!claim(year)) {
        visit(std::move(years), index + 1, std::move(done));
        return;
    }
    const std::string url = (baseUrl_ + QStringLiteral("/v1/holidays/") + QString::number(year)).toStdString();
    auto result = std::make_shared<QStringList>();
    network_.runAsync(
        this,
        [this, url, result](std::stop_token stop) { *result = network_.get<QStringList>(url, decodeOffDays, stop); },
        [this, year, result, years = std::move(years), index,
         done = std::move(done)](std::exception_ptr failure) mutable {
            if (failure) {
                LKX_LOG_ERROR(
                    QStringLiteral("❌ 节假日拉取失败 %1: %2").arg(year).arg(NetworkService::describe(failure)));
            } else {
                setCachedOffDays(year, *result);
                LKX_LOG_INFO(QStringLiteral("✅ 节假日历已更新 %1（%2 个休市日）").arg(year).arg(result->size()));
            }
            release(year);
            visit(std::move(years), index + 1, std::move(done));
        });
}

} // namespace larkspur
