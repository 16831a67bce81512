#include "app/services/TradingClock.h"

#include "app/tests/TestSupport.h"
#include "marketdata/time/TradingSessionClock.h"

#include <gtest/gtest.h>

#include <set>

using larkspur::RefreshPreferencesContract;
using larkspur::TradingClock;
using larkspur::testing::TempPreferences;

namespace {

// 2025-03-05 (a Wednesday) hh:mm in Beijing time, as epoch ms.
std::int64_t beijing(int month, int day, int hour, int minute)
{
    using lkx::marketdata::time::TradingSessionClock;
    const auto epochDay = TradingSessionClock::epochDayOf(date::year_month_day{
        date::year{2025}, date::month{static_cast<unsigned>(month)}, date::day{static_cast<unsigned>(day)}});
    return (epochDay * 86'400 + (hour - 8) * 3'600 + minute * 60) * 1000;
}

struct ClockFixture {
    TempPreferences prefs;
    std::set<std::int64_t> offDays;
    std::int64_t now = beijing(3, 5, 10, 0);
    TradingClock clock{[this](std::int64_t d) { return offDays.count(d) > 0; }, *prefs, [this] { return now; }};
};

} // namespace

TEST(TradingClock, JudgesSessionsInExchangeTime)
{
    ClockFixture f;
    struct Case {
        int month, day, hour, minute;
        bool tradingDay, tradingTime, opened;
        std::optional<double> interval;
    } cases[] = {
        {3, 8, 10, 0, false, false, false, std::nullopt}, // Saturday
        {3, 5, 9, 29, true, false, false, 900.0},         {3, 5, 9, 30, true, true, true, 300.0},
        {3, 5, 11, 30, true, true, true, 300.0},          {3, 5, 11, 31, true, false, true, 900.0},
        {3, 5, 15, 0, true, true, true, 300.0},           {3, 5, 15, 1, true, false, true, 900.0},
        {3, 5, 0, 30, true, false, false, 900.0}, // 16:30 UTC the day before
    };
    for (const auto& c : cases) {
        const auto t = beijing(c.month, c.day, c.hour, c.minute);
        SCOPED_TRACE(testing::Message() << c.month << "-" << c.day << " " << c.hour << ":" << c.minute);
        EXPECT_EQ(f.clock.isTradingDay(t), c.tradingDay);
        EXPECT_EQ(f.clock.isTradingTime(t), c.tradingTime);
        EXPECT_EQ(f.clock.hasOpenedToday(t), c.opened);
        EXPECT_EQ(f.clock.autoRefreshInterval(t), c.interval);
    }
}

TEST(TradingClock, AHolidayIsNoTradingDay)
{
    ClockFixture f;
    const auto t = beijing(3, 5, 10, 0);
    f.offDays.insert(TradingClock::exchangeEpochDay(t));
    EXPECT_FALSE(f.clock.isTradingDay(t));
    EXPECT_EQ(f.clock.autoRefreshInterval(t), std::nullopt);
}

TEST(TradingClock, IntervalFollowsTheRefreshPreferences)
{
    ClockFixture f;
    const auto t = beijing(3, 5, 10, 0);
    f.prefs->setInt("refreshInterval", 30);
    EXPECT_EQ(f.clock.autoRefreshInterval(t), 1800.0);
    f.prefs->setBool("useEstimate", false);
    EXPECT_EQ(f.clock.autoRefreshInterval(t), 3600.0);
    f.prefs->setBool("autoRefreshEnabled", false);
    EXPECT_EQ(f.clock.autoRefreshInterval(t), std::nullopt);
}

TEST(TradingClock, LiveEstimatesBelongToTodaysSession)
{
    ClockFixture f;
    EXPECT_TRUE(f.clock.isLiveEstimate(true, beijing(3, 5, 9, 45)));
    EXPECT_FALSE(f.clock.isLiveEstimate(true, beijing(3, 4, 14, 0)));
    EXPECT_TRUE(f.clock.isLiveEstimate(true, std::nullopt));
    EXPECT_FALSE(f.clock.isLiveEstimate(false, beijing(3, 5, 9, 45)));
    f.offDays.insert(TradingClock::exchangeEpochDay(f.now));
    EXPECT_FALSE(f.clock.isLiveEstimate(true, std::nullopt));
}

TEST(TradingClock, IndexTimesFallBackToTheLastClose)
{
    ClockFixture f;
    using Source = TradingClock::IndexDataTimeSource;
    auto r = f.clock.indexDataTime(beijing(3, 5, 9, 50), 0);
    EXPECT_EQ(r.source, Source::QuoteTime);
    r = f.clock.indexDataTime(0, 0);
    EXPECT_EQ(r.source, Source::RefreshTime);
    EXPECT_EQ(r.epochMs, f.now);
    f.now = beijing(3, 9, 10, 0); // Sunday
    r = f.clock.indexDataTime(0, 0);
    EXPECT_EQ(r.source, Source::LastClose);
    EXPECT_EQ(r.epochMs, beijing(3, 7, 15, 0));
}

TEST(RefreshPreferences, ReadsTypedValuesWithDefaults)
{
    TempPreferences prefs;
    EXPECT_EQ(RefreshPreferencesContract::current(*prefs), (RefreshPreferencesContract::Snapshot{true, 5, true}));
    prefs->setInt("refreshInterval", 7);
    EXPECT_EQ(RefreshPreferencesContract::current(*prefs).refreshIntervalMinutes, 5);
    prefs->setString("refreshInterval", "30");
    prefs->setString("autoRefreshEnabled", "false");
    EXPECT_EQ(RefreshPreferencesContract::current(*prefs), (RefreshPreferencesContract::Snapshot{true, 5, true}));
    prefs->setInt("refreshInterval", 1LL << 40);
    EXPECT_EQ(RefreshPreferencesContract::current(*prefs).refreshIntervalMinutes, 5);
}

// A chosen 60 minutes is a valid interval: the migration must never turn it into 1.
TEST(RefreshPreferences, MigrationTouchesOnlyUnsupportedValuesAndOnlyOnce)
{
    struct Case {
        std::optional<qint64> stored;
        std::optional<qint64> afterwards;
    } cases[] = {{60, 60}, {5, 5}, {120, 5}, {180, 5}, {7, 5}, {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        TempPreferences prefs;
        if (c.stored)
            prefs->setInt("refreshInterval", *c.stored);
        for (int launch = 0; launch < 3; ++launch) {
            RefreshPreferencesContract::migrateRefreshIntervalIfNeeded(*prefs);
            EXPECT_EQ(prefs.reopen()->intValue("refreshInterval"), c.afterwards) << c.stored.value_or(-1);
        }
    }
    TempPreferences text;
    text->setString("refreshInterval", "120");
    RefreshPreferencesContract::migrateRefreshIntervalIfNeeded(*text);
    EXPECT_EQ(text->stringValue("refreshInterval"), QString("120"));
}
