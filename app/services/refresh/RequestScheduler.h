#pragma once

#include "marketdata/infrastructure/WorkerPool.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace larkspur::services {

// Throttles bursts of requests to the outside quote services: runs the operations in consecutive
// groups of at most `slice`, the members of a group at the same time on the worker pool, and starts
// the next group only when the whole group has finished and `batchDelay` seconds have passed.
// An operation reports its own failure inside its value; every operation's value is collected.
class RequestScheduler {
  public:
    // An operation: runs blocking, gets the caller's stop token and decides itself what a stop means.
    template <class T> using Operation = std::function<T(std::stop_token)>;
    // The pause between two groups; may end early when `stop` fires.
    using Sleeper = std::function<void(std::chrono::nanoseconds, std::stop_token)>;

    // What every caller fetching from the quote services passes: three at a time, 0.8 s apart.
    static constexpr int kQuoteServiceSlice = 3;
    static constexpr double kQuoteServiceBatchDelaySeconds = 0.8;

    static void sleep(std::chrono::nanoseconds duration, std::stop_token stop);

    // The pause as whole nanoseconds (fraction cut off); std::invalid_argument for a delay that is
    // negative, not finite, or too long for a signed 64-bit count of nanoseconds (292 years).
    static std::chrono::nanoseconds pauseOf(double batchDelaySeconds);

    // One value per operation: group by group in input order of the groups, inside a group in the
    // order the operations finished. No pause follows the last group, and none is taken once
    // `stop` has fired (the remaining groups still run, with the stop passed on). Throws
    // std::invalid_argument for a slice below 1 or a bad delay, before anything runs. An exception
    // escaping an operation is rethrown once its group has ended, and no later group starts.
    template <class T>
    static std::vector<T> chokeGroup(
        const std::vector<Operation<T>>& operations, int slice, double batchDelaySeconds, std::stop_token stop = {},
        const Sleeper& sleeper = sleep,
        lkx::marketdata::infrastructure::WorkerPool& pool = lkx::marketdata::infrastructure::WorkerPool::shared())
    {
        if (slice < 1)
            throw std::invalid_argument("slice must be at least 1, was " + std::to_string(slice));
        const auto pause = pauseOf(batchDelaySeconds);
        std::vector<T> collected;
        collected.reserve(operations.size());
        const auto size = static_cast<std::size_t>(slice);
        for (std::size_t start = 0; start < operations.size(); start += size) {
            if (start > 0 && !stop.stop_requested())
                sleeper(pause, stop);
            const std::size_t end = std::min(operations.size(), start + size);
            runGroup(operations, start, end, stop, pool, collected);
        }
        return collected;
    }

  private:
    template <class T>
    static void runGroup(const std::vector<Operation<T>>& operations, std::size_t start, std::size_t end,
                         const std::stop_token& stop, lkx::marketdata::infrastructure::WorkerPool& pool,
                         std::vector<T>& collected)
    {
        std::mutex finishedMutex;
        std::vector<lkx::marketdata::infrastructure::Future<bool>> running;
        running.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) {
            running.push_back(pool.submit([&, i]() -> bool {
                T value = operations[i](stop);
                std::lock_guard lock(finishedMutex);
                collected.push_back(std::move(value));
                return true;
            }));
        }
        // Every member ends before anything is rethrown: none may outlive this frame.
        for (auto& f : running)
            f.wait();
        for (auto& f : running)
            f.get();
    }
};

} // namespace larkspur::services
