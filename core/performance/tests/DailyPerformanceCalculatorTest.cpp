#include "core/performance/DailyPerformanceCalculator.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace lkx::performance;

namespace {

constexpr std::int64_t kToday = 20'000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const auto& calc = DailyPerformanceCalculator::shared();

FundDailyPerformanceInput estimatedFund(std::optional<std::int64_t> estimateDay)
{
    return {.shares = 1000.0,
            .unitNAV = 1.0,
            .navChangeRate = 0.5,
            .navEpochDay = kToday - 1,
            .estimateNAV = 1.25,
            .estimateChangeRate = 25.0,
            .estimateEpochDay = estimateDay,
            .isEstimated = true};
}

} // namespace

TEST(DailyPerformanceCalculator, EstimateTodayRule)
{
    struct Case {
        bool isEstimated;
        std::optional<std::int64_t> day;
        bool tradingDay;
        bool expected;
    };
    const Case cases[] = {
        {false, kToday, true, false}, {true, std::nullopt, true, true}, {true, std::nullopt, false, false},
        {true, kToday, false, true},  {true, kToday - 1, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.isEstimateToday(c.isEstimated, c.day, kToday, c.tradingDay), c.expected)
            << c.isEstimated << " " << c.day.value_or(-1) << " " << c.tradingDay;
}

TEST(DailyPerformanceCalculator, FundEstimateOfTodayIsTodaysFigure)
{
    const auto p = calc.calculateFund(estimatedFund(kToday), kToday, true);
    EXPECT_EQ(p, (DailyPerformance{.latestProfit = 250.0,
                                   .latestChangeRate = 25.0,
                                   .dataEpochDay = kToday,
                                   .source = DailyPerformanceSource::ESTIMATE,
                                   .isToday = true,
                                   .todayProfit = 250.0,
                                   .todayBaseAmount = 1000.0}));
}

TEST(DailyPerformanceCalculator, FundEstimateWithoutDayFollowsTheTradingDay)
{
    for (const std::optional<std::int64_t> day : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0}}) {
        const auto trading = calc.calculateFund(estimatedFund(day), kToday, true);
        EXPECT_TRUE(trading.isToday);
        EXPECT_FALSE(trading.dataEpochDay);
        EXPECT_EQ(trading.todayProfit, 250.0);

        const auto offDay = calc.calculateFund(estimatedFund(day), kToday, false);
        EXPECT_FALSE(offDay.isToday);
        EXPECT_FALSE(offDay.dataEpochDay);
        EXPECT_EQ(offDay.latestProfit, 250.0);
        EXPECT_FALSE(offDay.todayProfit);
        EXPECT_FALSE(offDay.todayBaseAmount);
    }
}

TEST(DailyPerformanceCalculator, UnusableEstimateFallsBackToConfirmedNav)
{
    for (const std::optional<double> estimate : {std::optional<double>{}, std::optional<double>{0.0},
                                                 std::optional<double>{kNaN}, std::optional<double>{-1.0}}) {
        auto input = estimatedFund(kToday);
        input.estimateNAV = estimate;
        input.unitNAV = 1.25;
        input.navChangeRate = 25.0;
        input.shares = 100.0;
        const auto p = calc.calculateFund(input, kToday, true);
        EXPECT_EQ(p.source, DailyPerformanceSource::CONFIRMED_NAV);
        EXPECT_DOUBLE_EQ(*p.latestProfit, 25.0);
        EXPECT_EQ(p.dataEpochDay, kToday - 1);
        EXPECT_FALSE(p.isToday);
    }
}

TEST(DailyPerformanceCalculator, ConfirmedNavFigures)
{
    const FundDailyPerformanceInput input{
        .shares = 100.0, .unitNAV = 1.25, .navChangeRate = 25.0, .navEpochDay = kToday};
    // A NAV dated today is today's figure also on a day the exchange is closed.
    const auto p = calc.calculateFund(input, kToday, false);
    EXPECT_EQ(p, (DailyPerformance{.latestProfit = 25.0,
                                   .latestChangeRate = 25.0,
                                   .dataEpochDay = kToday,
                                   .source = DailyPerformanceSource::CONFIRMED_NAV,
                                   .isToday = true,
                                   .todayProfit = 25.0,
                                   .todayBaseAmount = 100.0}));

    auto yesterday = input;
    yesterday.navEpochDay = kToday - 1;
    const auto y = calc.calculateFund(yesterday, kToday, true);
    EXPECT_FALSE(y.isToday);
    EXPECT_EQ(y.latestProfit, 25.0);
    EXPECT_FALSE(y.todayProfit);
    EXPECT_FALSE(y.todayBaseAmount);
}

TEST(DailyPerformanceCalculator, UnusableNavRatesLeaveFiguresAbsentWithoutDividingByZero)
{
    // -100 % would make the previous NAV a division by zero; anything at or below it is refused.
    for (const double rate : {-100.0, -150.0, kNaN, kInf, -kInf}) {
        const FundDailyPerformanceInput input{
            .shares = 100.0, .unitNAV = 1.25, .navChangeRate = rate, .navEpochDay = kToday};
        const auto p = calc.calculateFund(input, kToday, true);
        EXPECT_FALSE(p.latestProfit) << rate;
        EXPECT_FALSE(p.latestChangeRate) << rate;
        EXPECT_FALSE(p.todayBaseAmount) << rate;
        EXPECT_FALSE(p.todayProfit) << rate;
        EXPECT_EQ(p.source, DailyPerformanceSource::CONFIRMED_NAV) << rate;
        EXPECT_TRUE(p.isToday) << rate;
    }
    // Zero, negative and non-finite NAVs form no profit either; the present rate still names the source.
    for (const double nav : {0.0, -1.0, kNaN, kInf}) {
        const FundDailyPerformanceInput input{
            .shares = 100.0, .unitNAV = nav, .navChangeRate = 1.0, .navEpochDay = kToday};
        const auto p = calc.calculateFund(input, kToday, true);
        EXPECT_FALSE(p.latestProfit) << nav;
        EXPECT_FALSE(p.todayBaseAmount) << nav;
        EXPECT_EQ(p.latestChangeRate, 1.0) << nav;
    }
    const auto none = calc.calculateFund({.shares = 100.0, .unitNAV = 1.25, .navEpochDay = kToday}, kToday, true);
    EXPECT_FALSE(none.source);
    EXPECT_FALSE(none.latestProfit);
    // Days of 0 or less are no day at all.
    const auto dayless =
        calc.calculateFund({.shares = 1.0, .unitNAV = 1.0, .navChangeRate = 1.0, .navEpochDay = 0}, 0, true);
    EXPECT_FALSE(dayless.dataEpochDay);
    EXPECT_FALSE(dayless.isToday);
}

TEST(DailyPerformanceCalculator, StockFigures)
{
    struct Case {
        const char* what;
        StockDailyPerformanceInput input;
        DailyPerformance expected;
    };
    const Case cases[] = {
        {"quote of today",
         {.shares = 200.0, .latest = 10.5, .previousClose = 10.0, .changeRate = 5.0, .quoteEpochDay = kToday},
         {.latestProfit = 100.0,
          .latestChangeRate = 5.0,
          .dataEpochDay = kToday,
          .source = DailyPerformanceSource::MARKET_QUOTE,
          .isToday = true,
          .todayProfit = 100.0,
          .todayBaseAmount = 2000.0}},
        {"quote of yesterday",
         {.shares = 200.0, .latest = 10.5, .previousClose = 10.0, .changeRate = 5.0, .quoteEpochDay = kToday - 1},
         {.latestProfit = 100.0,
          .latestChangeRate = 5.0,
          .dataEpochDay = kToday - 1,
          .source = DailyPerformanceSource::MARKET_QUOTE}},
        {"current session without a day",
         {.shares = 200.0, .latest = 10.5, .previousClose = 10.0, .isCurrentSessionQuote = true},
         {.latestProfit = 100.0,
          .dataEpochDay = kToday,
          .source = DailyPerformanceSource::MARKET_QUOTE,
          .isToday = true,
          .todayProfit = 100.0,
          .todayBaseAmount = 2000.0}},
        {"no day, not the current session",
         {.shares = 200.0, .latest = 10.5, .previousClose = 10.0, .quoteEpochDay = 0},
         {.latestProfit = 100.0, .source = DailyPerformanceSource::MARKET_QUOTE}},
        {"no latest price, with a rate",
         {.shares = 3.0, .previousClose = 10.0, .changeRate = 1.0, .quoteEpochDay = kToday},
         {.latestChangeRate = 1.0,
          .dataEpochDay = kToday,
          .source = DailyPerformanceSource::MARKET_QUOTE,
          .isToday = true,
          .todayBaseAmount = 30.0}},
        {"no latest price, no rate",
         {.shares = 3.0, .previousClose = 10.0, .quoteEpochDay = kToday},
         {.dataEpochDay = kToday, .isToday = true, .todayBaseAmount = 30.0}},
        {"zero latest price",
         {.shares = 3.0, .latest = 0.0, .previousClose = 10.0, .changeRate = -100.0, .quoteEpochDay = kToday},
         {.dataEpochDay = kToday,
          .source = DailyPerformanceSource::MARKET_QUOTE,
          .isToday = true,
          .todayBaseAmount = 30.0}},
        {"NaN latest price and NaN close",
         {.shares = 3.0, .latest = kNaN, .previousClose = kNaN, .quoteEpochDay = kToday},
         {.dataEpochDay = kToday, .isToday = true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.calculateStock(c.input, kToday), c.expected) << c.what;
}

TEST(DailyPerformanceCalculator, AggregateOfEmptyListHasNothing)
{
    const auto p = calc.aggregate({}, 0);
    EXPECT_EQ(p, PortfolioDailyPerformance{});
    EXPECT_FALSE(p.hasTodayData());
    EXPECT_FALSE(p.isComplete());
}

TEST(DailyPerformanceCalculator, AggregateSumsCoveredItemsOnly)
{
    const std::vector<DailyPerformance> items{
        {.latestProfit = 10.0,
         .dataEpochDay = kToday,
         .source = DailyPerformanceSource::ESTIMATE,
         .isToday = true,
         .todayProfit = 10.0,
         .todayBaseAmount = 1000.0},
        {.latestProfit = -4.0, .dataEpochDay = kToday - 3, .source = DailyPerformanceSource::CONFIRMED_NAV},
        // Today without a day and without a base: covered, adds no base.
        {.latestProfit = 5.0, .source = DailyPerformanceSource::MARKET_QUOTE, .isToday = true, .todayProfit = 5.0},
        // Today but no profit: not covered.
        {.dataEpochDay = kToday + 1, .isToday = true, .todayBaseAmount = 50.0},
    };
    const auto p = calc.aggregate(items, 5);
    EXPECT_EQ(p.todayProfit, 15.0);
    EXPECT_DOUBLE_EQ(*p.todayReturnRate, 1.5);
    EXPECT_EQ(p.coveredCount, 2);
    EXPECT_EQ(p.estimatedCount, 1);
    EXPECT_EQ(p.totalCount, 5);
    EXPECT_EQ(p.earliestLatestEpochDay, kToday - 3);
    EXPECT_EQ(p.latestLatestEpochDay, kToday + 1);
    EXPECT_TRUE(p.hasTodayData());
    EXPECT_FALSE(p.isComplete());

    const std::vector<DailyPerformance> baseless{{.isToday = true, .todayProfit = 3.0},
                                                 {.isToday = true, .todayProfit = 4.0}};
    const auto q = calc.aggregate(baseless, 2);
    EXPECT_EQ(q.todayProfit, 7.0);
    EXPECT_FALSE(q.todayReturnRate);
    EXPECT_TRUE(q.isComplete());

    const auto negative = calc.aggregate(baseless, -3);
    EXPECT_EQ(negative.totalCount, 0);
    EXPECT_FALSE(negative.isComplete());
}

TEST(DailyPerformanceCalculator, RecentProfitGroupsNewestFirst)
{
    const std::vector<DailyPerformance> items{
        {.latestProfit = 1.0, .dataEpochDay = kToday - 2},
        {.latestProfit = 2.0, .dataEpochDay = kToday},
        {.dataEpochDay = kToday - 1},
        {.latestProfit = 3.0, .dataEpochDay = kToday - 2},
        // Today's figure without a day is left out.
        {.latestProfit = 100.0, .isToday = true, .todayProfit = 100.0},
    };
    const auto s = calc.aggregateRecentProfit(items);
    EXPECT_EQ(s.groups, (std::vector<DatedProfitGroup>{{.dataEpochDay = kToday, .profit = 2.0, .count = 1},
                                                       {.dataEpochDay = kToday - 1, .count = 1},
                                                       {.dataEpochDay = kToday - 2, .profit = 4.0, .count = 2}}));
    EXPECT_EQ(s.combinedProfit, 6.0);
    EXPECT_EQ(s.dataEpochDay, kToday);

    const auto profitless = calc.aggregateRecentProfit({{.dataEpochDay = kToday}, {.dataEpochDay = kToday - 1}});
    EXPECT_EQ(profitless.groups.size(), 2u);
    EXPECT_FALSE(profitless.combinedProfit);
    EXPECT_EQ(calc.aggregateRecentProfit({}), RecentProfitSummary{});
}

TEST(DailyPerformanceCalculator, DisplayPartsAddUpToTheCombinedCents)
{
    using Parts = std::vector<std::optional<double>>;
    struct Case {
        Parts parts;
        std::optional<double> combined;
        Parts expected;
    };
    const Case cases[] = {
        {{0.333, 0.333, 0.333}, 1.00, {0.33, 0.33, 0.34}},
        {{1.006, 2.006}, 3.012, {1.01, 2.00}},
        {{0.125, -0.125}, 0.0, {0.13, -0.13}},
        {{-0.125}, -0.125, {-0.12}},
        {{5.0}, 7.777, {7.78}},
        {{1.0, std::nullopt}, 3.0, {1.0, std::nullopt}},
        {{1.234, 2.0}, std::nullopt, {1.234, 2.0}},
        {{}, 3.0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.displayPartAmounts(c.parts, c.combined), c.expected)
            << (c.parts.empty() ? 0.0 : c.parts[0].value_or(-1));
}

TEST(DailyPerformanceCalculator, DisplayPartsRefuseNaNAndClampInfinity)
{
    EXPECT_THROW(calc.displayPartAmounts({kNaN, 1.0}, 1.0), std::invalid_argument);
    EXPECT_THROW(calc.displayPartAmounts({1.0}, kNaN), std::invalid_argument);
    const auto clamped = calc.displayPartAmounts({kInf, 1.0}, kInf);
    ASSERT_EQ(clamped.size(), 2u);
    EXPECT_DOUBLE_EQ(*clamped[0], 9223372036854775807.0 / 100.0);
    // Both ends clamp to the largest cent count, so the last part keeps nothing; no overflow on the way.
    EXPECT_EQ(clamped[1], 0.0);
    const auto extremes = calc.displayPartAmounts({-kInf, 0.0}, kInf);
    EXPECT_DOUBLE_EQ(*extremes[1], 9223372036854775807.0 / 100.0);
}
