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

} // namespace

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
