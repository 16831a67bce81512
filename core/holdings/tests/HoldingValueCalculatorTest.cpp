#include "core/holdings/HoldingValueCalculator.h"

#include <gtest/gtest.h>

using namespace lkx::holdings;

namespace {

const auto& calc = HoldingValueCalculator::shared();
constexpr auto none = std::nullopt;

TEST(HoldingValueCalculator, FundWithEstimate)
{
    const auto r = calc.calculateFund(1000.0, 1.5, 1.6, 2.0, 1.62, 1.25, true);
    EXPECT_EQ(r.costAmount, 1500.0);
    EXPECT_EQ(r.holdingAmount, 1.6 * 1000.0);
    EXPECT_EQ(r.estimateValue, 1000.0 * 1.62);
    EXPECT_EQ(r.holdingProfit, (1.6 - 1.5) * 1000.0);
    EXPECT_EQ(r.currentProfit, (1.62 - 1.5) * 1000.0);
    EXPECT_EQ(r.latestProfit, (1.62 - 1.6) * 1000.0);
    EXPECT_EQ(r.navLatestProfit, (1.6 - 1.6 / 1.02) * 1000.0);
    EXPECT_EQ(r.holdingReturnRate, (1.6 - 1.5) / 1.5 * 100.0);
    EXPECT_EQ(r.currentReturnRate, (1.62 - 1.5) / 1.5 * 100.0);
    EXPECT_EQ(r.cumulativeReturnRate, 1.25 + *r.holdingReturnRate);
    EXPECT_EQ(r.currentPrice, 1.62);
    EXPECT_EQ(r.latestChangeRate, 1.25);
}

TEST(HoldingValueCalculator, LatestProfitFallsBackToTheNavDay)
{
    const auto withoutEstimate = calc.calculateFund(1000.0, 1.5, 1.6, 2.0, 1.62, 1.25, false);
    EXPECT_EQ(withoutEstimate.latestProfit, *withoutEstimate.navLatestProfit);
    const auto withoutRate = calc.calculateFund(1000.0, 1.5, 1.6, none, 1.62, 1.25, false);
    EXPECT_EQ(withoutRate.latestProfit, 0.0);
    EXPECT_FALSE(withoutRate.navLatestProfit);
    EXPECT_FALSE(calc.calculateFund(1000.0, 1.5, 1.6, -100.0, none, none, false).navLatestProfit);
    EXPECT_FALSE(calc.calculateFund(1000.0, 1.5, 0.0, 2.0, none, none, false).navLatestProfit);
}

TEST(HoldingValueCalculator, CostRules)
{
    const auto unknown = calc.calculateFund(100.0, none, 1.6, none, none, none, false);
    EXPECT_EQ(unknown.costAmount, 0.0);
    EXPECT_FALSE(unknown.holdingProfit || unknown.holdingReturnRate || unknown.currentProfit ||
                 unknown.currentReturnRate || unknown.cumulativeReturnRate);

    const auto free = calc.calculateStock(100.0, 0.0, none, 12.0, none);
    EXPECT_EQ(free.costAmount, 0.0);
    EXPECT_EQ(free.holdingProfit, 1200.0);
    EXPECT_FALSE(free.holdingReturnRate || free.currentReturnRate);

    // The nudge decides the half: 1.005 is stored just below 1.005.
    EXPECT_EQ(calc.calculateStock(1.0, 1.005, none, 1.0, none).costAmount, 1.01);
}

// An unknown price leaves the figures it would value absent instead of booking the cost as lost.
TEST(HoldingValueCalculator, UnknownPricesLeaveFiguresAbsent)
{
    const auto estimateOnly = calc.calculateFund(100.0, 2.0, none, none, 2.1, 0.5, true);
    EXPECT_EQ(estimateOnly.holdingAmount, none);
    EXPECT_EQ(estimateOnly.holdingProfit, none);
    EXPECT_EQ(estimateOnly.holdingReturnRate, none);
    EXPECT_EQ(estimateOnly.cumulativeReturnRate, none);
    EXPECT_EQ(estimateOnly.estimateValue, 100.0 * 2.1);
    EXPECT_EQ(estimateOnly.currentProfit, (2.1 - 2.0) * 100.0);
    EXPECT_EQ(estimateOnly.latestProfit, 0.0);

    const auto stockWithoutLatest = calc.calculateStock(100.0, 9.0, none, 10.0, 1.0);
    EXPECT_EQ(stockWithoutLatest.currentPrice, 10.0);
    EXPECT_EQ(stockWithoutLatest.estimateValue, 1000.0);
    EXPECT_EQ(stockWithoutLatest.latestProfit, 0.0);

    const auto noPrice = calc.calculateStock(100.0, 9.0, none, none, none);
    EXPECT_EQ(noPrice.currentPrice, none);
    EXPECT_FALSE(noPrice.holdingAmount || noPrice.estimateValue || noPrice.holdingProfit || noPrice.currentProfit);
    EXPECT_EQ(noPrice.costAmount, 900.0);
}

TEST(HoldingValueCalculator, AggregateSumsKnownFigures)
{
    const std::vector<HoldingValueResult> items = {
        calc.calculateStock(100.0, 10.0, 12.0, 11.0, 9.09),            // cost 1000, value 1200
        calc.calculateFund(200.0, none, 2.0, none, none, none, false), // unknown cost
        calc.calculateFund(0.0, none, 2.0, none, none, none, false),   // nothing held
    };
    const auto a = calc.aggregate(items, -5.0);
    EXPECT_EQ(a.totalAmount, 1100.0 + 400.0);
    EXPECT_EQ(a.holdingEstimateValue, 1200.0 + 400.0);
    EXPECT_EQ(a.cashBalance, 0.0);
    EXPECT_EQ(a.totalEstimateValue, 1600.0);
    EXPECT_EQ(a.totalLatestProfit, 100.0);
    EXPECT_EQ(a.estimateReturnRate, 100.0 / 1500.0 * 100.0);
    EXPECT_EQ(a.totalCost, 1000.0);
    EXPECT_EQ(a.totalHoldingProfit, 100.0);
    EXPECT_EQ(a.holdingReturnRate, 10.0);
    EXPECT_EQ(a.totalProfit, 200.0);
    EXPECT_EQ(a.totalProfitRate, 20.0);
    EXPECT_EQ(a.unknownCostCount, 1);
    EXPECT_EQ(a.missingPriceCount, 0);
}

TEST(HoldingValueCalculator, AggregateOfNothing)
{
    EXPECT_EQ(calc.aggregate({}, -5.0), HoldingAggregateResult{});
    const auto withCash = calc.aggregate({}, 200.0);
    EXPECT_EQ(withCash.cashBalance, 200.0);
    EXPECT_EQ(withCash.totalEstimateValue, 200.0);
    // Only unknown or zero costs: the rates stay 0 instead of dividing by 0.
    const auto zeroCost = calc.aggregate({calc.calculateStock(10.0, 0.0, 5.0, 4.0, none)}, 0.0);
    EXPECT_EQ(zeroCost.totalCost, 0.0);
    EXPECT_EQ(zeroCost.holdingReturnRate, 0.0);
    EXPECT_EQ(zeroCost.totalProfitRate, 0.0);
}

TEST(HoldingValueCalculator, AggregateMarksUnpricedHoldingsInsteadOfCountingTheirCostAsLost)
{
    const std::vector<HoldingValueResult> items = {
        calc.calculateStock(100.0, 10.0, 12.0, 11.0, none),
        calc.calculateStock(50.0, 20.0, none, none, none), // suspended, no quote yet
    };
    const auto a = calc.aggregate(items, 0.0);
    EXPECT_EQ(a.missingPriceCount, 1);
    EXPECT_EQ(a.totalAmount, 1100.0);
    EXPECT_EQ(a.holdingEstimateValue, 1200.0);
    EXPECT_EQ(a.totalCost, 2000.0);  // what was paid stays visible
    EXPECT_EQ(a.totalProfit, 200.0); // not 200 - 1000
    EXPECT_EQ(a.totalHoldingProfit, 100.0);
}

TEST(HoldingValueCalculator, ReturnRate)
{
    EXPECT_EQ(calc.calculateReturnRate(50.0, 0.0), 0.0);
    EXPECT_EQ(calc.calculateReturnRate(50.0, 200.0), 25.0);
    EXPECT_EQ(calc.calculateReturnRate(50.0, -200.0), 0.0);
}

TEST(HoldingValueCalculator, TextFormListsFieldsInOrder)
{
    const auto text = calc.calculateStock(1.0, none, none, none, none).toString();
    EXPECT_EQ(text.rfind("HoldingValueResult(shares=1.0, costPrice=null, currentPrice=null, costAmount=0.0, ", 0), 0u)
        << text;
}

} // namespace
