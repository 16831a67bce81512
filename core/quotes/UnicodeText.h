#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lkx::quotes {

// Unicode rules for codes typed by users or fetched from outside services. Text is UTF-8;
// a byte that does not start a valid sequence counts as one non-space, non-digit character.

// Locale-independent full upper-casing (the root locale), so no user locale can change a code.
std::string toUpperCase(std::string_view text);

// True for a character of the Unicode decimal-digit category (ASCII and full-width digits alike).
bool isDecimalDigit(char32_t c);

// Number of characters (code points) in the text.
std::size_t characterCount(std::string_view text);

// True when the text is exactly `count` characters, each a decimal digit.
bool isDecimalDigits(std::string_view text, std::size_t count);

// True when `needle` occurs in `text` once both are upper-cased.
bool containsIgnoringCase(std::string_view text, std::string_view needle);

} // namespace lkx::quotes
