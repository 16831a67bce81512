#include "QuoteStoreTestSupport.h"
#include "marketdata/testsupport/Sync.h"

#include <gtest/gtest.h>

namespace larkspur::quotestoretesting {
namespace {

using namespace std::chrono_literals;
using lkx::marketdata::testsupport::Gate;
using testing::processEventsUntil;

// One held over-the-counter fund, so every full refresh asks for one batch.
struct SchedulingFixture : QuoteStoreFixture {
    SchedulingFixture()
    {
        add(models::testing::wallet(1));
        fund(1, "000001");
        client->batchNavs["000001"] = 1.5;
    }
    std::size_t batches() const { return client->callsOf("batch").size(); }
    bool idle() const { return !store->isRefreshing(); }
    // Holds the next batch calls until the gate opens.
    void holdBatches(Gate& gate)
    {
        client->setBeforeCall([&gate](const std::string& call) {
            if (call.rfind("batch:", 0) == 0)
                gate.pass();
        });
    }
};

TEST(QuoteStoreScheduling, LoopWaitsThenRefreshesByThePreferences)
{
    SchedulingFixture f;
    f.store->startAutoRefresh(false, false);
    // Nothing before the first wait; 5 minutes in session.
    EXPECT_EQ(f.batches(), 0u);
    EXPECT_EQ(f.timer->lastDelay(), 300'000ms);
    f.nowMs += 300'000;
    f.timer->fire();
    ASSERT_TRUE(processEventsUntil([&] { return f.idle() && f.timer->armed(); }));
    EXPECT_EQ(f.client->callsOf("batch"), std::vector<std::string>{"000001"});
    EXPECT_EQ(f.timer->lastDelay(), 300'000ms);

    // Outside trading days the loop sleeps an hour and refreshes nothing.
    f.interval.reset();
    f.timer->fire();
    ASSERT_TRUE(processEventsUntil([&] { return f.idle() && f.timer->armed(); }));
    EXPECT_EQ(f.batches(), 2u);
    EXPECT_EQ(f.timer->lastDelay(), 3'600'000ms);
    f.timer->fire();
    EXPECT_EQ(f.batches(), 2u);
    EXPECT_EQ(f.timer->lastDelay(), 3'600'000ms);

    // Switched off: a restart without refresh, then five-minute idle waits that fetch nothing.
    f.interval = 300.0;
    f.preferences->setBool("autoRefreshEnabled", false);
    EXPECT_EQ(f.timer->lastDelay(), 300'000ms);
    f.timer->fire();
    f.timer->fire();
    EXPECT_EQ(f.batches(), 2u);
}

TEST(QuoteStoreScheduling, PreferenceChangesRestartTheLoop)
{
    SchedulingFixture f;
    // Before the loop started: remembered, nothing restarted.
    f.preferences->setInt("refreshInterval", 10);
    EXPECT_FALSE(f.timer->armed());
    EXPECT_EQ(f.batches(), 0u);

    f.store->startAutoRefresh(false, false);
    // Another preference: nothing.
    f.preferences->setString("preferredDataSource", "sina");
    EXPECT_EQ(f.timer->delays.size(), 1u);
    // Interval changed with auto refresh on: an immediate, normal refresh.
    f.preferences->setInt("refreshInterval", 30);
    ASSERT_TRUE(processEventsUntil([&] { return f.idle() && f.batches() == 1; }));
    EXPECT_EQ(f.client->callsOf("batch").back(), "000001");
    // Estimates switched off: an immediate forced refresh.
    f.preferences->setBool("useEstimate", false);
    ASSERT_TRUE(processEventsUntil([&] { return f.idle() && f.batches() == 2; }));
    EXPECT_EQ(f.client->callsOf("batch").back(), "000001!");
    EXPECT_TRUE(f.timer->armed());
}

TEST(QuoteStoreScheduling, RequestsDuringARefreshMergeIntoOneFollowUp)
{
    struct Case {
        const char* name;
        bool runningMissing;
        std::vector<std::string> requests; // "full", "missing", "manual"
        int expectedRuns;
        std::vector<std::string> expectedBatches;
    };
    // A missing-quotes refresh only fetches when something is missing: the fund has no quote yet.
    const Case cases[] = {
        {"two full requests during a full refresh", false, {"full", "full"}, 1, {"000001"}},
        // The follow-up finds nothing missing any more and fetches nothing.
        {"missing during full", false, {"missing"}, 2, {"000001"}},
        {"missing then full during missing", true, {"missing", "full"}, 2, {"000001", "000001"}},
        {"manual during a normal refresh", false, {"manual"}, 2, {"000001", "000001!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate; // outlives the store: a held worker may still be leaving it
        SchedulingFixture f;
        f.holdBatches(gate);
        bool firstDone = false;
        int runs = 0;
        QObject::connect(f.store.get(), &QuoteStore::refreshFinished, [&] { ++runs; });
        if (c.runningMissing)
            f.store->refreshMissing([&] { firstDone = true; });
        else
            f.store->refreshPrices([&] { firstDone = true; });
        ASSERT_TRUE(gate.awaitWaiters(1));
        int mergedDone = 0;
        for (const auto& r : c.requests) {
            if (r == "full")
                f.store->refreshPrices([&] { ++mergedDone; });
            else if (r == "missing")
                f.store->refreshMissing([&] { ++mergedDone; });
            else
                EXPECT_TRUE(f.store->manualRefresh([&] { ++mergedDone; }));
        }
        f.client->setBeforeCall({});
        gate.open();
        ASSERT_TRUE(processEventsUntil([&] { return firstDone; }));
        EXPECT_EQ(mergedDone, static_cast<int>(c.requests.size()));
        EXPECT_TRUE(f.idle());
        EXPECT_EQ(runs, c.expectedRuns);
        EXPECT_EQ(f.client->callsOf("batch"), c.expectedBatches);
    }
}

TEST(QuoteStoreScheduling, MergedCallersWaitForTheRunningRefreshOnly)
{
    Gate gate;
    SchedulingFixture f;
    f.holdBatches(gate);
    bool firstDone = false;
    f.store->refreshPrices([&] { firstDone = true; });
    ASSERT_TRUE(gate.awaitWaiters(1));
    bool manualDone = false;
    bool followUpRunningWhenManualDone = false;
    ASSERT_TRUE(f.store->manualRefresh([&] {
        manualDone = true;
        followUpRunningWhenManualDone = f.store->isRefreshing();
    }));
    // A second manual within 10 s is refused at once.
    f.nowMs += 3'000;
    EXPECT_FALSE(f.store->manualRefresh());
    f.client->setBeforeCall({});
    gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return firstDone; }));
    EXPECT_TRUE(manualDone);
    EXPECT_TRUE(followUpRunningWhenManualDone);
    EXPECT_EQ(f.client->callsOf("batch"), (std::vector<std::string>{"000001", "000001!"}));
    // 11 s after the first manual refresh it runs again.
    f.nowMs += 8'000;
    bool again = false;
    EXPECT_TRUE(f.store->manualRefresh([&] { again = true; }));
    ASSERT_TRUE(processEventsUntil([&] { return again; }));
    EXPECT_EQ(f.batches(), 3u);
}

TEST(QuoteStoreScheduling, RefreshIfStaleSkipsYoungData)
{
    SchedulingFixture f;
    f.await([&](QuoteStore::Done d) { f.store->refreshIfStale(30, std::move(d)); });
    EXPECT_EQ(f.batches(), 1u);
    ASSERT_EQ(f.store->lastUpdateTime(), f.nowMs);
    f.nowMs += 12'000;
    f.await([&](QuoteStore::Done d) { f.store->refreshIfStale(30, std::move(d)); });
    EXPECT_EQ(f.batches(), 1u);
    f.nowMs += 19'000;
    f.await([&](QuoteStore::Done d) { f.store->refreshIfStale(30, std::move(d)); });
    EXPECT_EQ(f.batches(), 2u);
}

TEST(QuoteStoreScheduling, ChangedHoldingsOrIntervalStopTheRunningRefresh)
{
    Gate gate;
    Gate second;
    SchedulingFixture f;
    f.holdBatches(gate);
    bool done = false;
    f.store->refreshPrices([&] { done = true; });
    ASSERT_TRUE(gate.awaitWaiters(1));
    EXPECT_TRUE(f.store->isLoading());

    // A new holding: the running refresh is stopped and runs again over the new rows.
    f.fund(2, "000002");
    f.client->batchNavs["000002"] = 2.0;
    f.client->setBeforeCall({});
    f.store->holdingsChanged();
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    gate.open();
    EXPECT_EQ(f.client->callsOf("batch"), (std::vector<std::string>{"000001", "000001,000002"}));
    EXPECT_TRUE(f.store->fundDatas().contains("000002"));
    EXPECT_FALSE(f.store->isLoading());

    // The stopped run's late answer publishes nothing and ends nothing twice.
    int finished = 0;
    QObject::connect(f.store.get(), &QuoteStore::refreshFinished, [&] { ++finished; });
    f.store->startAutoRefresh(false, false);
    f.holdBatches(second);
    f.store->refreshPrices();
    ASSERT_TRUE(second.awaitWaiters(1));
    f.client->setBeforeCall({});
    f.preferences->setInt("refreshInterval", 10);
    second.open();
    ASSERT_TRUE(processEventsUntil([&] { return f.idle() && finished >= 2; }));
    EXPECT_EQ(finished, 2); // the stopped run and its replacement
    EXPECT_EQ(f.batches(), 4u);
}

} // namespace
} // namespace larkspur::quotestoretesting
