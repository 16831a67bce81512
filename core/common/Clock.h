#pragma once

#include <chrono>
#include <cstdint>

namespace lkx::common {

// The system wall clock in epoch milliseconds: what every injectable clock defaults to.
inline std::int64_t systemEpochMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace lkx::common
