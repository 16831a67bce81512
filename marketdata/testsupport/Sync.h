#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lkx::marketdata::testsupport {

// Holds requests on a loopback server until the test lets them go; never longer than ten
// seconds, so a failing test still ends.
class Gate {
  public:
    void pass()
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Whether `count` requests have reached the gate within a few seconds.
    bool awaitWaiters(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return waiting_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

// Set once by one thread, awaited by another.
class Signal {
  public:
    void notify()
    {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }
    // Whether it was set within five seconds.
    bool await()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return set_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

// Whether `pred` comes true within five seconds. For states nothing signals (a repository's
// callers in flight, a request count); the condition is polled, never a fixed time slept.
template <class Pred> bool eventually(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace lkx::marketdata::testsupport
