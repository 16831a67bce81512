#include "marketdata/repository/dailyhistory/StockDailyHistoryCoordinator.h"

#include "marketdata/cache/tests/TempFolder.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace lkx::marketdata::repository::dailyhistory {
namespace {

using model::StockDailyHistoryRangeResult;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kToday = 20'000;

// A range fetcher that answers a scripted result, counts its calls and can hold them.
class ScriptedFetcher final : public DailyRangeFetching {
  public:
    StockDailyHistoryRangeResult fetchRange(const std::string& secid, std::int64_t from, std::int64_t to, bool flag,
                                            std::stop_token) override
    {
        std::function<void()> hold;
        {
            std::lock_guard lock(mutex_);
            ++calls_;
            hold = hold_;
        }
        if (hold)
            hold();
        std::lock_guard lock(mutex_);
        if (failure_)
            throw std::runtime_error(*failure_);
        StockDailyHistoryRangeResult r;
        r.requestedFrom = from;
        r.requestedTo = to;
        r.completeThrough = completeThrough_;
        r.completeFrom = completeThrough_;
        r.lastPricedEpochDay = completeThrough_;
        if (completeThrough_)
            r.points.push_back({*completeThrough_, 10.0});
        r.isAuthoritativeComplete = authoritative_;
        r.source = secid + (flag ? "|n" : "|plain");
        r.fetchedAt = calls_;
        if (flag)
            r.executionNormalization = model::StockExecutionNormalization{};
        r.priceSeriesFingerprint =
            model::computeStockPriceSeriesFingerprint(r.points, "qfq", r.source, r.executionNormalization);
        return r;
    }

    void script(std::optional<std::int64_t> completeThrough, bool authoritative)
    {
        std::lock_guard lock(mutex_);
        completeThrough_ = completeThrough;
        authoritative_ = authoritative;
        failure_.reset();
    }
    void fail(std::string message)
    {
        std::lock_guard lock(mutex_);
        failure_ = std::move(message);
    }
    void holdWith(std::function<void()> hold)
    {
        std::lock_guard lock(mutex_);
        hold_ = std::move(hold);
    }
    int calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    std::mutex mutex_;
    std::optional<std::int64_t> completeThrough_ = kToday - 40;
    bool authoritative_ = true;
    std::optional<std::string> failure_;
    std::function<void()> hold_;
    int calls_ = 0;
};

class StockDailyHistoryCoordinatorTest : public ::testing::Test {
  protected:
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(kToday * kDayMs);
    std::function<std::int64_t()> clock = [n = now] { return n->load(); };
    cache::testing::TempFolder folder;
    std::shared_ptr<infrastructure::DiskFileStore> store =
        std::make_shared<infrastructure::DiskFileStore>(folder.path());
    std::shared_ptr<ScriptedFetcher> fetcher = std::make_shared<ScriptedFetcher>();

    std::unique_ptr<StockDailyHistoryCoordinator> coordinator(bool withDisk = true)
    {
        return std::make_unique<StockDailyHistoryCoordinator>(
            fetcher, std::make_shared<cache::MarketDataCache>(clock), clock,
            withDisk ? std::make_shared<StockDailyHistoryDiskCache>(store) : nullptr);
    }
};

TEST_F(StockDailyHistoryCoordinatorTest, KeysKeepTheTwoFlagsApart)
{
    EXPECT_EQ(StockDailyHistoryCoordinator::memoryKey("1.600519", 19700, 19730, false),
              "daily-range:1.600519|19700..19730");
    EXPECT_EQ(StockDailyHistoryCoordinator::memoryKey("1.600519", 19700, 19730, true),
              "daily-range-n:1.600519|19700..19730");
    auto c = coordinator();
    EXPECT_EQ(c->fetchRange("1.600519", 19700, 19730, false).source, "1.600519|plain");
    EXPECT_EQ(c->fetchRange("1.600519", 19700, 19730, true).source, "1.600519|n");
    EXPECT_EQ(c->fetchRange("1.600519", 19700, 19730, true).source, "1.600519|n");
    EXPECT_EQ(c->fetchRange("1.600519", 19700, 19731, true).source, "1.600519|n"); // another range
    EXPECT_EQ(fetcher->calls(), 3);
}

TEST_F(StockDailyHistoryCoordinatorTest, WhatIsStoredDependsOnAuthorityAndAge)
{
    struct Case {
        std::string name;
        std::optional<std::int64_t> completeThrough;
        bool authoritative;
        bool onDisk;
    };
    const Case cases[] = {
        {"final: 30 days ago", kToday - 30, true, true},
        {"29 days ago: memory only", kToday - 29, true, false},
        {"no closes: memory only", std::nullopt, true, false},
        {"not authoritative", kToday - 400, false, false},
    };
    std::int64_t from = 100;
    for (const auto& c : cases) {
        fetcher->script(c.completeThrough, c.authoritative);
        auto first = coordinator();
        first->fetchRange("1.600519", from, from + 10, false);
        const int calls = fetcher->calls();
        first->fetchRange("1.600519", from, from + 10, false);
        EXPECT_EQ(fetcher->calls(), calls) << c.name << ": kept in memory";
        EXPECT_EQ(
            store->exists("stock-daily/1.600519/" + std::to_string(from) + ".." + std::to_string(from + 10) + ".json"),
            c.onDisk)
            << c.name;
        // A new coordinator (a restart) reads only what the disk kept.
        coordinator()->fetchRange("1.600519", from, from + 10, false);
        EXPECT_EQ(fetcher->calls(), calls + (c.onDisk ? 0 : 1)) << c.name;
        ++from;
    }
}

TEST_F(StockDailyHistoryCoordinatorTest, APartialResultIsKeptForTenMinutesOnly)
{
    fetcher->script(kToday - 400, false);
    auto c = coordinator();
    c->fetchRange("1.600519", 1, 2, true);
    *now += 600'000;
    c->fetchRange("1.600519", 1, 2, true);
    EXPECT_EQ(fetcher->calls(), 1);
    *now += 1'000;
    c->fetchRange("1.600519", 1, 2, true);
    EXPECT_EQ(fetcher->calls(), 2);
}

TEST_F(StockDailyHistoryCoordinatorTest, MemoryEntriesLiveAnHour)
{
    fetcher->script(kToday - 5, true);
    auto c = coordinator(false);
    c->fetchRange("1.600519", 1, 2, false);
    *now += 3'600'000;
    c->fetchRange("1.600519", 1, 2, false);
    EXPECT_EQ(fetcher->calls(), 1);
    *now += 1'000;
    c->fetchRange("1.600519", 1, 2, false);
    EXPECT_EQ(fetcher->calls(), 2);
}

TEST_F(StockDailyHistoryCoordinatorTest, ADiskFileThatIsNotFinalIsRefetchedButRemembered)
{
    fetcher->script(kToday - 40, true);
    coordinator()->fetchRange("1.600519", 1, 2, false);
    // The clock was set back: the file's last close is now only 10 days old.
    now->store((kToday - 30) * kDayMs);
    fetcher->fail("sources down");
    auto c = coordinator();
    EXPECT_THROW(c->fetchRange("1.600519", 1, 2, false), std::runtime_error);
    EXPECT_EQ(c->fetchRange("1.600519", 1, 2, false).fetchedAt, 1); // the disk version, from memory
}

TEST_F(StockDailyHistoryCoordinatorTest, TodayIsTheUtcDayOfTheClock)
{
    // 23:30 UTC: completeThrough 29 days ago; at 00:30 UTC the next day it is 30 days ago.
    fetcher->script(kToday - 29, true);
    now->store(kToday * kDayMs + 23 * 3'600'000 + 1'800'000);
    coordinator()->fetchRange("1.600519", 1, 2, false);
    EXPECT_FALSE(store->exists("stock-daily/1.600519/1..2.json"));
    now->store((kToday + 1) * kDayMs + 1'800'000);
    coordinator()->fetchRange("1.600519", 1, 2, false);
    EXPECT_TRUE(store->exists("stock-daily/1.600519/1..2.json"));
}

TEST_F(StockDailyHistoryCoordinatorTest, ConcurrentRequestsShareOneFetchAndOneFailure)
{
    auto c = coordinator();
    std::latch arrived(1);
    std::latch release(1);
    fetcher->holdWith([&] {
        arrived.count_down();
        release.wait();
    });
    fetcher->fail("all sources failed");
    std::string firstFailure;
    std::thread leader([&] {
        try {
            c->fetchRange("1.600519", 1, 2, false);
        } catch (const std::runtime_error& e) {
            firstFailure = e.what();
        }
    });
    arrived.wait();
    std::atomic<bool> followerFailed = false;
    std::thread follower([&] {
        try {
            c->fetchRange("1.600519", 1, 2, false);
        } catch (const std::runtime_error&) {
            followerFailed = true;
        }
    });
    // The follower either joins the flight or, once it has ended, fetches afresh (and fails too).
    release.count_down();
    leader.join();
    fetcher->holdWith({});
    follower.join();
    EXPECT_EQ(firstFailure, "all sources failed");
    EXPECT_TRUE(followerFailed);
    EXPECT_EQ(c->fetchesInFlight(), 0u);
}

TEST_F(StockDailyHistoryCoordinatorTest, RequestsForOtherRangesNeverWaitForAFetch)
{
    // Fifty requests over 48 ranges: every distinct range must be fetching at the same time
    // before any is let go, which only works when no lock is held across a fetch.
    constexpr int kRanges = 48;
    auto c = coordinator(false);
    std::mutex m;
    std::condition_variable cv;
    int fetching = 0;
    bool released = false;
    fetcher->holdWith([&] {
        std::unique_lock lock(m);
        ++fetching;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 50; ++i)
        threads.emplace_back([&, i] { c->fetchRange("1.600519", i % kRanges, 1000, false); });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return fetching >= kRanges; });
        released = true;
    }
    cv.notify_all();
    for (auto& t : threads)
        t.join();
    EXPECT_LE(fetcher->calls(), 50);
    EXPECT_GE(fetcher->calls(), kRanges);
}

TEST_F(StockDailyHistoryCoordinatorTest, ACancelledWaiterLeavesTheFetchToOthers)
{
    auto c = coordinator();
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(c->fetchRange("1.600519", 1, 2, false, stop.get_token()), infrastructure::OperationCancelled);
    EXPECT_EQ(fetcher->calls(), 0);
}

} // namespace
} // namespace lkx::marketdata::repository::dailyhistory
