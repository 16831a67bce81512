#include "core/refresh/RefreshPolicy.h"

#include <gtest/gtest.h>

using lkx::refresh::RefreshPolicy;

TEST(RefreshPolicy, NormalisesToTheSupportedIntervals)
{
    const auto& p = RefreshPolicy::shared();
    for (int m : {1, 5, 10, 30, 60})
        EXPECT_EQ(p.normalizeIntervalMinutes(m), m);
    for (int m : {0, -1, 7, 61, 120, 2'147'483'647})
        EXPECT_EQ(p.normalizeIntervalMinutes(m), 5) << m;
}

TEST(RefreshPolicy, MigratesLegacyStoredValues)
{
    const auto& p = RefreshPolicy::shared();
    struct Case {
        int stored, migrated;
    } cases[] = {{60, 1}, {120, 5}, {180, 5}, {5, 5}, {30, 30}, {7, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(p.migrateStoredIntervalMinutes(c.stored), c.migrated) << c.stored;
}

TEST(RefreshPolicy, IntervalFollowsTradingStateAndSwitches)
{
    const auto& p = RefreshPolicy::shared();
    EXPECT_EQ(p.autoRefreshIntervalSeconds(true, true, true, 30, true), 1'800);
    EXPECT_EQ(p.autoRefreshIntervalSeconds(true, true, true, 7, true), 300);
    EXPECT_EQ(p.autoRefreshIntervalSeconds(true, true, true, 30, false), 3'600);
    EXPECT_EQ(p.autoRefreshIntervalSeconds(false, true, true, 30, true), 900);
    EXPECT_EQ(p.autoRefreshIntervalSeconds(false, false, true, 30, true), std::nullopt);
    EXPECT_EQ(p.autoRefreshIntervalSeconds(true, true, false, 30, true), std::nullopt);
}
