#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::common {

// Every occurrence of `from` replaced by `to`, left to right; an empty `from` changes nothing.
// ASCII letters in lower case, every other byte as it stands (ids, codes, header names).
std::string asciiLower(std::string_view text);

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

// White space. Three rules, each for its own kind of text, and they differ on purpose; text is
// UTF-8, and a byte that does not start a valid sequence is never white space.

// ASCII white space as C's isspace sees it in the "C" locale (space, \t \n \v \f \r): for
// machine-written text, where any other character is content.
constexpr bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isAsciiBlank(std::string_view text);

// Spaces and tabs only: HTTP's optional white space around header parameters.
std::string_view trimSpacesAndTabs(std::string_view text);

// The Unicode White_Space property (what ICU's u_isUWhiteSpace answers: ASCII blanks, NEL,
// no-break and ideographic spaces, ...): for text from outside services and codes users type.
bool isUnicodeWhiteSpace(char32_t c);
std::string trimUnicodeWhiteSpace(std::string_view text);
bool isUnicodeBlank(std::string_view text);

// The ledger's white space: the ASCII controls \t to \r, the information separators U+001C to
// U+001F and the Unicode space separators (no NEL), so that an id or a fund code typed as an
// ideographic space (U+3000) counts as blank. Stored ledgers were checked by this rule; it stays.
bool isLedgerWhiteSpace(char32_t c);
bool isLedgerBlank(std::string_view text);
std::string_view trimLedgerWhiteSpace(std::string_view text);

} // namespace lkx::common
