#include "core/common/DoubleText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace lkx::common {

std::string formatDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0)
        return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+03".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));

    bool negative = sci.front() == '-';
    if (negative)
        sci.remove_prefix(1);
    auto ePos = sci.find('e');
    std::string_view mantissa = sci.substr(0, ePos);
    int exponent = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits.push_back(c);

    std::string out;
    if (negative)
        out.push_back('-');
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-3 && magnitude < 1e7) {
        const int pointPos = exponent + 1; // digits before the decimal point
        if (pointPos <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-pointPos), '0');
            out += digits;
        } else if (static_cast<size_t>(pointPos) >= digits.size()) {
            out += digits;
            out.append(static_cast<size_t>(pointPos) - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<size_t>(pointPos));
            out.push_back('.');
            out += digits.substr(static_cast<size_t>(pointPos));
        }
    } else {
        out.push_back(digits[0]);
        out.push_back('.');
        out += digits.size() > 1 ? digits.substr(1) : std::string("0");
        out.push_back('E');
        out += formatInt(exponent);
    }
    return out;
}

std::string formatInt(long long value)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string formatFixed(double value, int decimals, bool explicitSign)
{
    if (!std::isfinite(value))
        return formatDouble(value);
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string out(buf, res.ptr);
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    if (explicitSign && out.front() != '-')
        out.insert(out.begin(), '+');
    return out;
}

std::optional<double> parseDouble(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (text.front() == '+')
        text.remove_prefix(1);
    double out = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(out))
        return std::nullopt;
    return out;
}

std::optional<long long> parseInt(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    long long out = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return out;
}

} // namespace lkx::common
