#pragma once

#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace lkx::marketdata::repository::testing {

// A fixture of the fund and quote sources' own tests.
inline std::string providerFixture(const std::string& relativePath)
{
    return provider::testing::fixture("../../../provider/tests/data/" + relativePath);
}

// Holds requests on the server until the test lets them go; never longer than ten seconds, so a
// failing test still ends.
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

// Whether `pred` comes true within five seconds.
template <class Pred> bool eventually(Pred pred)
{
    for (int i = 0; i < 1000; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace lkx::marketdata::repository::testing
