#include "marketdata/infrastructure/RequestBatchScheduler.h"
#include "marketdata/infrastructure/SingleFlight.h"
#include "marketdata/infrastructure/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>

namespace lkx::marketdata::infrastructure {
namespace {

using namespace std::chrono_literals;

// Waits until `stop` fires; a stopped wait is a cancellation.
void waitForStop(std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    stopped.wait(lock, stop, [] { return false; });
    throwIfStopRequested(stop);
}

// Spins until `ready` holds: the tests wait on states, never on time.
template <class Predicate> void waitUntil(Predicate ready)
{
    while (!ready())
        std::this_thread::yield();
}

TEST(WorkerPool, TasksWaitingOnTasksNeverStarveThePool)
{
    WorkerPool pool(1);
    auto outer = pool.submit([&] {
        auto inner = pool.submit([] { return 41; });
        return inner.get() + 1; // the only worker is busy here: the inner task runs on this thread
    });
    EXPECT_EQ(outer.get(), 42);
}

TEST(WorkerPool, ExceptionsReachTheWaiterAndAWaiterCanStopWaiting)
{
    WorkerPool pool(2);
    auto failing = pool.submit([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(failing.get(), std::runtime_error);

    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    auto slow = pool.submit([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
        return 1;
    });
    waitUntil([&] { return started.load(); }); // a worker runs it, so the stopped wait cannot take it over
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(slow.get(stop.get_token()), OperationCancelled);
    release = true;
    EXPECT_EQ(slow.get(), 1);
}

TEST(OperationCancelled, IsNotCaughtAsAFailure)
{
    bool caughtAsFailure = false;
    try {
        try {
            throw OperationCancelled{};
        } catch (const std::exception&) {
            caughtAsFailure = true;
        }
    } catch (const OperationCancelled&) {
    }
    EXPECT_FALSE(caughtAsFailure);
}

TEST(SingleFlight, ConcurrentCallersShareOneFetch)
{
    SingleFlight<int> flight;
    std::atomic<int> fetches{0};
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    auto fetch = [&](std::stop_token) {
        ++fetches;
        open.wait();
        return 7;
    };
    auto a = std::async(std::launch::async, [&] { return flight.run("k", fetch); });
    waitUntil([&] { return flight.callers("k") == 1; });
    auto b = std::async(std::launch::async, [&] { return flight.run("k", fetch); });
    waitUntil([&] { return flight.callers("k") == 2; });
    gate.set_value();
    EXPECT_EQ(a.get(), 7);
    EXPECT_EQ(b.get(), 7);
    EXPECT_EQ(fetches.load(), 1);
    EXPECT_EQ(flight.inFlight(), 0u);
    EXPECT_EQ(flight.run("k", fetch), 7);
    EXPECT_EQ(fetches.load(), 2) << "a call after the flight ended fetches again";
}

TEST(SingleFlight, ACancelledWaiterLeavesWhileTheOthersGetTheValue)
{
    SingleFlight<int> flight;
    std::atomic<bool> release{false};
    std::atomic<bool> fetchStopped{false};
    auto fetch = [&](std::stop_token stop) {
        while (!release) {
            if (stop.stop_requested()) {
                fetchStopped = true;
                throw OperationCancelled{};
            }
            std::this_thread::yield();
        }
        return 5;
    };
    auto leader = std::async(std::launch::async, [&] { return flight.run("k", fetch); });
    waitUntil([&] { return flight.callers("k") == 1; });
    std::stop_source stopWaiter;
    auto waiter = std::async(std::launch::async, [&] { return flight.run("k", fetch, stopWaiter.get_token()); });
    waitUntil([&] { return flight.callers("k") == 2; });
    stopWaiter.request_stop();
    EXPECT_THROW(waiter.get(), OperationCancelled);
    release = true;
    EXPECT_EQ(leader.get(), 5);
    EXPECT_FALSE(fetchStopped);
}

TEST(SingleFlight, ACancelledLeaderFinishesTheFetchForTheOthersAndIsToldItWasCancelled)
{
    SingleFlight<int> flight;
    std::atomic<bool> release{false};
    auto fetch = [&](std::stop_token stop) {
        while (!release) {
            throwIfStopRequested(stop);
            std::this_thread::yield();
        }
        return 9;
    };
    std::stop_source stopLeader;
    auto leader = std::async(std::launch::async, [&] { return flight.run("k", fetch, stopLeader.get_token()); });
    waitUntil([&] { return flight.callers("k") == 1; });
    auto waiter = std::async(std::launch::async, [&] { return flight.run("k", fetch); });
    waitUntil([&] { return flight.callers("k") == 2; });
    stopLeader.request_stop();
    waitUntil([&] { return flight.callers("k") == 1; }); // the leader has left; the fetch goes on
    release = true;
    EXPECT_EQ(waiter.get(), 9);
    EXPECT_THROW(leader.get(), OperationCancelled);
}

TEST(SingleFlight, TheFetchStopsWhenEveryCallerHasLeft)
{
    SingleFlight<int> flight;
    std::atomic<bool> fetchStopped{false};
    auto fetch = [&](std::stop_token stop) {
        try {
            waitForStop(stop);
        } catch (const OperationCancelled&) {
            fetchStopped = true;
            throw;
        }
        return 1;
    };
    std::stop_source stop;
    auto leader = std::async(std::launch::async, [&] { return flight.run("k", fetch, stop.get_token()); });
    waitUntil([&] { return flight.callers("k") == 1; });
    stop.request_stop();
    EXPECT_THROW(leader.get(), OperationCancelled);
    EXPECT_TRUE(fetchStopped);
    EXPECT_EQ(flight.inFlight(), 0u);
}

TEST(SingleFlight, FailuresReachEveryCaller)
{
    SingleFlight<int> flight;
    EXPECT_THROW(flight.run("k", [](std::stop_token) -> int { throw std::runtime_error("down"); }), std::runtime_error);
    EXPECT_EQ(flight.inFlight(), 0u);
}

TEST(RequestBatchScheduler, NormalizeTrimsDropsBlanksAndDuplicates)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(RequestBatchScheduler::normalize({" 000001", "000001 ", "", "   ", "110011"}), (V{"000001", "110011"}));
    EXPECT_EQ(RequestBatchScheduler::normalize({"abc", "ABC"}), (V{"abc", "ABC"}));
}

struct PauseLog {
    std::mutex mutex;
    std::vector<std::int64_t> pauses;
    RequestBatchScheduler::Pause pause()
    {
        return [this](std::int64_t ms, std::stop_token stop) {
            throwIfStopRequested(stop);
            std::lock_guard lock(mutex);
            pauses.push_back(ms);
        };
    }
};

TEST(RequestBatchScheduler, RunsBatchesInOrderWithPausesBetween)
{
    PauseLog log;
    WorkerPool pool(4);
    RequestBatchScheduler scheduler(log.pause(), pool);
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::mutex finishedMutex;
    std::condition_variable finishedChanged;
    std::set<int> finished;
    int unmet = 0; // codes whose batch-mate never ran beside them
    const std::vector<std::string> codes = {"1", "2", "3", "4", "5", "6", "7"};
    auto result = scheduler.runInBatches(codes, 3, 800, [&](const std::string& code, std::stop_token) {
        peak = std::max(peak.load(), ++running);
        // Each code waits for the next one of its batch, so a later code finishes first.
        const int n = std::stoi(code);
        std::unique_lock lock(finishedMutex);
        if (n % 3 != 0 && n < 7 &&
            !finishedChanged.wait_for(lock, std::chrono::seconds(5), [&] { return finished.contains(n + 1); }))
            ++unmet;
        --running;
        finished.insert(n);
        finishedChanged.notify_all();
        return code + "!";
    });
    EXPECT_EQ(unmet, 0);
    ASSERT_EQ(result.size(), 7u);
    for (std::size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(result[i], std::make_pair(codes[i], codes[i] + "!"));
    EXPECT_EQ(log.pauses, (std::vector<std::int64_t>{800, 800}));
    EXPECT_LE(peak.load(), 3);

    log.pauses.clear();
    scheduler.runInBatches(codes, 3, 0, [](const std::string& c, std::stop_token) { return c; });
    EXPECT_TRUE(log.pauses.empty());
}

TEST(RequestBatchScheduler, EmptyListsAndBadBatchSizes)
{
    PauseLog log;
    RequestBatchScheduler scheduler(log.pause());
    std::atomic<int> calls{0};
    auto op = [&](const std::string& c, std::stop_token) {
        ++calls;
        return c;
    };
    EXPECT_TRUE(scheduler.runInBatches({}, 3, 800, op).empty());
    EXPECT_TRUE(scheduler.runInBatches({" ", ""}, 3, 800, op).empty());
    EXPECT_THROW(scheduler.runInBatches({"1", "2"}, 0, 800, op), std::invalid_argument);
    EXPECT_THROW(scheduler.runInBatches({}, -1, 800, op), std::invalid_argument);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(log.pauses.empty());
}

TEST(RequestBatchScheduler, FirstFailureCancelsSiblingsAndStopsLaterBatches)
{
    PauseLog log;
    WorkerPool pool(4);
    RequestBatchScheduler scheduler(log.pause(), pool);
    std::atomic<int> cancelledSiblings{0};
    std::mutex mutex;
    std::vector<std::string> started;
    auto op = [&](const std::string& code, std::stop_token stop) -> int {
        {
            std::lock_guard lock(mutex);
            started.push_back(code);
        }
        if (code == "2") {
            // Fail only once the whole batch runs, so both siblings are there to be stopped.
            waitUntil([&] {
                std::lock_guard lock(mutex);
                return started.size() == 3;
            });
            throw std::runtime_error("fetch of 2 failed");
        }
        try {
            waitForStop(stop);
        } catch (const OperationCancelled&) {
            ++cancelledSiblings;
            throw;
        }
        return 0;
    };
    try {
        scheduler.runInBatches({"1", "2", "3", "4", "5"}, 3, 800, op);
        FAIL() << "expected the failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "fetch of 2 failed");
    }
    EXPECT_EQ(cancelledSiblings.load(), 2);
    EXPECT_EQ(started.size(), 3u) << "no second batch";
    EXPECT_TRUE(log.pauses.empty());
}

TEST(RequestBatchScheduler, CallerCancellationEndsTheCallAsCancelled)
{
    WorkerPool pool(4);
    std::atomic<bool> pausing{false};
    RequestBatchScheduler scheduler(
        [&](std::int64_t ms, std::stop_token t) {
            pausing = true;
            RequestBatchScheduler::sleepPause(ms, t);
        },
        pool);
    std::stop_source stop;
    std::atomic<int> started{0};
    auto call = std::async(std::launch::async, [&] {
        return scheduler.runInBatches(
            {"1", "2", "3", "4"}, 2, 10'000,
            [&](const std::string&, std::stop_token t) {
                ++started;
                return t.stop_requested() ? 0 : 1; // the first batch ends at once; the pause is long
            },
            stop.get_token());
    });
    waitUntil([&] { return pausing.load(); });
    const auto begin = std::chrono::steady_clock::now();
    stop.request_stop();
    EXPECT_THROW(call.get(), OperationCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s) << "the pause is interrupted";
    EXPECT_EQ(started.load(), 2);
}

} // namespace
} // namespace lkx::marketdata::infrastructure
