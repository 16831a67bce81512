#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::common {

// Every occurrence of `from` replaced by `to`, left to right; an empty `from` changes nothing.
std::string replaceAll(std::string text, std::string_view from, std::string_view to);

// The value of exactly `count` ASCII digits at `pos`; nothing when the text is shorter or any of
// them is not a digit. `count` stays small enough for an int (at most 9).
std::optional<int> fixedDigits(std::string_view text, std::size_t pos, std::size_t count);

// Orders UTF-8 texts by their UTF-16 code units, the order the host platform sorts ids and names in
// (a supplementary character sorts before U+E000..U+FFFF). A malformed byte stands for itself.
bool utf16Less(std::string_view a, std::string_view b);

// The number of UTF-16 code units of UTF-8 text (a supplementary character counts two), the length
// the host platform measures typed text in. A malformed byte counts one.
std::size_t utf16Length(std::string_view text);

} // namespace lkx::common
