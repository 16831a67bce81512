#pragma once

#include <cstdint>
#include <limits>

namespace lkx::common {

// A double truncated toward zero to a 64-bit integer, held at the type's ends beyond them (2^63 is
// exactly representable, so the comparison is exact). Not for NaN: callers check it first.
inline std::int64_t saturatingInt64(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (value >= kTwoTo63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -kTwoTo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace lkx::common
