#include "core/common/DoubleText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lkx::common {

namespace {

// The smallest positive double keeps the two digits it has always been written with.
constexpr double kMinSubnormal = 4.9406564584124654E-324;

// Half the gap that decides which decimals stand for `magnitude`: half the distance to the next
// double, and for an exact power of two half the smaller gap below it, on both sides.
long double halfGap(double magnitude)
{
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const bool powerOfTwo = (bits & 0x000FFFFFFFFFFFFFULL) == 0 && (bits >> 52) > 1;
    const double neighbour = powerOfTwo ? std::nextafter(magnitude, 0.0)
                                        : std::nextafter(magnitude, std::numeric_limits<double>::infinity());
    return std::fabs(static_cast<long double>(neighbour) - static_cast<long double>(magnitude)) / 2.0L;
}

bool strictlyWithin(std::string_view decimal, double magnitude, long double half)
{
    long double value = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    const long double x = magnitude;
    return value > x - half && value < x + half;
}

// Scientific digits of a positive finite double, e.g. "1.2345e+03": the fewest significant digits
// whose decimal lies strictly within half a gap of it. The shortest round-trip digits already are
// that, except for powers of two (a narrower interval above) and decimals exactly on a boundary,
// which only the few doubles checked below can have.
std::string_view scientificDigits(double magnitude, char* buf, std::size_t size)
{
    auto res = std::to_chars(buf, buf + size, magnitude, std::chars_format::scientific);
    std::string_view shortest(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const bool powerOfTwo = (bits & 0x000FFFFFFFFFFFFFULL) == 0;
    // Below 2^54 no boundary between two doubles has 17 or fewer significant digits.
    if (!powerOfTwo && magnitude < 0x1p54)
        return shortest;
    const long double half = halfGap(magnitude);
    if (strictlyWithin(shortest, magnitude, half))
        return shortest;
    // Seventeen significant digits always lie within the interval.
    std::string_view candidate;
    for (int precision = 0; precision <= 16; ++precision) {
        res = std::to_chars(buf, buf + size, magnitude, std::chars_format::scientific, precision);
        candidate = std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
        if (strictlyWithin(candidate, magnitude, half))
            break;
    }
    return candidate;
}

} // namespace

std::string formatDouble(double value)
{
    char buf[kDoubleTextCapacity];
    return std::string(buf, writeDouble(buf, value));
}

void appendDouble(std::string& out, double value)
{
    char buf[kDoubleTextCapacity];
    out.append(buf, writeDouble(buf, value));
}

char* writeDouble(char* first, double value)
{
    if (char* end = detail::writeShortDecimal(first, value))
        return end;
    return detail::writeDoubleGeneral(first, value);
}

namespace detail {

namespace {

char* put(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

constexpr std::array<double, 16> kPowersOfTen = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::array<std::uint64_t, 16> kIntPowersOfTen = {1ULL,
                                                           10ULL,
                                                           100ULL,
                                                           1000ULL,
                                                           10000ULL,
                                                           100000ULL,
                                                           1000000ULL,
                                                           10000000ULL,
                                                           100000000ULL,
                                                           1000000000ULL,
                                                           10000000000ULL,
                                                           100000000000ULL,
                                                           1000000000000ULL,
                                                           10000000000000ULL,
                                                           100000000000000ULL,
                                                           1000000000000000ULL};

} // namespace

// With x * 10^d below 2^49, half a gap of x scaled by 10^d is under 1/16, so at most one integer lies
// within it, and rounding the scaled product (off by far less than 1/2) finds that integer. The first
// d for which it reads back as x therefore gives the fewest digits, the very decimal the general
// search finds. Powers of two have a narrower interval above them and stay with the general search.
char* writeShortDecimal(char* first, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-3 && magnitude < 1e7))
        return nullptr;
    if ((std::bit_cast<std::uint64_t>(magnitude) & 0x000FFFFFFFFFFFFFULL) == 0)
        return nullptr;
    for (std::size_t d = 0; d < kPowersOfTen.size(); ++d) {
        const double scaled = magnitude * kPowersOfTen[d];
        if (scaled >= 0x1p49)
            return nullptr;
        // Exact below 2^52, and a plain conversion where nearbyint would be a library call.
        const auto nearest = static_cast<std::uint64_t>(scaled + 0.5);
        const auto rounded = static_cast<double>(nearest);
        // A decimal that reads back lies within 1/16 + 1/32 of the scaled product: anything farther
        // is refused without the division.
        if (std::fabs(scaled - rounded) >= 0.09375 || rounded / kPowersOfTen[d] != magnitude)
            continue;
        const std::uint64_t whole = nearest / kIntPowersOfTen[d];
        const std::uint64_t fraction = nearest % kIntPowersOfTen[d];
        char* out = first;
        if (value < 0)
            *out++ = '-';
        out = std::to_chars(out, out + 20, whole).ptr;
        *out++ = '.';
        if (d == 0) {
            *out++ = '0';
            return out;
        }
        char* fractionEnd = out + d;
        std::uint64_t rest = fraction;
        for (char* p = fractionEnd; p != out;) {
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        return fractionEnd;
    }
    return nullptr;
}

char* writeDoubleGeneral(char* first, double value)
{
    if (std::isnan(value))
        return put(first, "NaN");
    if (std::isinf(value))
        return put(first, value > 0 ? "Infinity" : "-Infinity");
    if (value == 0.0)
        return put(first, std::signbit(value) ? "-0.0" : "0.0");
    if (std::fabs(value) == kMinSubnormal)
        return put(first, value > 0 ? "4.9E-324" : "-4.9E-324");

    char buf[64];
    const double magnitude = std::fabs(value);
    std::string_view sci = scientificDigits(magnitude, buf, sizeof buf);
    const auto ePos = sci.find('e');
    int exponent = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

    // The significant digits without the point: "1.2345e+03" gives "12345".
    char digitBuf[32];
    std::size_t digitCount = 0;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digitBuf[digitCount++] = c;
    const std::string_view digits(digitBuf, digitCount);

    char* out = first;
    if (value < 0)
        *out++ = '-';
    if (magnitude >= 1e-3 && magnitude < 1e7) {
        const int pointPos = exponent + 1; // digits before the decimal point
        if (pointPos <= 0) {
            out = put(out, "0.");
            out = std::fill_n(out, -pointPos, '0');
            out = put(out, digits);
        } else if (static_cast<size_t>(pointPos) >= digits.size()) {
            out = put(out, digits);
            out = std::fill_n(out, static_cast<size_t>(pointPos) - digits.size(), '0');
            out = put(out, ".0");
        } else {
            out = put(out, digits.substr(0, static_cast<size_t>(pointPos)));
            *out++ = '.';
            out = put(out, digits.substr(static_cast<size_t>(pointPos)));
        }
    } else {
        *out++ = digits[0];
        *out++ = '.';
        if (digits.size() > 1)
            out = put(out, digits.substr(1));
        else
            *out++ = '0';
        *out++ = 'E';
        out = std::to_chars(out, out + 8, exponent).ptr;
    }
    return out;
}

} // namespace detail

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

void appendInt(std::string& out, long long value)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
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
