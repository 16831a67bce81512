#include "app/services/refresh/RequestScheduler.h"

#include <condition_variable>
#include <limits>

namespace larkspur::services {

void RequestScheduler::sleep(std::chrono::nanoseconds duration, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    woken.wait_for(lock, stop, duration, [] { return false; });
}

std::chrono::nanoseconds RequestScheduler::pauseOf(double batchDelaySeconds)
{
    const double nanos = batchDelaySeconds * 1e9;
    // Pauses beyond the signed range (292 years) are refused along with unrepresentable ones.
    if (!std::isfinite(nanos) || nanos < 0 || nanos >= 0x1p63)
        throw std::invalid_argument("batchDelay must be finite and not negative, was " +
                                    std::to_string(batchDelaySeconds));
    return std::chrono::nanoseconds(static_cast<std::int64_t>(nanos));
}

} // namespace larkspur::services
