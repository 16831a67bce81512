#include "app/services/HolidayCalendar.h"

#include "app/services/AppLog.h"
#include "app/services/NetworkService.h"
#include "app/tests/TestSupport.h"
#include "marketdata/testsupport/LocalHttpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <date/date.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

using larkspur::HolidayCalendar;
using larkspur::NetworkService;
using larkspur::Preferences;
using larkspur::testing::processEventsUntil;
using larkspur::testing::TempPreferences;
using lkx::marketdata::testsupport::LocalHttpServer;

namespace {

constexpr std::int64_t kDay = 86'400'000;
// 2025-06-02 04:00 UTC (12:00 in Beijing).
constexpr std::int64_t kNow = 1'748'836'800'000;

// The holiday service: an answer per year, and the years asked, in order.
struct HolidayServer {
    LocalHttpServer server;
    std::mutex mutex;
    std::map<int, std::pair<int, std::string>> answers;
    std::vector<int> asked;

    HolidayServer()
    {
        server.server().Get(R"(/v1/holidays/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int year = std::stoi(req.matches[1]);
            std::lock_guard lock(mutex);
            asked.push_back(year);
            auto it = answers.find(year);
            if (it == answers.end()) {
                res.status = 503;
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "application/json");
        });
        server.start();
    }
    std::vector<int> takeAsked()
    {
        std::lock_guard lock(mutex);
        return std::exchange(asked, {});
    }
};

struct CalendarFixture {
    HolidayServer service;
    TempPreferences prefs;
    NetworkService network;
    std::int64_t now = kNow;
    HolidayCalendar calendar{*prefs, network, QString::fromStdString(service.server.url("")), [this] { return now; }};

    void refresh(const QSet<int>& years = {})
    {
        bool done = false;
        calendar.refreshIfNeeded(years, [&] { done = true; });
        ASSERT_TRUE(processEventsUntil([&] { return done; }));
    }
};

const std::string k2025 = R"({"01-01": {"date": "2025-01-01", "name": "元旦", "isOffDay": true},
    "01-26": {"date": "2025-01-26", "name": "春节前补班", "isOffDay": false},
    "10-01": {"date": "2025-10-01", "isOffDay": true}})";
const std::string k2026 = R"({"a": {"date": "2026-01-01", "name": "元旦", "isOffDay": true}})";

std::int64_t epochDayOf(int y, unsigned m, unsigned d)
{
    return date::sys_days{date::year{y} / m / d}.time_since_epoch().count();
}

} // namespace

TEST(HolidayCalendar, FetchesTheCurrentAndNextYearAndAnswersFromTheCache)
{
    QTemporaryDir logs;
    larkspur::AppLog::install(logs.path());
    CalendarFixture f;
    f.service.answers[2025] = {200, k2025};
    f.service.answers[2026] = {200, k2026};
    f.refresh();
    EXPECT_EQ(f.service.takeAsked(), (std::vector<int>{2025, 2026}));
    EXPECT_EQ(f.calendar.cachedOffDays(2025), QStringList({"2025-01-01", "2025-10-01"}));
    EXPECT_TRUE(f.calendar.isOffDay(epochDayOf(2025, 10, 1)));
    EXPECT_FALSE(f.calendar.isOffDay(epochDayOf(2025, 1, 26)));
    // 2025-09-30 16:30 UTC is 00:30 on 1 October in Beijing.
    EXPECT_TRUE(f.calendar.isOffDayAt((epochDayOf(2025, 9, 30) * 86'400 + 16 * 3600 + 1800) * 1000));
    EXPECT_TRUE(f.calendar.hasAuthoritativeYear(2026));
    EXPECT_EQ(f.prefs->dateValue(HolidayCalendar::kFetchedAtKey)->toMSecsSinceEpoch(), kNow);
    larkspur::AppLog::flush();
    QFile log(larkspur::AppLog::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("✅ 节假日历已更新 2025（2 个休市日）"));

    // Fresh for 30 days: nothing is fetched or written.
    f.now = kNow + 29 * kDay;
    f.refresh();
    EXPECT_TRUE(f.service.takeAsked().empty());
    EXPECT_EQ(f.prefs->dateValue(HolidayCalendar::kFetchedAtKey)->toMSecsSinceEpoch(), kNow);

    // Stale: fetched again; failures keep the old lists and renew the stamp.
    f.service.answers.clear();
    f.now = kNow + 31 * kDay;
    f.refresh();
    EXPECT_EQ(f.service.takeAsked(), (std::vector<int>{2025, 2026}));
    EXPECT_EQ(f.calendar.cachedOffDays(2025), QStringList({"2025-01-01", "2025-10-01"}));
    EXPECT_EQ(f.prefs->dateValue(HolidayCalendar::kFetchedAtKey)->toMSecsSinceEpoch(), f.now);
}

TEST(HolidayCalendar, FailedYearsWaitFiveMinutesBeforeTheNextTry)
{
    CalendarFixture f;
    f.refresh();
    EXPECT_EQ(f.service.takeAsked(), (std::vector<int>{2025, 2026}));
    EXPECT_FALSE(f.calendar.cachedOffDays(2025));
    EXPECT_FALSE(f.calendar.isOffDay(epochDayOf(2025, 10, 1)));

    f.now += 299'000;
    f.refresh();
    EXPECT_TRUE(f.service.takeAsked().empty());

    f.now += 2'000;
    f.service.answers[2025] = {200, k2025};
    f.refresh({2019});
    EXPECT_EQ(f.service.takeAsked(), (std::vector<int>{2019, 2025, 2026}));
    EXPECT_TRUE(f.calendar.isOffDay(epochDayOf(2025, 10, 1)));
}

TEST(HolidayCalendar, AMalformedAnswerFailsTheWholeYear)
{
    CalendarFixture f;
    f.service.answers[2025] = {200, R"({"a": {"date": "2025-01-01", "isOffDay": true}, "b": {"date": "2025-05-01"}})"};
    f.service.answers[2026] = {200, R"({"a": {"date": "2026-05-01", "isOffDay": false}})"};
    f.refresh();
    EXPECT_FALSE(f.calendar.cachedOffDays(2025));
    EXPECT_EQ(f.calendar.cachedOffDays(2026), QStringList());
    EXPECT_FALSE(f.calendar.hasAuthoritativeYear(2026));
}

TEST(HolidayCalendar, ReadsListsWrittenByOthersAfterTheyChange)
{
    CalendarFixture f;
    EXPECT_FALSE(f.calendar.isOffDay(epochDayOf(2024, 2, 12)));
    f.prefs->setTextListMap(HolidayCalendar::kOffDaysKey, {{"2024", {"2024-02-12"}}});
    EXPECT_TRUE(f.calendar.isOffDay(epochDayOf(2024, 2, 12)));
    // A value of another type is no cache at all.
    f.prefs->setString(HolidayCalendar::kOffDaysKey, "2024-02-12");
    EXPECT_FALSE(f.calendar.isOffDay(epochDayOf(2024, 2, 12)));
    EXPECT_FALSE(f.calendar.cachedOffDays(2024));
}
