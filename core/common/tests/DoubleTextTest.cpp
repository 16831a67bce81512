#include "core/common/DoubleText.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using lkx::common::formatDouble;

TEST(DoubleText, FormatsShortestRoundTripWithKotlinStyleNotation)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {100.0, "100.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.001, "0.001"},
        {0.000999, "9.99E-4"},
        {1.0E-4, "1.0E-4"},
        {9999999.0, "9999999.0"},
        {9999999.5, "9999999.5"},
        {1.0E7, "1.0E7"},
        {1.5E7, "1.5E7"},
        {-1.5E7, "-1.5E7"},
        {123456789.125, "1.23456789125E8"},
        {124.06724999999999, "124.06724999999999"},
        {0.019999999999999574, "0.019999999999999574"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::min(), "2.2250738585072014E-308"},
        // The smallest positive double keeps two digits; its double keeps the shortest.
        {std::numeric_limits<double>::denorm_min(), "4.9E-324"},
        {-std::numeric_limits<double>::denorm_min(), "-4.9E-324"},
        {2 * std::numeric_limits<double>::denorm_min(), "1.0E-323"},
        // A power of two is bounded by the smaller gap below it on both sides, which can take a
        // digit more than the shortest round trip.
        {0x1p-44, "5.6843418860808015E-14"},
        {0x1p-24, "5.9604644775390625E-8"},
        {0x1p55, "3.6028797018963968E16"},
        {0x1p-3, "0.125"},
        {1024.0, "1024.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDouble(c.value), c.text) << c.text;
}

TEST(DoubleText, IgnoresProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(formatDouble(1234.5), "1234.5");
    EXPECT_EQ(lkx::common::parseDouble("1234.5"), 1234.5);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(DoubleText, ParsesWholeTextsOnly)
{
    EXPECT_EQ(lkx::common::parseDouble("1.25"), 1.25);
    EXPECT_EQ(lkx::common::parseDouble("+3"), 3.0);
    EXPECT_EQ(lkx::common::parseDouble("-1e3"), -1000.0);
    EXPECT_FALSE(lkx::common::parseDouble(""));
    EXPECT_FALSE(lkx::common::parseDouble("1.2.3"));
    EXPECT_FALSE(lkx::common::parseDouble(" 1"));
    EXPECT_FALSE(lkx::common::parseDouble("nan"));
    EXPECT_FALSE(lkx::common::parseDouble("inf"));
    EXPECT_EQ(lkx::common::parseInt("-19000"), -19000);
    EXPECT_FALSE(lkx::common::parseInt("12a"));
    EXPECT_EQ(lkx::common::formatInt(-1), "-1");
}

TEST(DoubleText, FormatsFixedDecimalsWithOptionalSign)
{
    struct Case {
        double value;
        int decimals;
        bool sign;
        const char* text;
    } cases[] = {
        {0.0, 2, true, "+0.00"},    {-0.0, 2, true, "+0.00"},
        {-0.001, 2, true, "+0.00"}, {12.345, 2, false, "12.35"},
        {-3.5, 2, true, "-3.50"},   {1234567.891, 2, true, "+1234567.89"},
        {2.5, 0, false, "2"},       {std::numeric_limits<double>::quiet_NaN(), 2, true, "NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lkx::common::formatFixed(c.value, c.decimals, c.sign), c.text) << c.text;
}

namespace {

std::string general(double v)
{
    char buf[lkx::common::kDoubleTextCapacity];
    return std::string(buf, lkx::common::detail::writeDoubleGeneral(buf, v));
}

std::string written(double v)
{
    char buf[lkx::common::kDoubleTextCapacity];
    return std::string(buf, lkx::common::writeDouble(buf, v));
}

} // namespace

// The shortcut for short decimals must give exactly the general search's text wherever it answers.
TEST(DoubleText, ShortDecimalShortcutMatchesTheGeneralSearch)
{
    std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  0.0,
                                  -0.0,
                                  4.9E-324,
                                  -4.9E-324,
                                  std::numeric_limits<double>::denorm_min() * 3,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::epsilon(),
                                  1e-3,
                                  1e7,
                                  9'999'999.999999998,
                                  0.30000000000000004,
                                  0.1 + 0.2,
                                  100.17000100000001,
                                  40.019999999999996,
                                  1e15,
                                  1e16,
                                  123456789012345.67,
                                  0x1p49,
                                  0x1p49 - 0.5};
    for (int e = -1074; e <= 1023; ++e)
        values.push_back(std::ldexp(1.0, e));
    for (double edge : {1e-3, 1e7, 0.1, 1.0, 10.0, 1e6, 0x1p49, 5.6e14 / 1e15}) {
        double below = edge;
        double above = edge;
        for (int i = 0; i < 40; ++i) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
            values.push_back(below);
            values.push_back(above);
        }
    }
    std::mt19937_64 rng(20'260'418);
    for (int i = 0; i < 200'000; ++i) {
        // Any bit pattern.
        values.push_back(std::bit_cast<double>(rng()));
        // Decimals as typed or stored: up to 16 digits, up to 12 of them after the point.
        const std::uint64_t digits = rng() % 10'000'000'000'000'000ULL >> (rng() % 50);
        const int scale = static_cast<int>(rng() % 13);
        std::string text = std::to_string(digits);
        if (scale > 0) {
            if (text.size() <= static_cast<std::size_t>(scale))
                text.insert(0, static_cast<std::size_t>(scale) - text.size() + 1, '0');
            text.insert(text.size() - static_cast<std::size_t>(scale), ".");
        }
        values.push_back(*lkx::common::parseDouble(text));
        // Results of arithmetic on such decimals, as amounts are.
        values.push_back(values.back() * (1.0 + static_cast<double>(rng() % 10'000) / 10'000.0));
    }

    std::size_t shortcutAnswers = 0;
    for (double v : values) {
        for (double signedValue : {v, -v}) {
            const std::string expected = general(signedValue);
            char buf[lkx::common::kDoubleTextCapacity];
            if (char* end = lkx::common::detail::writeShortDecimal(buf, signedValue)) {
                ++shortcutAnswers;
                ASSERT_EQ(std::string(buf, end), expected) << std::hexfloat << signedValue;
            }
            ASSERT_EQ(written(signedValue), expected) << std::hexfloat << signedValue;
            ASSERT_EQ(formatDouble(signedValue), expected) << std::hexfloat << signedValue;
        }
    }
    // The comparison above means little unless the shortcut answered for a good share of the values.
    EXPECT_GT(shortcutAnswers, values.size() / 2);
}

TEST(DoubleText, ShortDecimalShortcutAnswersForTypicalFigures)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{1.0002, "1.0002"},       {100.02, "100.02"}, {0.3, "0.3"},     {60.0, "60.0"},
                 {1234.56, "1234.56"},     {0.001, "0.001"},   {-0.15, "-0.15"}, {9'999'999.5, "9999999.5"},
                 {1200000.0, "1200000.0"}, {0.0015, "0.0015"}, {14.34, "14.34"}};
    for (const auto& c : cases) {
        char buf[lkx::common::kDoubleTextCapacity];
        char* end = lkx::common::detail::writeShortDecimal(buf, c.value);
        ASSERT_NE(end, nullptr) << c.text;
        EXPECT_EQ(std::string(buf, end), c.text);
    }
    // Outside the plain range and for powers of two the general search answers.
    for (double v : {1e7, 0.000999, 2.0, 0.5, 1.0})
        EXPECT_EQ(lkx::common::detail::writeShortDecimal(nullptr, v), nullptr) << v;
}
