#include "core/holdings/HoldingInputRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lkx::holdings;

namespace {

const auto& rules = HoldingInputRules::shared();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(HoldingInputRules, Quantity)
{
    const std::pair<double, bool> cases[] = {{0.0, false},  {0.0001, true}, {999999999.0, true}, {999999999.5, false},
                                             {-1.0, false}, {kNaN, false},  {kInf, false}};
    for (const auto& [value, valid] : cases)
        EXPECT_EQ(rules.isValidQuantity(value), valid) << value;
}

TEST(HoldingInputRules, CostPrice)
{
    const std::pair<double, bool> cases[] = {{0.0001, true}, {0.00009, false}, {99999.9999, true}, {100000.0, false},
                                             {0.0, false},   {kNaN, false},    {-kInf, false}};
    for (const auto& [value, valid] : cases)
        EXPECT_EQ(rules.isValidCostPrice(value), valid) << value;
    EXPECT_EQ(HoldingInputRules::MAX_COST_PRICE_DECIMALS, 4);
}

TEST(HoldingInputRules, CostPricePrecisionCountsEverythingAfterTheFirstPoint)
{
    const std::pair<const char*, bool> cases[] = {
        {"12.3456", true},
        {"12.34567", false},
        {"12", true},
        {"12.", true},
        {".1234", true},
        {".12345", false},
        {"1.2.3", true},
        {"1.1234 ", false},
        {"abc", true},
        {"1.一二三四", true},
        {"1.一二三四五", false},
        {"1.\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},
        {"1.\xF0\x9F\x98\x80\xF0\x9F\x98\x80x", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(rules.hasValidCostPricePrecision(text), valid) << text;
}

} // namespace
