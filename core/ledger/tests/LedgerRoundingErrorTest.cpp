#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

using namespace lkx::ledger;

TEST(LedgerRounding, NudgeThenTiesToEven)
{
    struct Case {
        double (*fn)(double);
        double in;
        double out;
    } cases[] = {
        {LedgerRounding::money, 1.005, 1.01},
        {LedgerRounding::money, -1.005, -1.01},
        {LedgerRounding::money, 0.125, 0.13},
        {LedgerRounding::money, 2.675, 2.68},
        {LedgerRounding::money, 0.004999, 0.0},
        {LedgerRounding::money, 0.015, 0.02},
        {LedgerRounding::money, 124.06724999999999, 124.07},
        {LedgerRounding::price, 0.99995, 1.0},
        {LedgerRounding::price, 1.23455, 1.2346},
        {LedgerRounding::shares, 100.00004, 100.0},
        {LedgerRounding::shares, -3.33335, -3.3334},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.in;

    EXPECT_FALSE(std::signbit(LedgerRounding::money(-0.0)));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(LedgerRounding::money(inf), inf);
    EXPECT_EQ(LedgerRounding::shares(-inf), -inf);
    EXPECT_TRUE(std::isnan(LedgerRounding::price(std::nan(""))));
}

TEST(LedgerRounding, DecimalTest)
{
    EXPECT_TRUE(LedgerRounding::hasAtMostDecimals(12.34, 2));
    EXPECT_TRUE(LedgerRounding::hasAtMostDecimals(0.1 + 0.2, 2));
    EXPECT_FALSE(LedgerRounding::hasAtMostDecimals(0.123, 2));
    EXPECT_FALSE(LedgerRounding::hasAtMostDecimals(1.000001, 4));
    EXPECT_FALSE(LedgerRounding::hasAtMostDecimals(1.23456, 4));
    EXPECT_FALSE(LedgerRounding::hasAtMostDecimals(1.00001, 4));
    EXPECT_TRUE(LedgerRounding::hasAtMostDecimals(7.0, 0));
    EXPECT_FALSE(LedgerRounding::hasAtMostDecimals(std::nan(""), 4));
}

TEST(LedgerRounding, ApproximateEquality)
{
    EXPECT_TRUE(approximatelyEqualLedgerValues(1.0, 1.0000009));
    EXPECT_FALSE(approximatelyEqualLedgerValues(1.0, 1.0000011));
    EXPECT_FALSE(approximatelyEqualLedgerValues(std::nullopt, 1.0));
    EXPECT_FALSE(approximatelyEqualLedgerValues(std::nullopt, std::nullopt));
}

TEST(LedgerError, EqualityByCodeAndComposedMessages)
{
    EXPECT_EQ(LedgerError::invalidInput("a"), LedgerError::invalidInput("b"));
    EXPECT_EQ(std::hash<LedgerError>{}(LedgerError::invalidInput("a")),
              std::hash<LedgerError>{}(LedgerError::invalidInput("b")));
    EXPECT_NE(LedgerError::invalidInput("a"), LedgerError::oversold("a"));

    EXPECT_EQ(LedgerError::duplicateOperation("").message(), "operationId= already recorded");
    EXPECT_EQ(LedgerError::cycleClosed("cycle c1 closed").toString(),
              "LedgerError(LEDGER_CYCLE_CLOSED): cycle c1 closed");
    EXPECT_STREQ(LedgerError::oversold("x").what(), "x");

    std::runtime_error silent("");
    std::runtime_error busy("busy");
    const std::string prefix = "FUND_PRICING_VENUE_REVISION_CONFLICT：渠道写入并发冲突，重试后仍未成功，请刷新后重试：";
    EXPECT_EQ(LedgerError::venueRevisionConflict(&silent).message(), prefix + "未知原因");
    EXPECT_EQ(LedgerError::venueRevisionConflict(nullptr).message(), prefix + "未知原因");
    EXPECT_EQ(LedgerError::venueRevisionConflict(&busy).message(), prefix + "busy");
    EXPECT_EQ(LedgerError::venueLockedByEvidence("c9").code(), "LEDGER_FUND_PRICING_VENUE_LOCKED_BY_EVIDENCE");
    EXPECT_TRUE(LedgerError::venueLockedByEvidence("c9").message().ends_with("其他渠道：c9"));
}

TEST(LedgerRounding, SameBitsAsTheLibraryRounding)
{
    // The rule as first written, with the library's nearbyint.
    const auto reference = [](double value, double scale) {
        if (!std::isfinite(value))
            return value;
        double scaled = value * scale;
        scaled += scaled >= 0.0 ? 0.00001 : -0.00001;
        return std::nearbyint(scaled) / scale;
    };
    const auto same = [](double a, double b) { return std::signbit(a) == std::signbit(b) && (a == b || a != a); };
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> wide(-1e9, 1e9);
    std::uniform_int_distribution<long long> cents(-100'000'000, 100'000'000);
    for (int i = 0; i < 200'000; ++i) {
        // Arbitrary values, exact decimal halves and values just around them.
        const double half = (static_cast<double>(cents(rng)) + 0.5) / 100.0;
        for (double v : {wide(rng), half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), half / 100.0,
                         -0.000001 * (i % 7), 1e17 * (i % 3 - 1)}) {
            ASSERT_TRUE(same(LedgerRounding::money(v), reference(v, 100.0))) << v;
            ASSERT_TRUE(same(LedgerRounding::shares(v), reference(v, 10000.0))) << v;
        }
    }
    for (double v : {0.0, -0.0, -0.000004, 4.5e15, -4.5e15, 1e300, -1e300})
        EXPECT_TRUE(same(LedgerRounding::money(v), reference(v, 100.0))) << v;
}
