#pragma once

#include <cstddef>
#include <random>
#include <string>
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

// A new random version-4 UUID in lower case.
inline std::string randomUuidV4()
{
    static constexpr std::string_view kHex = "0123456789abcdef";
    static constexpr std::string_view kVariant = "89ab";
    // Not a secret: one generator per thread, seeded once from the system's entropy.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> hexDigit(0, kHex.size() - 1);
    std::uniform_int_distribution<std::size_t> variantDigit(0, kVariant.size() - 1);
    std::string digits(32, '0');
    for (char& c : digits)
        c = kHex[hexDigit(generator)];
    digits[12] = '4';
    digits[16] = kVariant[variantDigit(generator)];
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
           "-" + digits.substr(20, 12);
}

} // namespace lkx::common
