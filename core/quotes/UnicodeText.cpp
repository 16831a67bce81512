#include "core/quotes/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace lkx::quotes {

namespace {

// Reads the character at `i` and advances; invalid sequences come back as a negative value.
UChar32 nextCodePoint(std::string_view text, std::size_t& i)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto pos = static_cast<std::int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(s, pos, length, c);
    i = static_cast<std::size_t>(pos);
    return c;
}

} // namespace

std::string toUpperCase(std::string_view text)
{
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool isDecimalDigit(char32_t c)
{
    return c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        nextCodePoint(text, i);
        ++count;
    }
    return count;
}

bool isDecimalDigits(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const UChar32 c = nextCodePoint(text, i);
        if (c < 0 || !isDecimalDigit(static_cast<char32_t>(c)))
            return false;
        ++seen;
    }
    return seen == count;
}

bool containsIgnoringCase(std::string_view text, std::string_view needle)
{
    return toUpperCase(text).find(toUpperCase(needle)) != std::string::npos;
}

} // namespace lkx::quotes
