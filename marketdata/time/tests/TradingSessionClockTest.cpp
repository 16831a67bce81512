#include "marketdata/time/TradingSessionClock.h"

#include <gtest/gtest.h>

#include <set>

namespace lkx::marketdata::time {
namespace {

using namespace date::literals;

// 2024-01-01 (epoch day 19723) is a Monday.
constexpr std::int64_t kMon = 19723;
constexpr std::int64_t kTue = kMon + 1;
constexpr std::int64_t kWed = kMon + 2;
constexpr std::int64_t kFri = kMon + 4;
constexpr std::int64_t kSat = kMon + 5;
constexpr std::int64_t kSun = kMon + 6;
constexpr std::int64_t kNextMon = kMon + 7;

const TradingSessionClock& clock = TradingSessionClock::shared();

// A predicate that records every day it is asked about.
struct OffDays {
    std::set<std::int64_t> off;
    std::set<std::int64_t> asked;
    OffDayPredicate fn()
    {
        return [this](std::int64_t d) {
            asked.insert(d);
            return off.contains(d);
        };
    }
};

TEST(TradingSessionClock, WeekdaysFollowTheIsoRule)
{
    EXPECT_EQ(TradingSessionClock::isoWeekday(0), 4); // 1970-01-01, a Thursday
    EXPECT_EQ(TradingSessionClock::isoWeekday(kMon), 1);
    EXPECT_EQ(TradingSessionClock::isoWeekday(kSun), 7);
    EXPECT_EQ(TradingSessionClock::isoWeekday(-1), 3);
    EXPECT_EQ(TradingSessionClock::epochDayOf(2024_y / 1 / 1), kMon);
}

TEST(TradingSessionClock, SessionSnapshotPhases)
{
    struct Case {
        std::int64_t day;
        std::int32_t minute;
        TradingSessionSnapshot expected;
    };
    using P = TradingPhase;
    const Case cases[] = {
        {kMon, -10, {P::PRE_MARKET, 580, std::nullopt}},        {kMon, 569, {P::PRE_MARKET, 1, std::nullopt}},
        {kMon, 570, {P::IN_SESSION_AM, 120, std::nullopt}},     {kMon, 690, {P::IN_SESSION_AM, 0, std::nullopt}},
        {kMon, 691, {P::MIDDAY_BREAK, 89, std::nullopt}},       {kMon, 779, {P::MIDDAY_BREAK, 1, std::nullopt}},
        {kMon, 780, {P::IN_SESSION_PM, 120, std::nullopt}},     {kMon, 900, {P::IN_SESSION_PM, 0, std::nullopt}},
        {kMon, 901, {P::AFTER_MARKET, std::nullopt, kTue}},     {kMon, 2000, {P::AFTER_MARKET, std::nullopt, kTue}},
        {kFri, 901, {P::AFTER_MARKET, std::nullopt, kNextMon}}, {kSat, 600, {P::CLOSED, std::nullopt, kNextMon}},
        {kWed, 600, {P::CLOSED, std::nullopt, kWed + 1}}, // a holiday
    };
    OffDays days;
    days.off = {kWed};
    for (const auto& c : cases)
        EXPECT_EQ(clock.sessionSnapshot(c.day, c.minute, days.fn()), c.expected) << c.day << " " << c.minute;
    EXPECT_EQ(clock.sessionSnapshot(kMon, 600).phase, TradingPhase::IN_SESSION_AM) << "no days off by default";
}

TEST(TradingSessionClock, SessionsAndOpeningIncludeTheirBounds)
{
    OffDays days;
    days.off = {kWed};
    for (int m : {570, 690, 780, 900})
        EXPECT_TRUE(clock.isTradingAt(kMon, m, days.fn())) << m;
    for (int m : {569, 691, 779, 901})
        EXPECT_FALSE(clock.isTradingAt(kMon, m, days.fn())) << m;
    EXPECT_FALSE(clock.isTradingAt(kWed, 600, days.fn()));
    EXPECT_TRUE(clock.hasOpenedAt(kMon, 1200, days.fn()));
    EXPECT_FALSE(clock.hasOpenedAt(kMon, 569, days.fn()));
    EXPECT_FALSE(clock.hasOpenedAt(kWed, 600, days.fn()));

    const auto monday = date::local_days(2024_y / 1 / 1);
    EXPECT_TRUE(clock.isTradingTime(monday + std::chrono::hours(15) + std::chrono::seconds(59)));
    EXPECT_FALSE(clock.isTradingTime(monday + std::chrono::hours(15) + std::chrono::minutes(1)));
    auto newYearOff = [](const date::year_month_day& d) { return d == 2024_y / 1 / 1; };
    EXPECT_FALSE(clock.isTradingTime(monday + std::chrono::hours(10), newYearOff));
    EXPECT_FALSE(clock.hasOpenedToday(monday + std::chrono::hours(10), newYearOff));
    EXPECT_TRUE(clock.hasOpenedToday(monday + std::chrono::hours(20), TradingSessionClock::noHolidays));
    EXPECT_FALSE(clock.isTradingDay(2024_y / 1 / 1, newYearOff));
    EXPECT_EQ(clock.nextTradingDay(2023_y / 12 / 29, newYearOff), 2024_y / 1 / 2);
}

TEST(TradingSessionClock, ThePredicateIsNeverAskedAboutWeekends)
{
    OffDays days;
    clock.nextTradingEpochDay(kFri, days.fn());
    clock.previousTradingEpochDay(kNextMon, days.fn());
    clock.sessionSnapshot(kSat, 600, days.fn());
    clock.isTradingAt(kSun, 600, days.fn());
    for (auto d : days.asked)
        EXPECT_LT(TradingSessionClock::isoWeekday(d), 6) << d;
}

TEST(TradingSessionClock, ScansSettleForTheNearestWeekdayWhenAYearIsClosed)
{
    OffDays days;
    auto allOff = [&](std::int64_t d) {
        days.asked.insert(d);
        return true;
    };
    EXPECT_EQ(clock.nextTradingEpochDay(kFri, allOff), kNextMon);
    EXPECT_EQ(clock.previousTradingEpochDay(kMon, allOff), kMon - 3);
    EXPECT_LE(days.asked.size(), 2u * 366u);
}

TEST(TradingSessionClock, TradeDateSchedules)
{
    struct Case {
        std::int64_t order;
        bool before1500;
        std::int32_t lag;
        std::int64_t nav;
        std::int64_t confirmation;
    };
    const Case cases[] = {
        {kMon, true, 1, kMon, kTue},
        {kMon, false, 1, kTue, kWed},
        {kSat, true, 1, kNextMon, kNextMon + 1},
        {kFri, false, 2, kNextMon, kNextMon + 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock.tradeDateSchedule(c.order, c.before1500, TradingSessionClock::noOffDays, c.lag),
                  (TradeDateSchedule{c.order, c.nav, c.confirmation}))
            << c.order << " " << c.before1500;
    OffDays days;
    days.off = {kTue};
    EXPECT_EQ(clock.tradeDateSchedule(kTue, true, days.fn(), 1), (TradeDateSchedule{kTue, kWed, kWed + 1}));
    try {
        clock.tradeDateSchedule(kMon, true, TradingSessionClock::noOffDays, 0);
        FAIL() << "expected a refusal";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "confirmationLagTradingDays 必须 >= 1，实际 0");
    }
}

TEST(TradingSessionClock, ExpectedLatestNavDay)
{
    struct Case {
        std::int64_t today;
        std::int32_t lag;
        std::int64_t expected;
    };
    const Case cases[] = {
        {kNextMon, 1, kFri},
        {kNextMon + 1, 2, kFri},
        {kSun, 1, kFri},
        {kWed, 1, kTue},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock.expectedLatestNavEpochDay(c.today, c.lag, TradingSessionClock::noOffDays), c.expected)
            << c.today << " " << c.lag;
    try {
        clock.expectedLatestNavEpochDay(kMon, -2, TradingSessionClock::noOffDays);
        FAIL() << "expected a refusal";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "lagTradingDays 必须 >= 1，实际 -2");
    }
}

TEST(TradingSessionClock, IndexDataTimeRules)
{
    const auto noOff = TradingSessionClock::noOffDays;
    EXPECT_EQ(clock.indexDataTime(1, 5, 9, kSun, "Asia/Shanghai", noOff),
              (IndexDataTime{1, IndexDataTimeSource::QUOTE_TIME}));
    EXPECT_EQ(clock.indexDataTime(0, 5, 9, kMon, "Asia/Shanghai", noOff),
              (IndexDataTime{5, IndexDataTimeSource::REFRESH_TIME}));
    EXPECT_EQ(clock.indexDataTime(-1, 0, 9, kMon, "Asia/Shanghai", noOff),
              (IndexDataTime{9, IndexDataTimeSource::REFRESH_TIME}));
    // Sunday: Friday 15:00 in Shanghai, 07:00 UTC.
    const std::int64_t fridayCloseUtc = kFri * 86'400'000LL + 7 * 3'600'000LL;
    EXPECT_EQ(clock.indexDataTime(0, 5, 9, kSun, "Asia/Shanghai", noOff),
              (IndexDataTime{fridayCloseUtc, IndexDataTimeSource::LAST_CLOSE}));
    EXPECT_THROW(clock.indexDataTime(0, 5, 9, kSun, "Nowhere/Atlantis", noOff), std::runtime_error);
    EXPECT_EQ(clock.indexDataTime(0, 5, 9, kMon, "Nowhere/Atlantis", noOff).source, IndexDataTimeSource::REFRESH_TIME)
        << "the zone is consulted only for the last close";
}

TEST(TradingSessionClock, IndexDataTimeWalkBackIsBounded)
{
    // A predicate that closes every weekday used to make the walk back run forever.
    auto allOff = [](std::int64_t) { return true; };
    const auto result = clock.indexDataTime(0, 0, 0, kMon, "Asia/Shanghai", allOff);
    EXPECT_EQ(result.source, IndexDataTimeSource::LAST_CLOSE);
    EXPECT_EQ(result.epochMs, (kMon - 3) * 86'400'000LL + 7 * 3'600'000LL);
}

TEST(TradingSessionClock, RecordsHaveTheirTextForm)
{
    EXPECT_EQ((TradingSessionSnapshot{TradingPhase::CLOSED, std::nullopt, 5}).toString(),
              "TradingSessionSnapshot(phase=CLOSED, minutesToNextEdge=null, nextTradingEpochDay=5)");
    EXPECT_EQ((TradeDateSchedule{1, 2, 3}).toString(), "TradeDateSchedule(orderDate=1, navDate=2, confirmationDate=3)");
    EXPECT_EQ((IndexDataTime{7, IndexDataTimeSource::LAST_CLOSE}).toString(),
              "IndexDataTime(epochMs=7, source=LAST_CLOSE)");
}

} // namespace
} // namespace lkx::marketdata::time
