#pragma once

#include <stop_token>

namespace lkx::marketdata::infrastructure {

// What a blocking market-data call throws when its caller's stop token was triggered.
// Deliberately not a std::exception: code that turns failures into values with
// `catch (const std::exception&)` must never mistake a cancellation for a failure.
class OperationCancelled {
  public:
    const char* what() const noexcept { return "operation cancelled"; }
};

inline void throwIfStopRequested(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw OperationCancelled{};
}

// Waits `millis` or until `stop` is triggered; a triggered stop throws OperationCancelled.
void sleepFor(long long millis, std::stop_token stop);

} // namespace lkx::marketdata::infrastructure
