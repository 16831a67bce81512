#include "marketdata/cache/MarketDataCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lkx::marketdata::cache {
namespace {

struct TestClock {
    std::int64_t now = 1'000'000;
    int reads = 0;
    MarketDataCache::Clock fn()
    {
        return [this] {
            ++reads;
            return now;
        };
    }
};

TEST(MarketDataCache, AgeBoundIsInclusiveAndStaleEntriesAreRemoved)
{
    TestClock clock;
    MarketDataCache cache(clock.fn());
    cache.set<std::string>("quote:000001", "v");
    clock.now += 60'000;
    EXPECT_EQ(cache.value<std::string>("quote:000001", 60), "v");
    clock.now += 1;
    EXPECT_EQ(cache.value<std::string>("quote:000001", 60), std::nullopt);
    EXPECT_EQ(cache.peek<std::string>("quote:000001"), std::nullopt) << "the stale read removed it";
}

TEST(MarketDataCache, PeekIgnoresAgeAndKeepsTheEntry)
{
    TestClock clock;
    MarketDataCache cache(clock.fn());
    cache.set("k", 42);
    clock.now += 3'600'000;
    EXPECT_EQ(cache.peek<int>("k"), 42);
    EXPECT_EQ(cache.peek<int>("k"), 42);
    EXPECT_TRUE(cache.contains("k"));
}

TEST(MarketDataCache, AgedAnswersTheValueWithItsAgeAndKeepsTheEntry)
{
    TestClock clock;
    MarketDataCache cache(clock.fn());
    EXPECT_FALSE(cache.aged<int>("k"));
    cache.set("k", 7);
    clock.now += 90'000;
    const auto aged = cache.aged<int>("k");
    ASSERT_TRUE(aged);
    EXPECT_EQ(aged->value, 7);
    EXPECT_EQ(aged->ageMs, 90'000);
    EXPECT_FALSE(MarketDataCache::isFresh(aged->ageMs, 60));
    EXPECT_TRUE(cache.contains("k"));
}

TEST(MarketDataCache, BeyondItsCapacityTheEntryStoredLongestAgoGoes)
{
    TestClock clock;
    MarketDataCache cache(clock.fn(), 3);
    cache.set("a", 1);
    cache.set("b", 2);
    cache.set("c", 3);
    cache.set("a", 10); // stored again: now the latest
    cache.remove("c");
    cache.set("d", 4);
    cache.set("e", 5); // the fourth entry: "b" goes
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_EQ(cache.peek<int>("a"), 10);
    cache.set("f", 6); // then "a"
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("d") && cache.contains("e") && cache.contains("f"));
    // A stale read removes its key from the order as well.
    clock.now += 10'000;
    EXPECT_FALSE(cache.value<int>("d", 1));
    for (int i = 0; i < 10; ++i)
        cache.set("k" + std::to_string(i), i);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.peek<int>("k9"), 9);
}

TEST(MarketDataCache, SetReplacesAndRestartsTheAge)
{
    TestClock clock;
    MarketDataCache cache(clock.fn());
    cache.set("k", 1);
    clock.now += 50'000;
    cache.set("k", 2);
    clock.now += 50'000;
    EXPECT_EQ(cache.value<int>("k", 60), 2);
}

TEST(MarketDataCache, AgeLimitsTable)
{
    struct Case {
        std::int64_t ageMs;
        std::int64_t maxAgeSeconds;
        bool fresh;
    };
    const Case cases[] = {
        {0, 0, true},      {1, 0, false},          {-5'000, 0, true}, // the clock went back
        {0, -1, false},    {999, 1, true},         {1'000, 1, true},
        {1'001, 1, false}, {100, INT64_MAX, true}, {0, INT64_MIN, false},
    };
    for (const auto& c : cases) {
        TestClock clock;
        MarketDataCache cache(clock.fn());
        cache.set("k", 1);
        clock.now += c.ageMs;
        EXPECT_EQ(cache.value<int>("k", c.maxAgeSeconds).has_value(), c.fresh)
            << "age " << c.ageMs << " max " << c.maxAgeSeconds;
    }
}

TEST(MarketDataCache, StoredNothingReadsAsAbsentAndMissingKeysDoNotReadTheClock)
{
    TestClock clock;
    MarketDataCache cache(clock.fn());
    cache.setOptional<int>("none", std::nullopt);
    EXPECT_TRUE(cache.contains("none"));
    EXPECT_EQ(cache.value<int>("none", 60), std::nullopt);
    EXPECT_EQ(cache.peek<int>("none"), std::nullopt);
    const int before = clock.reads;
    EXPECT_EQ(cache.value<int>("missing", 60), std::nullopt);
    EXPECT_EQ(clock.reads, before);
    cache.remove("none");
    EXPECT_FALSE(cache.contains("none"));
}

TEST(MarketDataCache, AnEntryReadAsAnotherTypeIsAMiss)
{
    MarketDataCache cache([] { return std::int64_t{0}; });
    cache.set("k", 1);
    EXPECT_EQ(cache.peek<std::string>("k"), std::nullopt);
    EXPECT_EQ(cache.value<std::string>("k", 60), std::nullopt);
    EXPECT_EQ(cache.peek<int>("k"), 1) << "the entry itself stays";
}

// "fee-" + "fail-000001" once named the failure mark of 000001: every kind has its own keys now.
TEST(MarketDataCache, NoIdReachesTheKeysOfAnotherKind)
{
    EXPECT_EQ(cacheKey("fee", "000001"), "fee:000001");
    EXPECT_NE(cacheKey("fee", "fail-000001"), cacheKey("fee-fail", "000001"));
    EXPECT_NE(cacheKey("fee", "fail:000001"), cacheKey("fee-fail", "000001"));
    EXPECT_NE(cacheKey("hk-cap", "neg-968001"), cacheKey("hk-cap-neg", "968001"));
    EXPECT_NE(cacheKey("asset-class", "fail-000001"), cacheKey("asset-class-fail", "000001"));
    EXPECT_NE(cacheKey("quote", "fail:fund:1"), cacheKey("quote-fail", cacheKey("fund", "1")));
    EXPECT_EQ(cacheKey("detail", ""), "detail:");
}

TEST(MarketDataCache, ConcurrentSetsLeaveOneWholeEntry)
{
    std::atomic<std::int64_t> now{0};
    MarketDataCache cache([&] { return now.load(); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) {
                cache.set("k", t);
                (void)cache.value<int>("k", 60);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    const auto v = cache.peek<int>("k");
    ASSERT_TRUE(v);
    EXPECT_GE(*v, 0);
    EXPECT_LT(*v, 8);
}

} // namespace
} // namespace lkx::marketdata::cache
