#include "core/common/Text.h"

#include <algorithm>

namespace lkx::common {

namespace {

// Next UTF-16 code unit of UTF-8 text; a supplementary character yields its two surrogates in
// turn. A malformed byte stands for itself.
class Utf16Units {
  public:
    explicit Utf16Units(std::string_view text) : text_(text) {}

    bool done() const { return pending_ == 0 && pos_ >= text_.size(); }

    char32_t next()
    {
        if (pending_ != 0) {
            const char32_t unit = pending_;
            pending_ = 0;
            return unit;
        }
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
        const auto continuation = [&](std::size_t i) { return i < text_.size() && (byte(i) & 0xC0) == 0x80; };
        const unsigned char lead = byte(pos_);
        char32_t cp = lead;
        std::size_t length = 1;
        if (lead >= 0xC2 && lead < 0xE0 && continuation(pos_ + 1)) {
            cp = (char32_t(lead & 0x1F) << 6) | (byte(pos_ + 1) & 0x3F);
            length = 2;
        } else if (lead >= 0xE0 && lead < 0xF0 && continuation(pos_ + 1) && continuation(pos_ + 2)) {
            cp = (char32_t(lead & 0x0F) << 12) | (char32_t(byte(pos_ + 1) & 0x3F) << 6) | (byte(pos_ + 2) & 0x3F);
            length = 3;
        } else if (lead >= 0xF0 && lead < 0xF5 && continuation(pos_ + 1) && continuation(pos_ + 2) &&
                   continuation(pos_ + 3)) {
            cp = (char32_t(lead & 0x07) << 18) | (char32_t(byte(pos_ + 1) & 0x3F) << 12) |
                 (char32_t(byte(pos_ + 2) & 0x3F) << 6) | (byte(pos_ + 3) & 0x3F);
            length = 4;
        }
        pos_ += length;
        if (cp < 0x10000)
            return cp;
        cp -= 0x10000;
        pending_ = 0xDC00 + (cp & 0x3FF);
        return 0xD800 + (cp >> 10);
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    char32_t pending_ = 0;
};

// The code point of the well-formed UTF-8 sequence at `pos` and its length; for anything else
// (overlong forms, surrogates, cut-off sequences) nothing, and the caller steps one byte.
struct CodePointAt {
    char32_t cp = 0;
    std::size_t length = 0; // 0: no well-formed sequence here
};

CodePointAt codePointAt(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC2 && lead < 0xE0 && continuation(pos + 1))
        return {(char32_t(lead & 0x1F) << 6) | (byte(pos + 1) & 0x3F), 2};
    if (lead >= 0xE0 && lead < 0xF0 && continuation(pos + 1) && continuation(pos + 2)) {
        const char32_t cp =
            (char32_t(lead & 0x0F) << 12) | (char32_t(byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))
            return {};
        return {cp, 3};
    }
    if (lead >= 0xF0 && lead < 0xF5 && continuation(pos + 1) && continuation(pos + 2) && continuation(pos + 3)) {
        const char32_t cp = (char32_t(lead & 0x07) << 18) | (char32_t(byte(pos + 1) & 0x3F) << 12) |
                            (char32_t(byte(pos + 2) & 0x3F) << 6) | (byte(pos + 3) & 0x3F);
        if (cp < 0x10000 || cp > 0x10FFFF)
            return {};
        return {cp, 4};
    }
    return {};
}

template <class IsSpace> std::string_view trimWith(std::string_view text, IsSpace isSpace)
{
    std::size_t begin = text.size();
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const CodePointAt at = codePointAt(text, pos);
        const std::size_t length = at.length == 0 ? 1 : at.length;
        if (at.length == 0 || !isSpace(at.cp)) {
            begin = std::min(begin, pos);
            end = pos + length;
        }
        pos += length;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

} // namespace

bool isAsciiBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isAsciiSpace);
}

std::string_view trimSpacesAndTabs(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isUnicodeWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trimUnicodeWhiteSpace(std::string_view text)
{
    return std::string(trimWith(text, isUnicodeWhiteSpace));
}

bool isLedgerWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isUnicodeBlank(std::string_view text)
{
    return trimUnicodeWhiteSpace(text).empty();
}

bool isLedgerBlank(std::string_view text)
{
    return trimLedgerWhiteSpace(text).empty();
}

std::string_view trimLedgerWhiteSpace(std::string_view text)
{
    return trimWith(text, isLedgerWhiteSpace);
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return text;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

std::optional<int> fixedDigits(std::string_view text, std::size_t pos, std::size_t count)
{
    if (pos > text.size() || count > text.size() - pos)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool utf16Less(std::string_view a, std::string_view b)
{
    // Ids are mostly ASCII: where the first differing bytes are both ASCII, the texts agree up to
    // there and those bytes are whole characters, so they decide in every order.
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    if (i < common) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x < 0x80 && y < 0x80)
            return x < y;
    }
    Utf16Units ua(a);
    Utf16Units ub(b);
    while (!ua.done() && !ub.done()) {
        const char32_t x = ua.next();
        const char32_t y = ub.next();
        if (x != y)
            return x < y;
    }
    return ua.done() && !ub.done();
}

std::size_t utf16Length(std::string_view text)
{
    Utf16Units units(text);
    std::size_t count = 0;
    while (!units.done()) {
        units.next();
        ++count;
    }
    return count;
}

} // namespace lkx::common
