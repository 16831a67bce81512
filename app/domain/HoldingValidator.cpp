#include "app/domain/HoldingValidator.h"

#include "core/holdings/HoldingInputRules.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace larkspur::domain {

namespace {

using lkx::holdings::HoldingInputRules;

// Bytes of the tab or space separator (Unicode Zs) that starts at `pos`, else 0.
std::size_t spaceAt(std::string_view s, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const std::size_t left = s.size() - pos;
    const unsigned char b = byte(pos);
    if (b == ' ' || b == '\t')
        return 1;
    if (b == 0xC2 && left >= 2 && byte(pos + 1) == 0xA0)
        return 2;
    if (left < 3)
        return 0;
    const unsigned c1 = byte(pos + 1);
    const unsigned c2 = byte(pos + 2);
    if (b == 0xE1 && c1 == 0x9A && c2 == 0x80) // U+1680
        return 3;
    if (b == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xAF)) // U+2000..200A, U+202F
        return 3;
    if (b == 0xE2 && c1 == 0x81 && c2 == 0x9F) // U+205F
        return 3;
    if (b == 0xE3 && c1 == 0x80 && c2 == 0x80) // U+3000
        return 3;
    return 0;
}

std::string_view trimSpaces(std::string_view s)
{
    std::size_t begin = 0;
    while (begin < s.size()) {
        const std::size_t n = spaceAt(s, begin);
        if (n == 0)
            break;
        begin += n;
    }
    s.remove_prefix(begin);
    // Walk back over separators of one, two or three bytes.
    for (bool trimmed = true; trimmed && !s.empty();) {
        trimmed = false;
        for (std::size_t width : {1u, 2u, 3u}) {
            if (s.size() >= width && spaceAt(s, s.size() - width) == width) {
                s.remove_suffix(width);
                trimmed = true;
                break;
            }
        }
    }
    return s;
}

// The whole text as a C-locale number: an optional sign, digits, point, exponent, "inf" or
// "nan". A magnitude beyond the double range is an infinity, one below it 0.
std::optional<double> readNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+' && (text.size() == 1 || (text[1] != '-' && text[1] != '+')))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        const auto e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        const bool negative = text.front() == '-';
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

std::string_view description(ValidationError error)
{
    switch (error) {
    case ValidationError::emptyQuantity:
        return "请输入持仓数量";
    case ValidationError::invalidQuantity:
        return "请输入有效的持仓数量";
    case ValidationError::quantityTooLarge:
        return "持仓数量过大";
    case ValidationError::invalidCostPriceFormat:
        return "请输入有效数字（最多4位小数）";
    case ValidationError::costPriceOutOfRange:
        return "成本价超出范围（0.0001 ~ 99999.9999）";
    case ValidationError::missingWallet:
        break;
    }
    return "请选择所属账户";
}

std::variant<double, ValidationError> HoldingValidator::validateQuantity(std::optional<std::string_view> text)
{
    const std::string_view trimmed = text ? trimSpaces(*text) : std::string_view();
    if (trimmed.empty())
        return ValidationError::emptyQuantity;
    const auto value = readNumber(trimmed);
    // NaN fails the comparison too.
    if (!value || !(*value > 0.0))
        return ValidationError::invalidQuantity;
    if (*value > HoldingInputRules::MAX_QUANTITY)
        return ValidationError::quantityTooLarge;
    return *value;
}

std::variant<std::optional<double>, ValidationError>
HoldingValidator::validateCostPrice(std::optional<std::string_view> text)
{
    const std::string_view trimmed = text ? trimSpaces(*text) : std::string_view();
    if (trimmed.empty())
        return std::optional<double>{};
    if (!HoldingInputRules::shared().hasValidCostPricePrecision(trimmed))
        return ValidationError::invalidCostPriceFormat;
    const auto value = readNumber(trimmed);
    if (!value || !(*value > 0.0))
        return ValidationError::invalidCostPriceFormat;
    if (*value < HoldingInputRules::MIN_COST_PRICE || *value > HoldingInputRules::MAX_COST_PRICE)
        return ValidationError::costPriceOutOfRange;
    return std::optional<double>(*value);
}

} // namespace larkspur::domain
