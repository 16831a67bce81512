#include "core/common/Days.h"

#include "core/common/Uuid.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace lkx::common;

TEST(Days, ChinaDayTurnsAtSixteenHundredUtc)
{
    struct Case {
        std::int64_t ms;
        std::int64_t chinaDay;
        std::int64_t utcDay;
        std::int32_t chinaMinute;
    } cases[] = {
        {0, 0, 0, 480},
        {16LL * 3'600'000 - 1, 0, 0, 1439},
        {16LL * 3'600'000, 1, 0, 0},
        {-1, 0, -1, 479},
        {-8LL * 3'600'000, 0, -1, 0},
        {-8LL * 3'600'000 - 1, -1, -1, 1439},
        {1'734'393'600'000LL, 20074, 20074, 480}, // 2024-12-17 00:00 UTC = 08:00 Beijing
        // The ends of the range stay exact instead of overflowing on the offset.
        {INT64_MAX, 106'751'991'167, 106'751'991'167, 912},
        {INT64_MIN, -106'751'991'167, -106'751'991'168, 47},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chinaEpochDay(c.ms), c.chinaDay) << c.ms;
        EXPECT_EQ(utcEpochDay(c.ms), c.utcDay) << c.ms;
        EXPECT_EQ(chinaMinuteOfDay(c.ms), c.chinaMinute) << c.ms;
    }
}

TEST(Uuid, AcceptsOnlyCanonicalLowerCase)
{
    EXPECT_TRUE(isUuid("123e4567-e89b-12d3-a456-426614174000"));
    EXPECT_FALSE(isUuid("123E4567-E89B-12D3-A456-426614174000"));
    EXPECT_FALSE(isUuid("123e4567e89b12d3a456426614174000"));
    EXPECT_FALSE(isUuid("123e4567-e89b-12d3-a456-42661417400|"));
    EXPECT_FALSE(isUuid(""));
}

TEST(Days, CivilDatesRoundTripOnBothSidesOf1970)
{
    const struct {
        std::int64_t epochDay;
        CivilDate date;
    } cases[] = {
        {0, {1970, 1, 1}},       {-1, {1969, 12, 31}},  {-92, {1969, 10, 1}},        {19782, {2024, 2, 29}},
        {20088, {2024, 12, 31}}, {-719'528, {0, 1, 1}}, {2'932'896, {9999, 12, 31}},
    };
    for (const auto& c : cases) {
        const auto civil = civilFromDays(c.epochDay);
        EXPECT_EQ(civil.year, c.date.year) << c.epochDay;
        EXPECT_EQ(civil.month, c.date.month) << c.epochDay;
        EXPECT_EQ(civil.day, c.date.day) << c.epochDay;
        EXPECT_EQ(daysFromCivil(c.date.year, c.date.month, c.date.day), c.epochDay);
    }
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 4), 30);
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_FALSE(isLeapYear(2100));
}
