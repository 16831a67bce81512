#pragma once

#include "marketdata/infrastructure/Future.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

namespace lkx::marketdata::infrastructure {

// One fetch per key at a time: the first caller runs the fetch on its own thread and every
// caller that arrives meanwhile joins its result. Each caller waits with its own stop token
// and leaves with OperationCancelled when it fires; the fetch itself is stopped only when every
// caller has left. A caller that arrives after the fetch has ended starts a new one.
template <class V, class K = std::string> class SingleFlight {
  public:
    using Fetch = std::function<V(std::stop_token)>;

    V run(const K& key, const Fetch& fetch, std::stop_token stop = {})
    {
        throwIfStopRequested(stop);
        std::shared_ptr<Flight> flight;
        bool leader = false;
        {
            std::lock_guard lock(mutex_);
            auto it = flights_.find(key);
            if (it == flights_.end()) {
                flight = std::make_shared<Flight>();
                flights_.emplace(key, flight);
                leader = true;
            } else {
                flight = it->second;
            }
            ++flight->waiters;
        }
        bool departed = false;
        if (leader)
            lead(key, flight, fetch, stop, departed);
        return join(key, flight, stop, departed);
    }

    // Number of fetches in flight (for tests and diagnostics).
    std::size_t inFlight() const
    {
        std::lock_guard lock(mutex_);
        return flights_.size();
    }

    // Callers joined to the key's fetch in flight, 0 when none runs (lets tests wait on a state).
    int callers(const K& key) const
    {
        std::lock_guard lock(mutex_);
        auto it = flights_.find(key);
        return it == flights_.end() ? 0 : it->second->waiters;
    }

    // Callers joined to any fetch in flight.
    int callers() const
    {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [key, flight] : flights_)
            total += flight->waiters;
        return total;
    }

  private:
    struct Flight {
        Promise<V> promise;
        std::stop_source stop;
        int waiters = 0;
    };

    void lead(const K& key, const std::shared_ptr<Flight>& flight, const Fetch& fetch, std::stop_token stop,
              bool& departed)
    {
        // The leader's own cancellation counts as leaving; the fetch goes on while others wait.
        std::stop_callback onStop(stop, [&] { leave(key, flight, departed); });
        std::optional<V> value;
        std::exception_ptr error;
        try {
            value = fetch(flight->stop.get_token());
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            auto it = flights_.find(key);
            if (it != flights_.end() && it->second == flight)
                flights_.erase(it);
        }
        if (error)
            flight->promise.setException(error);
        else
            flight->promise.setValue(std::move(*value));
    }

    V join(const K& key, const std::shared_ptr<Flight>& flight, std::stop_token stop, bool& departed)
    {
        auto future = flight->promise.future();
        try {
            future.wait(stop);
        } catch (const OperationCancelled&) {
        }
        leave(key, flight, departed);
        if (stop.stop_requested())
            throw OperationCancelled{};
        return future.get();
    }

    // Called once per caller (the flag guards against the leader's stop callback racing its
    // own join); the last one out stops a fetch that has not ended.
    void leave(const K& key, const std::shared_ptr<Flight>& flight, bool& departed)
    {
        std::lock_guard lock(mutex_);
        if (departed)
            return;
        departed = true;
        if (--flight->waiters > 0 || flight->promise.future().isReady())
            return;
        flight->stop.request_stop();
        // Newcomers start afresh instead of joining a fetch that is being stopped.
        auto it = flights_.find(key);
        if (it != flights_.end() && it->second == flight)
            flights_.erase(it);
    }

    mutable std::mutex mutex_;
    std::map<K, std::shared_ptr<Flight>> flights_;
};

} // namespace lkx::marketdata::infrastructure
