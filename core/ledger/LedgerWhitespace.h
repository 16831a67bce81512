#pragma once

#include <cstddef>
#include <string_view>

namespace lkx::ledger {

// White space in UTF-8 text as the ledger sees it: the ASCII controls and spaces and the Unicode
// space separators, so that an id or fund code typed as an ideographic space (U+3000) counts as blank.
struct LedgerWhitespace {
    static bool isWhitespace(char32_t c)
    {
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0xA0 || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
    }

    // Empty, or nothing but white space.
    static bool isBlank(std::string_view text)
    {
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t len = spaceLengthAt(text, pos);
            if (len == 0)
                return false;
            pos += len;
        }
        return true;
    }

    // The text without leading and trailing white space.
    static std::string_view trim(std::string_view text)
    {
        std::size_t begin = 0;
        while (begin < text.size()) {
            const std::size_t len = spaceLengthAt(text, begin);
            if (len == 0)
                break;
            begin += len;
        }
        std::size_t end = text.size();
        while (end > begin) {
            // Step back to the start of the last character (at most 3 bytes for a space here).
            std::size_t start = end - 1;
            while (start > begin && end - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
                --start;
            if (spaceLengthAt(text, start) != end - start)
                break;
            end = start;
        }
        return text.substr(begin, end - begin);
    }

  private:
    // Length in bytes of the white-space character at pos, or 0 when there is none there.
    // Malformed UTF-8 is never white space.
    static std::size_t spaceLengthAt(std::string_view text, std::size_t pos)
    {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(pos);
        if (lead < 0x80)
            return isWhitespace(lead) ? 1 : 0;
        const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
        if ((lead & 0xE0) == 0xC0 && lead >= 0xC2 && continuation(pos + 1)) {
            const char32_t c = (char32_t(lead & 0x1F) << 6) | (byte(pos + 1) & 0x3F);
            return isWhitespace(c) ? 2 : 0;
        }
        if ((lead & 0xF0) == 0xE0 && continuation(pos + 1) && continuation(pos + 2)) {
            const char32_t c =
                (char32_t(lead & 0x0F) << 12) | (char32_t(byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
            return c >= 0x800 && isWhitespace(c) ? 3 : 0;
        }
        return 0;
    }
};

} // namespace lkx::ledger
