#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lkx::regularinvestment {

// Decimals for the feature's texts: at most the given fraction digits, halves away from zero on
// the double's exact value, trailing zeros dropped, and no minus sign on a value shown as zero.
struct RiNumberFormat {
    static constexpr std::int32_t MAX_FRACTION_DIGITS = 9;
    static constexpr std::array<std::int64_t, 10> POWERS_OF_TEN{
        1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

    // Throws std::logic_error for maxFractionDigits outside 0..9.
    static std::string decimal(double value, std::int32_t maxFractionDigits);
};

} // namespace lkx::regularinvestment
