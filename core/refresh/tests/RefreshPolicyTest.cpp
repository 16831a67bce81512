#include "core/refresh/RefreshPolicy.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using lkx::refresh::ManualRefreshGate;
using lkx::refresh::RefreshConfiguration;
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

TEST(RefreshPolicy, NormalisesAndMigratesTheListedEdgeValues)
{
    const auto& p = RefreshPolicy::shared();
    for (int m : {2, 15, 300})
        EXPECT_EQ(p.normalizeIntervalMinutes(m), 5) << m;
    EXPECT_EQ(p.migrateStoredIntervalMinutes(10), 10);
    EXPECT_EQ(p.migrateStoredIntervalMinutes(300), 5);
}

TEST(RefreshPolicy, IntervalRuleTableWithConfiguration)
{
    const auto& p = RefreshPolicy::shared();
    struct Case {
        bool tradingTime, tradingDay;
        RefreshConfiguration config;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {true, true, {false, 5, true}, std::nullopt},
        {false, true, {false, 5, true}, std::nullopt},
        {true, true, {true, 1, true}, 60},
        {true, true, {true, 10, true}, 600},
        {true, true, {true, 60, true}, 3'600},
        {true, true, {true, 7, true}, 300},
        {true, true, {true, 1, false}, 3'600},
        // Trading time answers as such even when the day is not marked a trading day.
        {true, false, {true, 30, true}, 1'800},
        {false, true, {true, 30, false}, 900},
        {false, false, {true, 30, true}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.autoRefreshIntervalSeconds(c.tradingTime, c.tradingDay, c.config), c.seconds) << c.config;
        EXPECT_EQ(p.autoRefreshIntervalSeconds(c.tradingTime, c.tradingDay, c.config.autoRefreshEnabled,
                                               c.config.refreshIntervalMinutes, c.config.useEstimate),
                  c.seconds);
    }
}

TEST(RefreshConfiguration, ValueTextHashAndCopy)
{
    const RefreshConfiguration base{true, 5, false};
    EXPECT_EQ(base.toString(),
              "RefreshConfiguration(autoRefreshEnabled=true, refreshIntervalMinutes=5, useEstimate=false)");
    EXPECT_EQ(base, (RefreshConfiguration{true, 5, false}));
    EXPECT_NE(base, (RefreshConfiguration{true, 5, true}));
    // (1231 * 31 + 5) * 31 + 1237 and (1237 * 31 + 60) * 31 + 1231.
    EXPECT_EQ(base.hashCode(), 1'184'383);
    EXPECT_EQ((RefreshConfiguration{false, 60, true}.hashCode()), 1'191'848);
    EXPECT_EQ((RefreshConfiguration{true, 2'147'483'647, true}.hashCode()),
              static_cast<std::int32_t>((1231U * 31U + 2'147'483'647U) * 31U + 1231U));

    EXPECT_EQ(base.with(std::nullopt, 30, std::nullopt), (RefreshConfiguration{true, 30, false}));
    EXPECT_EQ(base.with(false, std::nullopt, true), (RefreshConfiguration{false, 5, true}));
    EXPECT_EQ(base.with(std::nullopt, std::nullopt, std::nullopt), base);
}

TEST(ManualRefreshGate, AdmitsOncePerIntervalAndRefusalsDoNotMoveTheWindow)
{
    ManualRefreshGate gate;
    EXPECT_EQ(gate.minimumIntervalMillis(), 10'000);
    EXPECT_EQ(gate.lastAcquiredAtMillis(), std::nullopt);
    struct Step {
        std::int64_t at;
        bool admitted;
    } steps[] = {{0, true}, {1, false}, {9'999, false}, {10'000, true}, {15'000, false}, {20'000, true}};
    for (const auto& s : steps)
        EXPECT_EQ(gate.tryAcquire(s.at), s.admitted) << s.at;
    EXPECT_EQ(gate.lastAcquiredAtMillis(), 20'000);
}

TEST(ManualRefreshGate, ClockSetBackResetAndEdgeIntervals)
{
    ManualRefreshGate gate;
    ASSERT_TRUE(gate.tryAcquire(50'000));
    EXPECT_TRUE(gate.tryAcquire(40'000));
    EXPECT_EQ(gate.lastAcquiredAtMillis(), 40'000);
    EXPECT_FALSE(gate.tryAcquire(45'000));

    gate.reset();
    EXPECT_EQ(gate.lastAcquiredAtMillis(), std::nullopt);
    EXPECT_TRUE(gate.tryAcquire(45'001));

    // Instants far apart must not overflow the elapsed time into a refusal.
    ManualRefreshGate far;
    ASSERT_TRUE(far.tryAcquire(std::numeric_limits<std::int64_t>::min()));
    EXPECT_TRUE(far.tryAcquire(std::numeric_limits<std::int64_t>::max()));

    ManualRefreshGate open(0);
    EXPECT_TRUE(open.tryAcquire(7));
    EXPECT_TRUE(open.tryAcquire(7));
    EXPECT_TRUE(open.tryAcquire(8));

    try {
        ManualRefreshGate bad(-1);
        FAIL() << "a negative interval was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "minimumIntervalMillis must be non-negative");
    }
}
