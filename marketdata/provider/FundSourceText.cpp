#include "marketdata/provider/FundSourceText.h"

#include "core/common/DoubleText.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"

#include <charconv>
#include <limits>

namespace lkx::marketdata::provider::fundtext {
namespace {

template <class Int> std::optional<Int> parseInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return std::nullopt;
    }
    Int out = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return out;
}

} // namespace

std::optional<double> parseDecimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // from_chars also reads "inf" and "nan" spellings; a decimal number starts with a digit or a point.
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-')
        body.remove_prefix(1);
    if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.'))
        return std::nullopt;
    return common::parseDouble(text);
}

std::optional<std::int32_t> parseInt32(std::string_view text)
{
    return parseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> parseInt64(std::string_view text)
{
    return parseInteger<std::int64_t>(text);
}

std::optional<std::string> normalizedText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string t = common::trimUnicodeWhiteSpace(*text);
    if (t.empty() || t == "--")
        return std::nullopt;
    return t;
}

std::string cleanCellText(std::string_view html)
{
    static const common::Regex tag("<[^>]+>");
    std::string text;
    text.reserve(html.size());
    std::size_t pos = 0;
    for (const auto& m : tag.findAll(html)) {
        text.append(html.substr(pos, m.begin() - pos));
        pos = m.end();
    }
    text.append(html.substr(pos));
    text = replaceAll(std::move(text), "&nbsp;", " ");
    text = replaceAll(std::move(text), "&amp;", "&");
    text = replaceAll(std::move(text), "&lt;", "<");
    text = replaceAll(std::move(text), "&gt;", ">");
    return common::trimUnicodeWhiteSpace(text);
}

std::size_t prefixBytesOfCharacters(std::string_view text, std::size_t count)
{
    std::size_t i = 0;
    std::size_t seen = 0;
    while (i < text.size() && seen < count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else if (lead >= 0xE0)
            length = lead <= 0xEF ? 3 : 1;
        else if (lead >= 0xC2)
            length = 2;
        std::size_t k = 1;
        while (k < length && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
            ++k;
        i += k;
        ++seen;
    }
    return i;
}

} // namespace lkx::marketdata::provider::fundtext
