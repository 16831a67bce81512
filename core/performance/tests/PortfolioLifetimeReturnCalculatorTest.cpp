#include "core/performance/PortfolioLifetimeReturnCalculator.h"

#include <gtest/gtest.h>

using namespace lkx::performance;

namespace {

const auto& calc = PortfolioLifetimeReturnCalculator::shared();

} // namespace

TEST(PortfolioLifetimeReturn, NoPositionsGiveTheHoldingProfitAndNoRate)
{
    const auto s = calc.summarize(12.345, 1000.004, 0, {});
    EXPECT_EQ(s, (PortfolioLifetimeReturnSummary{.holdingProfit = 12.35,
                                                 .holdingCost = 1000.0,
                                                 .realizedProfit = 0.0,
                                                 .cashDividend = 0.0,
                                                 .lifetimeTotalProfit = 12.35,
                                                 .lifetimeReturnRate = std::nullopt,
                                                 .cumulativeInvestedCost = 0.0,
                                                 .complete = true,
                                                 .unprovablePositionCount = 0,
                                                 .positionCount = 0}));
}

TEST(PortfolioLifetimeReturn, CompletePositionsGiveTheRateOverTheInvestedCost)
{
    const std::vector<LifetimePositionContribution> positions = {calc.contribution(100, 20, 1000, true),
                                                                 calc.contribution(-50, 0, 3000, true)};
    const struct {
        std::int32_t unknownHoldingCosts;
        std::optional<double> rate;
        std::int32_t unprovable;
    } cases[] = {{0, 5.0, 0}, {1, std::nullopt, 1}, {-4, 5.0, 0}};
    for (const auto& c : cases) {
        const auto s = calc.summarize(130, 4000, c.unknownHoldingCosts, positions);
        EXPECT_EQ(s.lifetimeTotalProfit, 200.0);
        EXPECT_EQ(s.cumulativeInvestedCost, 4000.0);
        EXPECT_EQ(s.lifetimeReturnRate, c.rate) << c.unknownHoldingCosts;
        EXPECT_EQ(s.unprovablePositionCount, c.unprovable);
        EXPECT_EQ(s.complete, c.unprovable == 0);
        EXPECT_EQ(s.positionCount, 2);
    }
}

TEST(PortfolioLifetimeReturn, UnknownFiguresWithholdTheRate)
{
    // An unknown invested cost: no cumulative cost and no rate, although every position is complete.
    auto s =
        calc.summarize(0, 0, 0, {calc.contribution(10, 0, 100, true), calc.contribution(10, 0, std::nullopt, true)});
    EXPECT_FALSE(s.cumulativeInvestedCost);
    EXPECT_FALSE(s.lifetimeReturnRate);
    EXPECT_TRUE(s.complete);

    // A position that says it is complete but has no realised profit cannot be proven.
    s = calc.summarize(10, 100, 0, {calc.contribution(std::nullopt, 5, 100, true)});
    EXPECT_EQ(s.realizedProfit, 0.0);
    EXPECT_EQ(s.unprovablePositionCount, 1);
    EXPECT_FALSE(s.complete);
    EXPECT_FALSE(s.lifetimeReturnRate);
    EXPECT_EQ(s.lifetimeTotalProfit, 15.0);
    EXPECT_EQ(s.cumulativeInvestedCost, 100.0);

    // Counted once even when it also says it is incomplete.
    s = calc.summarize(10, 100, 0, {calc.contribution(std::nullopt, 5, 100, false)});
    EXPECT_EQ(s.unprovablePositionCount, 1);
}

TEST(PortfolioLifetimeReturn, ExchangeAndFundContributions)
{
    EXPECT_FALSE(calc.exchangeContribution(10, 1, std::nullopt).complete);
    EXPECT_FALSE(calc.exchangeContribution(std::nullopt, 1, 10).complete);
    EXPECT_TRUE(calc.exchangeContribution(-10, 0, 0).complete);

    FundLifetimeReturnSummary fund;
    fund.realizedSellProfit = 7;
    fund.cumulativeCashDividend = 3;
    fund.cumulativeInvestedCost = 100;
    fund.lifetimeTotalProfit = 999; // not read
    fund.lifetimeComplete = false;
    const auto c = calc.fromFund(fund);
    EXPECT_EQ(c, (LifetimePositionContribution{7.0, 3.0, 100.0, false}));
    EXPECT_EQ(LifetimePositionContribution::fromFund(fund), c);
    EXPECT_EQ(calc.summarize(0, 0, 0, {c}).unprovablePositionCount, 1);
}

TEST(PortfolioLifetimeReturn, SumsAreRoundedNotEachPosition)
{
    const struct {
        std::vector<double> realized;
        double expected;
    } cases[] = {{{0.004, 0.004}, 0.01}, {{0.005}, 0.01}, {{-0.005}, -0.01}};
    for (const auto& c : cases) {
        std::vector<LifetimePositionContribution> positions;
        for (double r : c.realized)
            positions.push_back(calc.contribution(r, 0, 1, true));
        EXPECT_EQ(calc.summarize(0, 0, 0, positions).realizedProfit, c.expected);
    }
}
