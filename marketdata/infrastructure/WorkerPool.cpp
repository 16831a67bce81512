#include "marketdata/infrastructure/WorkerPool.h"

#include <chrono>

namespace lkx::marketdata::infrastructure {

void sleepFor(long long millis, std::stop_token stop)
{
    throwIfStopRequested(stop);
    if (millis <= 0)
        return;
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    cv.wait_for(lock, stop, std::chrono::milliseconds(millis), [] { return false; });
    throwIfStopRequested(stop);
}

WorkerPool::WorkerPool(std::size_t threads)
{
    if (threads == 0)
        threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { workerLoop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

WorkerPool& WorkerPool::shared()
{
    static WorkerPool pool(8);
    return pool;
}

void WorkerPool::enqueue(std::shared_ptr<Job> job)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::workerLoop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Queued work is finished before the pool goes away, so no waiter is left hanging.
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job->runOnce();
    }
}

} // namespace lkx::marketdata::infrastructure
