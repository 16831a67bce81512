#include "app/services/refresh/RequestScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using larkspur::services::RequestScheduler;
using lkx::marketdata::infrastructure::WorkerPool;
using namespace std::chrono_literals;

namespace {

// Records each pause instead of waiting, with whether the caller had been stopped by then.
struct FakeSleeper {
    std::vector<std::chrono::nanoseconds> pauses;
    RequestScheduler::Sleeper sleeper()
    {
        return [this](std::chrono::nanoseconds d, std::stop_token) { pauses.push_back(d); };
    }
};

// Operations that log their starts and ends, and how many ran at once.
struct Tracker {
    std::mutex mutex;
    std::vector<std::string> events;
    int inFlight = 0;
    int mostInFlight = 0;

    RequestScheduler::Operation<std::string> op(std::string name)
    {
        return [this, name](std::stop_token) {
            {
                std::lock_guard lock(mutex);
                events.push_back("start " + name);
                mostInFlight = std::max(mostInFlight, ++inFlight);
            }
            std::lock_guard lock(mutex);
            --inFlight;
            events.push_back("end " + name);
            return name;
        };
    }
};

} // namespace

TEST(RequestScheduler, GroupsOfSliceWithOnePauseBetweenGroups)
{
    WorkerPool pool(4);
    struct Case {
        int count;
        std::size_t pauses;
    } cases[] = {{0, 0}, {1, 0}, {3, 0}, {4, 1}, {7, 2}, {9, 2}};
    for (const auto& c : cases) {
        Tracker tracker;
        FakeSleeper sleep;
        std::vector<RequestScheduler::Operation<std::string>> ops;
        for (int i = 1; i <= c.count; ++i)
            ops.push_back(tracker.op(std::to_string(i)));
        const auto values = RequestScheduler::chokeGroup(ops, 3, 0.8, {}, sleep.sleeper(), pool);

        ASSERT_EQ(values.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(sleep.pauses, std::vector<std::chrono::nanoseconds>(c.pauses, 800'000'000ns)) << c.count;
        EXPECT_LE(tracker.mostInFlight, 3);
        // Group by group: every value of a group comes before any of the next, and no member of a
        // group starts before the previous group has ended.
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto element = static_cast<std::size_t>(std::stoi(values[i]) - 1);
            EXPECT_EQ(element / 3, i / 3) << c.count << " at " << i;
        }
        std::vector<std::size_t> firstStart(3, tracker.events.size());
        std::vector<std::size_t> lastEnd(3, 0);
        for (std::size_t i = 0; i < tracker.events.size(); ++i) {
            const auto& e = tracker.events[i];
            const auto group = static_cast<std::size_t>(std::stoi(e.substr(e.find(' ') + 1)) - 1) / 3;
            if (e.starts_with("start"))
                firstStart[group] = std::min(firstStart[group], i);
            else
                lastEnd[group] = i;
        }
        for (std::size_t g = 1; g * 3 < static_cast<std::size_t>(c.count); ++g)
            EXPECT_GT(firstStart[g], lastEnd[g - 1]) << c.count << " group " << g;
    }
}

// Inside a group the values come as the operations finish, so a slow first operation does not hold
// back the others' values: here 1 waits until 3 has finished and 2 until 1 has. (Between an
// operation's end and its value's collection there is no point a test can observe, so only the
// grouping is asserted, not the exact order of the first three.)
TEST(RequestScheduler, MembersOfAGroupRunTogetherAndFinishInAnyOrder)
{
    WorkerPool pool(4);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> finished;
    auto after = [&](std::optional<int> waitFor, int self) {
        return [&, waitFor, self](std::stop_token) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] {
                return !waitFor || std::find(finished.begin(), finished.end(), *waitFor) != finished.end();
            });
            finished.push_back(self);
            changed.notify_all();
            return self;
        };
    };
    std::vector<RequestScheduler::Operation<int>> ops = {after(3, 1), after(1, 2), after(std::nullopt, 3),
                                                         after(std::nullopt, 4)};
    FakeSleeper sleep;
    auto values = RequestScheduler::chokeGroup(ops, 3, 0.8, {}, sleep.sleeper(), pool);
    EXPECT_EQ(finished, (std::vector<int>{3, 1, 2, 4}));
    ASSERT_EQ(values.size(), 4U);
    EXPECT_EQ(values[3], 4);
    std::sort(values.begin(), values.begin() + 3);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4}));
}

// A failure is a value like any other; a stopped caller still gets every value and no pause.
TEST(RequestScheduler, FailureValuesAreKeptAndAStoppedCallerTakesNoPause)
{
    WorkerPool pool(2);
    std::vector<RequestScheduler::Operation<std::optional<int>>> ops;
    for (int i = 0; i < 7; ++i)
        ops.push_back([i](std::stop_token stop) -> std::optional<int> {
            if (i == 1 || stop.stop_requested())
                return std::nullopt;
            return i;
        });

    FakeSleeper sleep;
    auto values = RequestScheduler::chokeGroup(ops, 3, 0.8, {}, sleep.sleeper(), pool);
    ASSERT_EQ(values.size(), 7U);
    EXPECT_EQ(std::count(values.begin(), values.end(), std::nullopt), 1);
    EXPECT_EQ(sleep.pauses.size(), 2U);

    std::stop_source source;
    source.request_stop();
    FakeSleeper stoppedSleep;
    values = RequestScheduler::chokeGroup(ops, 3, 0.8, source.get_token(), stoppedSleep.sleeper(), pool);
    EXPECT_EQ(values, std::vector<std::optional<int>>(7, std::nullopt));
    EXPECT_TRUE(stoppedSleep.pauses.empty());
}

TEST(RequestScheduler, PauseIsWholeNanosecondsAndBadArgumentsAreRefused)
{
    EXPECT_EQ(RequestScheduler::pauseOf(RequestScheduler::kQuoteServiceBatchDelaySeconds), 800'000'000ns);
    EXPECT_EQ(RequestScheduler::pauseOf(0.0), 0ns);
    EXPECT_EQ(RequestScheduler::pauseOf(1.5e-9), 1ns);
    for (double bad : {-0.1, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e10})
        EXPECT_THROW(RequestScheduler::pauseOf(bad), std::invalid_argument) << bad;

    WorkerPool pool(1);
    int ran = 0;
    std::vector<RequestScheduler::Operation<int>> ops = {[&](std::stop_token) { return ++ran; }};
    EXPECT_THROW(RequestScheduler::chokeGroup(ops, 0, 0.8, {}, RequestScheduler::sleep, pool), std::invalid_argument);
    EXPECT_THROW(RequestScheduler::chokeGroup(ops, 3, -1.0, {}, RequestScheduler::sleep, pool), std::invalid_argument);
    EXPECT_EQ(ran, 0);
}

// An operation that throws (a fault, not a failure value) ends the call once its group has ended.
TEST(RequestScheduler, AnEscapingExceptionStopsLaterGroups)
{
    WorkerPool pool(2);
    std::atomic<int> ran{0};
    std::vector<RequestScheduler::Operation<int>> ops;
    for (int i = 0; i < 6; ++i)
        ops.push_back([&, i](std::stop_token) {
            ++ran;
            if (i == 0)
                throw std::runtime_error("boom");
            return i;
        });
    FakeSleeper sleep;
    EXPECT_THROW(RequestScheduler::chokeGroup(ops, 3, 0.8, {}, sleep.sleeper(), pool), std::runtime_error);
    EXPECT_EQ(ran.load(), 3);
    EXPECT_TRUE(sleep.pauses.empty());
}

// The real pause waits, and a stop ends it at once.
TEST(RequestScheduler, RealPauseEndsWhenStopped)
{
    std::stop_source source;
    source.request_stop();
    const auto started = std::chrono::steady_clock::now();
    RequestScheduler::sleep(std::chrono::hours(1), source.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
}
