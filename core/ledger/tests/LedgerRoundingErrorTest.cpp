#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
    EXPECT_EQ(LedgerError::cycleClosed("cycle c1 closed").toString(), "LedgerError(LEDGER_CYCLE_CLOSED): cycle c1 closed");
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
