#include "core/common/DoubleText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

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
