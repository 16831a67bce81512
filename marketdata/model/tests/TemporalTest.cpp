#include "marketdata/model/Temporal.h"

#include <gtest/gtest.h>

using namespace lkx::marketdata::model;

TEST(LocalDate, ReadsOnlyStrictDaysThatExist)
{
    EXPECT_EQ(LocalDate::parse("1970-01-01")->epochDay(), 0);
    EXPECT_EQ(LocalDate::parse("2024-03-01")->epochDay(), 19783);
    EXPECT_EQ(LocalDate::parse("2024-02-29")->toString(), "2024-02-29");
    EXPECT_EQ(LocalDate::parse("0000-01-01")->toString(), "0000-01-01");
    EXPECT_EQ(LocalDate::parse("9999-12-31")->toString(), "9999-12-31");
    for (const char* bad :
         {"2023-02-29", "2024-02-30", "2024-13-01", "2024-00-10", "2024-1-01", "2024-01-1", "20240101", "2024/01/01",
          " 2024-01-01", "2024-01-01 ", "+2024-01-01", "2024-01-01T00", "２０２４-01-01", ""})
        EXPECT_FALSE(LocalDate::parse(bad)) << bad;
    EXPECT_EQ(LocalDate::ofEpochDay(-1).toString(), "1969-12-31");
    EXPECT_FALSE(LocalDate::ofEpochDay(3'000'000).hasIsoText());
}

TEST(Instant, WritesTheFewestFractionGroupsThatHoldIt)
{
    EXPECT_EQ(Instant::ofEpochSecond(1709274660).toString(), "2024-03-01T06:31:00Z");
    EXPECT_EQ(Instant::ofEpochMilli(1709274660250).toString(), "2024-03-01T06:31:00.250Z");
    EXPECT_EQ(Instant::ofEpochSecond(1709274660, 123'456'000).toString(), "2024-03-01T06:31:00.123456Z");
    EXPECT_EQ(Instant::ofEpochSecond(1709274660, 1).toString(), "2024-03-01T06:31:00.000000001Z");
    EXPECT_EQ(Instant::ofEpochMilli(-1).toString(), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(Instant::ofEpochMilli(-1).toEpochMilli(), -1);
}

TEST(Instant, ReadsUtcAndOffsetsWithThreeSixOrNineFractionDigits)
{
    const Instant t = Instant::ofEpochMilli(1709274660250);
    EXPECT_EQ(Instant::parse("2024-03-01T06:31:00.250Z"), t);
    EXPECT_EQ(Instant::parse("2024-03-01T14:31:00.250000+08:00"), t);
    EXPECT_EQ(Instant::parse("2024-03-01T06:31:00.250000000Z"), t);
    EXPECT_EQ(Instant::parse("2024-02-29T22:31:00-08:00"), Instant::ofEpochSecond(1709274660));
    for (const char* bad :
         {"2024-03-01T06:31:00", "2024-03-01T06:31Z", "2024-03-01T06:31:00.2Z", "2024-03-01T06:31:00.2500Z",
          "2024-03-01T24:00:00Z", "2024-03-01T06:60:00Z", "2024-03-01T06:31:60Z", "2024-03-01 06:31:00Z",
          "2024-03-01t06:31:00z", "2024-03-01T06:31:00+0800", "2024-03-01T06:31:00+19:00", "2024-02-30T06:31:00Z",
          "0000-01-01T00:00:00+01:00", "9999-12-31T23:00:00-01:00", "2024-03-01T06:31:00.Z"})
        EXPECT_FALSE(Instant::parse(bad)) << bad;
}

TEST(MarketDay, IsTheCalendarDayInShanghai)
{
    const auto day = [](const char* iso) { return fundMarketEpochDay(*Instant::parse(iso)); };
    EXPECT_EQ(day("2024-03-01T15:59:59Z"), LocalDate::parse("2024-03-01")->epochDay());
    EXPECT_EQ(day("2024-03-01T16:00:00Z"), LocalDate::parse("2024-03-02")->epochDay());
    EXPECT_EQ(day("1970-01-01T00:00:00Z"), 0);
    // Far outside the calendar the zone's standing offset still gives a day.
    EXPECT_EQ(fundMarketEpochDay(Instant::ofEpochSecond(-86'400'000'000'000)), -1'000'000'000);
}
