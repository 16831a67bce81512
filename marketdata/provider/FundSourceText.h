#pragma once

#include "core/common/Text.h"
#include "marketdata/model/Temporal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text rules shared by the fund sources: how outside texts become numbers, dates and clean cell
// text. Every reader answers nothing for text it cannot read; none of them throws on content.
namespace lkx::marketdata::provider::fundtext {

// A signed decimal number ("1.2345", "-0.52", "+3", "1e3"); nothing for anything else, including
// "--", empty text, surrounding blanks and non-finite values.
std::optional<double> parseDecimal(std::string_view text);

// A base-10 integer with an optional sign; nothing when it does not fit the type.
std::optional<std::int32_t> parseInt32(std::string_view text);
std::optional<std::int64_t> parseInt64(std::string_view text);

// None stays none; otherwise trimmed, and none when that leaves "" or "--".
std::optional<std::string> normalizedText(const std::optional<std::string>& text);

using common::replaceAll;

// Every tag removed, the four entities "&nbsp;" "&amp;" "&lt;" "&gt;" decoded in that order (so
// "&amp;lt;" becomes "<"), then trimmed.
std::string cleanCellText(std::string_view html);

// The byte length of the first `count` characters of UTF-8 text (all of it when shorter); a byte
// that does not start a valid sequence counts as one character.
std::size_t prefixBytesOfCharacters(std::string_view text, std::size_t count);

} // namespace lkx::marketdata::provider::fundtext
