#include "DomainTestSupport.h"
#include "app/domain/DailyPerformanceDomain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace dpd = larkspur::domain::DailyPerformanceDomain;

namespace {

constexpr std::int64_t kHour = 3'600'000;
// 2024-01-01 00:00 UTC.
constexpr std::int64_t k2024 = 19723LL * 86'400'000;

// The conversions must not depend on the machine's zone.
class DayConvention : public larkspur::domain::testing::ZoneSwitchingTest {};

TEST_P(DayConvention, DaysAreChinaMarketDays)
{
    struct Case {
        std::int64_t ms;
        std::int64_t day;
    };
    const Case cases[] = {
        {k2024 - 8 * kHour, 19723},               // 00:00 Beijing, 2024-01-01
        {k2024 - 8 * kHour - 1, 19722},           // 23:59:59.999 Beijing the evening before
        {k2024 - 1 * kHour + 59 * 60'000, 19723}, // 07:59 Beijing
        {k2024 + 16 * kHour - 1, 19723},          // 23:59:59.999 Beijing
        {0, 0},
        {-8 * kHour - 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dpd::epochDay(c.ms), c.day) << c.ms;
}

TEST_P(DayConvention, DateIsTheStartOfTheChinaDayAndRoundTrips)
{
    EXPECT_EQ(dpd::date(0), -8 * kHour);
    EXPECT_EQ(dpd::date(19723), k2024 - 8 * kHour);
    for (std::int64_t day : {-800'000LL, -1LL, 0LL, 19723LL, 2'000'000LL})
        EXPECT_EQ(dpd::epochDay(dpd::date(day)), day) << day;
}

TEST_P(DayConvention, DayTooFarOutGivesDayZero)
{
    EXPECT_EQ(dpd::date(std::numeric_limits<std::int64_t>::max() / 1000), dpd::date(0));
    EXPECT_EQ(dpd::date(std::numeric_limits<std::int64_t>::min() / 1000), dpd::date(0));
}

INSTANTIATE_TEST_SUITE_P(Zones, DayConvention, ::testing::Values("UTC", "America/New_York", "Asia/Shanghai"));

} // namespace
