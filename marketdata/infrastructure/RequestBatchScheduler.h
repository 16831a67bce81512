#pragma once

#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/WorkerPool.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace lkx::marketdata::infrastructure {

// Runs operation(item, stopToken) for every item at once on the pool and answers the values in
// item order. The first failure stops the other items and is rethrown once all have ended (a
// sibling stopped that way is not a failure of its own); OperationCancelled when `stop` fires.
// No item is left running when it returns or throws.
template <class Item, class Op>
auto runTogether(WorkerPool& pool, const std::vector<Item>& items, Op& operation, std::stop_token stop)
    -> std::vector<std::invoke_result_t<Op&, const Item&, std::stop_token>>
{
    using T = std::invoke_result_t<Op&, const Item&, std::stop_token>;
    std::stop_source batchStop;
    std::stop_callback forward(stop, [&] { batchStop.request_stop(); });
    std::mutex failureMutex;
    std::exception_ptr firstFailure;
    std::vector<Future<T>> running;
    running.reserve(items.size());
    for (const Item& item : items) {
        running.push_back(pool.submit([&, token = batchStop.get_token()]() -> T {
            try {
                return operation(item, token);
            } catch (...) {
                if (!token.stop_requested()) {
                    std::lock_guard lock(failureMutex);
                    if (!firstFailure)
                        firstFailure = std::current_exception();
                }
                batchStop.request_stop();
                throw;
            }
        }));
    }
    for (auto& f : running)
        f.wait();
    throwIfStopRequested(stop);
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    std::vector<T> values;
    values.reserve(items.size());
    for (auto& f : running)
        values.push_back(f.get());
    return values;
}

// Runs one operation over a list of codes a few at a time, pausing between batches, so the
// outside services are not flooded. Items of a batch run concurrently on the worker pool;
// the first failure stops the batch's other items and fails the whole call.
class RequestBatchScheduler {
  public:
    // Waits the given milliseconds; throws OperationCancelled when the stop token fires.
    using Pause = std::function<void(std::int64_t, std::stop_token)>;

    explicit RequestBatchScheduler(Pause pause = sleepPause, WorkerPool& pool = WorkerPool::shared())
        : pause_(std::move(pause)), pool_(pool)
    {
    }

    static void sleepPause(std::int64_t millis, std::stop_token stop) { sleepFor(millis, std::move(stop)); }

    // Trimmed, blank entries dropped, duplicates (exact comparison) dropped after the first.
    static std::vector<std::string> normalize(const std::vector<std::string>& items);

    // One (code, value) pair per normalised code, in list order. `operation` is called as
    // operation(code, stopToken) from several threads at once. Fails with std::invalid_argument
    // for a batch size below 1 (before anything runs), with the first item failure, or with
    // OperationCancelled when `stop` fires; no item is left running when it returns or throws.
    template <class Op>
    auto runInBatches(const std::vector<std::string>& items, std::int32_t batchSize, std::int64_t delayMillis,
                      Op&& operation, std::stop_token stop = {})
        -> std::vector<std::pair<std::string, std::invoke_result_t<Op&, const std::string&, std::stop_token>>>
    {
        using T = std::invoke_result_t<Op&, const std::string&, std::stop_token>;
        const std::vector<std::string> codes = normalize(items);
        if (batchSize <= 0)
            throw std::invalid_argument("batchSize must be at least 1, was " + std::to_string(batchSize));

        std::vector<std::pair<std::string, T>> result;
        result.reserve(codes.size());
        const auto size = static_cast<std::size_t>(batchSize);
        for (std::size_t start = 0; start < codes.size(); start += size) {
            throwIfStopRequested(stop);
            if (start > 0 && delayMillis >= 1)
                pause_(delayMillis, stop);
            const std::size_t end = std::min(codes.size(), start + size);

            const std::vector<std::string> batch(codes.begin() + static_cast<std::ptrdiff_t>(start),
                                                 codes.begin() + static_cast<std::ptrdiff_t>(end));
            std::vector<T> values = runTogether(pool_, batch, operation, stop);
            for (std::size_t i = start; i < end; ++i)
                result.emplace_back(codes[i], std::move(values[i - start]));
        }
        return result;
    }

  private:
    Pause pause_;
    WorkerPool& pool_;
};

} // namespace lkx::marketdata::infrastructure
