#pragma once

#include "marketdata/infrastructure/Future.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace lkx::marketdata::infrastructure {

// The one bounded pool of threads that runs the market-data stack's concurrent work.
// A task nobody has started yet runs on the thread that waits for it, so a task may wait
// for tasks it submitted without tying up the pool.
class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool (eight threads: the work is network-bound).
    static WorkerPool& shared();

    std::size_t size() const { return threads_.size(); }

    // Runs `task` on a worker; its result or exception lands in the returned future.
    template <class F> auto submit(F task) -> Future<std::invoke_result_t<F&>>
    {
        using T = std::invoke_result_t<F&>;
        static_assert(!std::is_void_v<T>, "pool tasks return a value");
        auto state = std::make_shared<detail::FutureState<T>>();
        auto job = std::make_shared<Job>();
        job->run = [state, task = std::move(task)]() mutable {
            try {
                state->complete(task(), nullptr);
            } catch (...) {
                state->complete(std::nullopt, std::current_exception());
            }
        };
        std::weak_ptr<Job> weakJob = job;
        state->runHere = [weakJob] {
            if (auto j = weakJob.lock())
                j->runOnce();
        };
        enqueue(std::move(job));
        return Future<T>(state);
    }

  private:
    struct Job {
        std::atomic<bool> claimed{false};
        std::function<void()> run;
        void runOnce()
        {
            if (!claimed.exchange(true)) {
                run();
                run = nullptr;
            }
        }
    };

    void enqueue(std::shared_ptr<Job> job);
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace lkx::marketdata::infrastructure
