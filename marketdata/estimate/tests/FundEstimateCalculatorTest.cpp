#include "marketdata/estimate/FundEstimateCalculator.h"

#include <gtest/gtest.h>

#include <limits>

using lkx::marketdata::estimate::FundEstimateCalculator;
using lkx::marketdata::estimate::FundEstimateResult;
using lkx::marketdata::model::FundHolding;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

FundHolding holding(const char* market, const char* code, double weight)
{
    return {code, market, "", weight};
}

} // namespace

TEST(FundEstimateCalculator, WeightedMeanChangeMovesTheBaseNav)
{
    EXPECT_EQ(FundEstimateCalculator::compute(1.0, {holding("1", "600519", 10)}, {{"1.600519", 2.0}}),
              (FundEstimateResult{(2.0 / 100.0 + 1.0) * 1.0, 2.0}));
    EXPECT_EQ(FundEstimateCalculator::compute(2.0, {holding("1", "600519", 30), holding("0", "000001", 10)},
                                              {{"1.600519", 1.0}, {"0.000001", -3.0}}),
              (FundEstimateResult{2.0, 0.0}));
    EXPECT_EQ(FundEstimateCalculator::compute(1.0, {holding("116", "00700", 5)}, {{"116.00700", 25.0}}),
              (FundEstimateResult{1.25, 25.0}));
}

TEST(FundEstimateCalculator, UnusableInputsGiveNothing)
{
    const std::vector<FundHolding> two{holding("1", "600519", 30), holding("0", "000001", 10)};
    const struct {
        const char* what;
        double base;
        std::vector<FundHolding> holdings;
        std::unordered_map<std::string, double> quotes;
    } cases[] = {
        {"one quote missing", 2.0, two, {{"1.600519", 1.0}}},
        {"no holdings", 1.0, {}, {}},
        {"weights sum to zero",
         1.0,
         {holding("1", "600519", 5), holding("0", "000001", -5)},
         {{"1.600519", 1.0}, {"0.000001", 1.0}}},
        {"zero base", 0.0, two, {{"1.600519", 1.0}, {"0.000001", 1.0}}},
        {"negative base", -1.0, two, {{"1.600519", 1.0}, {"0.000001", 1.0}}},
        {"NaN base", kNaN, two, {{"1.600519", 1.0}, {"0.000001", 1.0}}},
        {"NaN weight", 1.0, {holding("1", "600519", kNaN)}, {{"1.600519", 1.0}}},
        {"NaN change", 1.0, {holding("1", "600519", 1)}, {{"1.600519", kNaN}}},
        {"above 25", 1.0, {holding("1", "600519", 1)}, {{"1.600519", 25.0001}}},
        {"below -25", 1.0, {holding("1", "600519", 1)}, {{"1.600519", -25.0001}}},
        {"key is not normalised", 1.0, {holding("116", "00700", 1)}, {{"116.700", 1.0}}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(FundEstimateCalculator::compute(c.base, c.holdings, c.quotes)) << c.what;
}
