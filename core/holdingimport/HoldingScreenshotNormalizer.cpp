#include "core/holdingimport/HoldingScreenshotNormalizer.h"

#include "core/common/DoubleText.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lkx::holdingimport {

namespace {

bool isAsciiSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

// The white space trimmed at both ends: ASCII controls and spaces and the Unicode space separators.
bool isTrimmedSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isNameSeparator(char16_t c)
{
    switch (c) {
    case u'\u00B7': // middle dot
    case u'\u2022': // bullet
    case u'(':
    case u')':
    case u'\uFF08':
    case u'\uFF09':
    case u'\u3010':
    case u'\u3011':
    case u'[':
    case u']':
    case u'_':
    case u'-':
        return true;
    default:
        return isAsciiSpace(c);
    }
}

icu::UnicodeString normalized(std::string_view raw)
{
    const icu::UnicodeString in =
        icu::UnicodeString::fromUTF8(icu::StringPiece(raw.data(), static_cast<int32_t>(raw.size())));

    icu::UnicodeString mapped;
    for (int32_t i = 0; i < in.length(); ++i) {
        const char16_t c = in.charAt(i);
        if (c == 0x3000)
            mapped.append(u' ');
        else if (c >= 0xFF01 && c <= 0xFF5E)
            mapped.append(static_cast<char16_t>(c - 0xFEE0));
        else if (c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF)
            continue;
        else
            mapped.append(c);
    }

    icu::UnicodeString collapsed;
    for (int32_t i = 0; i < mapped.length(); ++i) {
        const char16_t c = mapped.charAt(i);
        if (!isAsciiSpace(c)) {
            collapsed.append(c);
        } else if (i == 0 || !isAsciiSpace(mapped.charAt(i - 1))) {
            collapsed.append(u' ');
        }
    }

    int32_t begin = 0;
    int32_t end = collapsed.length();
    while (begin < end && isTrimmedSpace(collapsed.charAt(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(collapsed.charAt(end - 1)))
        --end;
    return icu::UnicodeString(collapsed, begin, end - begin);
}

std::string toUtf8(const icu::UnicodeString& u)
{
    std::string out;
    u.toUTF8String(out);
    return out;
}

using common::Regex;

// Recognisers read 0 as O and 1 as I or l; nothing else is repaired.
std::string withDigitsForLetters(std::string_view matched)
{
    std::string out(matched);
    for (char& c : out) {
        if (c == 'O' || c == 'o')
            c = '0';
        else if (c == 'I' || c == 'i' || c == 'L' || c == 'l')
            c = '1';
    }
    return out;
}

ExtractedValue corrected(std::string_view matched)
{
    std::string value = withDigitsForLetters(matched);
    const bool changed = value != matched;
    return {std::move(value), changed};
}

} // namespace

std::string HoldingScreenshotNormalizer::text(std::string_view raw)
{
    return toUtf8(normalized(raw));
}

std::string HoldingScreenshotNormalizer::identityName(std::string_view raw)
{
    icu::UnicodeString lower = normalized(raw);
    lower.toLower(icu::Locale::getRoot());
    icu::UnicodeString out;
    for (int32_t i = 0; i < lower.length(); ++i) {
        const char16_t c = lower.charAt(i);
        if (!isNameSeparator(c))
            out.append(c);
    }
    return toUtf8(out);
}

} // namespace lkx::holdingimport

namespace lkx::holdingimport {

ExtractedValue HoldingScreenshotNormalizer::assetCode(std::string_view raw)
{
    static const Regex code(R"((?<!\d)([0-9OIl]{6})(?!\d))", {.caseless = true});
    const std::string subject = common::replaceAll(text(raw), " ", "");
    const auto match = code.search(subject);
    if (!match)
        return {};
    return corrected((*match)[1]);
}

ExtractedValue HoldingScreenshotNormalizer::decimal(std::string_view raw)
{
    static const Regex number(R"((?<![0-9.])([+-]?[0-9OIl]+(?:\.[0-9OIl]+)?)(?![0-9.]))", {.caseless = true});
    const std::string subject = common::replaceAll(text(raw), ",", "");
    if (subject.find('%') != std::string::npos)
        return {};
    const auto match = number.search(subject);
    if (!match)
        return {};
    ExtractedValue out = corrected((*match)[1]);
    // A run of digits too long for a double is no number.
    if (!common::parseDouble(*out.value))
        return {};
    if (out.value->front() == '+')
        out.value->erase(0, 1);
    return out;
}

std::string HoldingImportProfiles::identify(const std::vector<std::string>& texts)
{
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            joined += ' ';
        joined += texts[i];
    }
    const auto has = [&](std::string_view marker) { return joined.find(marker) != std::string::npos; };
    if (has("天天基金") || has("东方财富"))
        return std::string(EASTMONEY);
    if (has("京东金融") || has("京东财富"))
        return std::string(JD_FINANCE);
    return std::string(GENERIC);
}

} // namespace lkx::holdingimport
