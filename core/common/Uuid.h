#pragma once

#include <string_view>

namespace lkx::common {

// A UUID in canonical 8-4-4-4-12 hex form, as the app hands ids to the core (lower case).
// Ids are checked with this wherever they enter from outside, so keys joined with "|"
// cannot collide.
constexpr bool isUuid(std::string_view s)
{
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace lkx::common
