#include "app/domain/FundQuoteRequestPolicy.h"

#include "app/domain/tests/AdapterBench.h"

#include <gtest/gtest.h>

namespace larkspur::domain::testing {
namespace {

namespace policy = FundQuoteRequestPolicy;

constexpr std::int64_t kMinute = 60'000;
// 2024-05-20, a Monday, 00:00 in China.
constexpr std::int64_t kMonday = kStartMillis - 10 * 60 * kMinute;
constexpr std::int64_t kMondayDay = 19'863;

bool noOffDays(std::int64_t)
{
    return false;
}

class EstimatePolicy : public InEveryZone {};

TEST_P(EstimatePolicy, EstimatesOnlyOnceTheMarketHasOpenedOnATradingDay)
{
    const auto mondayOff = [](std::int64_t day) { return day == kMondayDay; };
    struct Case {
        const char* name;
        std::int64_t now;
        bool mondayIsOff;
        bool opened;
    } cases[] = {{"09:29", kMonday + 569 * kMinute, false, false},
                 {"09:30", kMonday + 570 * kMinute, false, true},
                 {"midday break", kMonday + 700 * kMinute, false, true},
                 {"20:00", kMonday + 1200 * kMinute, false, true},
                 {"23:59", kMonday + 1439 * kMinute, false, true},
                 {"next day 00:00", kMonday + 1440 * kMinute, false, false},
                 {"holiday 10:00", kMonday + 600 * kMinute, true, false},
                 {"Saturday 10:00", kMonday - 2 * 1440 * kMinute + 600 * kMinute, false, false}};
    for (const auto& c : cases) {
        const lkx::marketdata::time::OffDayPredicate isOff =
            c.mondayIsOff ? lkx::marketdata::time::OffDayPredicate(mondayOff) : noOffDays;
        EXPECT_EQ(policy::detailAllowsEstimate(c.now, isOff), c.opened) << c.name;
        EXPECT_EQ(policy::automaticAllowsEstimate(true, c.now, isOff), c.opened) << c.name;
        // Nothing stored, or something that is not a Boolean: the switch is on.
        EXPECT_EQ(policy::automaticAllowsEstimate(std::nullopt, c.now, isOff), c.opened) << c.name;
        // Switched off: never for automatic refreshes; the detail page still follows the market.
        EXPECT_FALSE(policy::automaticAllowsEstimate(false, c.now, isOff)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, EstimatePolicy, ::testing::Values("UTC", "America/New_York"));

TEST(EstimatePolicyKeys, ComeFromTheRefreshPolicy)
{
    EXPECT_EQ(policy::useEstimateKey(), "useEstimate");
    EXPECT_TRUE(policy::defaultUseEstimate());
}

} // namespace
} // namespace larkspur::domain::testing
