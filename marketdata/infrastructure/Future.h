#pragma once

#include "marketdata/infrastructure/OperationCancelled.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>

namespace lkx::marketdata::infrastructure {

namespace detail {

template <class T> struct FutureState {
    std::mutex mutex;
    std::condition_variable_any ready;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    // Set by the worker pool: runs the task on the waiting thread when no worker has taken it
    // yet, so that tasks waiting on tasks can never starve the pool.
    std::function<void()> runHere;

    void complete(std::optional<T> v, std::exception_ptr e)
    {
        {
            std::lock_guard lock(mutex);
            if (done)
                return;
            value = std::move(v);
            error = std::move(e);
            done = true;
        }
        ready.notify_all();
    }
};

} // namespace detail

// A shared result that any number of waiters join; each waiter waits with its own stop token.
template <class T> class Future {
  public:
    Future() = default;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }

    bool isReady() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }

    // Waits for the result; throws OperationCancelled when `stop` fires first (the task itself
    // goes on for other waiters).
    void wait(std::stop_token stop = {}) const
    {
        runHereIfUnclaimed();
        std::unique_lock lock(state_->mutex);
        if (!state_->ready.wait(lock, stop, [&] { return state_->done; }))
            throw OperationCancelled{};
    }

    // The value, or the task's exception rethrown.
    T get(std::stop_token stop = {}) const
    {
        wait(stop);
        std::lock_guard lock(state_->mutex);
        if (state_->error)
            std::rethrow_exception(state_->error);
        return *state_->value;
    }

  private:
    void runHereIfUnclaimed() const
    {
        std::function<void()> run;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->done)
                return;
            run = state_->runHere;
        }
        if (run)
            run();
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

template <class T> class Promise {
  public:
    Promise() : state_(std::make_shared<detail::FutureState<T>>()) {}
    Promise(Promise&&) noexcept = default;
    Promise& operator=(Promise&&) noexcept = default;
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;
    ~Promise()
    {
        if (state_)
            state_->complete(std::nullopt, std::make_exception_ptr(std::logic_error("result was never set")));
    }

    Future<T> future() const { return Future<T>(state_); }
    void setValue(T value) { state_->complete(std::move(value), nullptr); }
    void setException(std::exception_ptr error) { state_->complete(std::nullopt, std::move(error)); }

  private:
    std::shared_ptr<detail::FutureState<T>> state_;
};

} // namespace lkx::marketdata::infrastructure
