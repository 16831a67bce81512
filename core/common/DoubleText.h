#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::common {

// The one way a double becomes text in messages, text forms and stored texts: the shortest
// decimal that reads back as the same double, always with a fraction ("100.0"), plain from
// 0.001 up to below 10,000,000 and as mantissa and exponent otherwise ("1.0E-4", "1.5E7").
// Locale-free: the process locale (which Qt changes) never affects it.
std::string formatDouble(double value);
// The same text appended to `out`, without a string of its own (for long texts).
void appendDouble(std::string& out, double value);

// Room writeDouble needs at `first`: the longest text is "-2.2250738585072014E-308".
inline constexpr std::size_t kDoubleTextCapacity = 32;
// The same text written at `first` (kDoubleTextCapacity chars of room); returns its end.
char* writeDouble(char* first, double value);

namespace detail {
// The two ways writeDouble finds the text, callable apart so that they can be checked against each
// other: the general digit search, and the shortcut for a plain decimal of few digits (the usual
// price, share count or amount), which returns nullptr where it does not apply.
char* writeDoubleGeneral(char* first, double value);
char* writeShortDecimal(char* first, double value);
} // namespace detail

// Plain decimal integer, a leading minus for negatives, no grouping.
std::string formatInt(long long value);
void appendInt(std::string& out, long long value);

// A display figure with exactly `decimals` fraction digits, rounded half to even on the binary value
// as printf's "%.Nf" does; "+" before zero and positive values when `explicitSign`. A negative zero,
// or a negative value that rounds to zero, prints as zero. Not finite: "NaN", "Infinity", "-Infinity".
std::string formatFixed(double value, int decimals, bool explicitSign = false);

// Locale-free parse of a whole string as a double ("1.5", "-2", "1e3"); nullopt when any
// character is left over or the text is empty. Non-finite results are refused.
std::optional<double> parseDouble(std::string_view text);

// Locale-free parse of a whole string as a signed 64-bit integer.
std::optional<long long> parseInt(std::string_view text);

} // namespace lkx::common
