#include "app/domain/HoldingCalculator.h"

#include "DomainTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace larkspur::domain;
using namespace larkspur::domain::testing;
namespace zvd = larkspur::domain::ZuzuroVaroDar;
using larkspur::models::Fund;
using larkspur::models::Stock;

Fund fund(std::string id, std::string code, double shares, std::optional<double> cost)
{
    Fund f;
    f.id = std::move(id);
    f.code = std::move(code);
    f.name = "基金" + f.code;
    f.shares = shares;
    f.costPrice = cost;
    f.walletId = "w1";
    return f;
}

zvd::FundQuote navQuote(std::string code, double nav, double navChange, std::optional<double> estimate = {})
{
    zvd::FundQuote q;
    q.code = std::move(code);
    q.navDate = beijing(kTuesday - 1, 0);
    q.unitNAV = nav;
    q.navChangeRate = navChange;
    if (estimate) {
        q.estimateNAV = estimate;
        q.estimateChangeRate = (*estimate / nav - 1.0) * 100.0;
        q.estimateTime = beijing(kTuesday, 10);
        q.isEstimated = true;
    }
    return q;
}

zvd::StockQuote stockQuote(std::string secid, double latest, double previousClose)
{
    zvd::StockQuote q;
    q.secid = std::move(secid);
    q.latest = latest;
    q.previousClose = previousClose;
    q.changeRate = (latest / previousClose - 1.0) * 100.0;
    q.quoteTime = beijing(kTuesday, 10);
    return q;
}

const MarketClock tuesday = fixedClock(beijing(kTuesday, 10), true);
const MarketClock sunday = fixedClock(beijing(kSunday, 10), false);

TEST(HoldingCalculator, ListedFundWithoutExchangeQuoteShowsNoFigures)
{
    const auto calc = HoldingCalculator::calc(fund("f1", "510300", 1000, 4.0), navQuote("510300", 4.2, 1.0),
                                              std::nullopt, true, tuesday);
    EXPECT_EQ(calc.holdingProfit, std::nullopt);
    EXPECT_EQ(calc.holdingReturnRate, std::nullopt);
    EXPECT_EQ(calc.currentProfit, std::nullopt);
    EXPECT_EQ(calc.currentReturnRate, std::nullopt);
    EXPECT_EQ(calc.estimateChangeRate, std::nullopt);
    EXPECT_EQ(calc.estimateCumulativeRate, std::nullopt);
    EXPECT_EQ(calc.navTodayProfit, std::nullopt);
    EXPECT_EQ(calc.todayProfit, 0.0);
    // Unpriced, so no value at all rather than a value of 0.
    EXPECT_EQ(calc.holdingAmount, std::nullopt);
    EXPECT_EQ(calc.estimateValue, std::nullopt);
    EXPECT_EQ(calc.costAmount, 4000.0);
    EXPECT_EQ(calc.exchangeData, std::nullopt);
    ASSERT_TRUE(calc.data);
}

TEST(HoldingCalculator, ExchangeQuotePricesAFundEvenWhenNotMarkedListed)
{
    const auto calc = HoldingCalculator::calc(fund("f1", "510300", 1000, 4.0), navQuote("510300", 9.0, 1.0),
                                              stockQuote("1.510300", 4.4, 4.0), false, tuesday);
    EXPECT_EQ(calc.currentPrice, 4.4);
    EXPECT_NEAR(*calc.estimateValue, 4400.0, 1e-9);
    EXPECT_NEAR(calc.todayProfit, 400.0, 1e-9);
    EXPECT_EQ(calc.navTodayProfit, std::nullopt);
    EXPECT_EQ(calc.dailyPerformance.source, HoldingDailyPerformanceSource::marketQuote);
}

TEST(HoldingCalculator, FundWithoutQuoteHasNoPrices)
{
    const auto calc =
        HoldingCalculator::calc(fund("f1", "000001", 100, 1.0), std::nullopt, std::nullopt, false, tuesday);
    EXPECT_EQ(calc.currentPrice, std::nullopt);
    EXPECT_EQ(calc.estimateValue, std::nullopt);
    EXPECT_EQ(calc.holdingProfit, std::nullopt);
    EXPECT_EQ(calc.todayProfit, 0.0);
    EXPECT_EQ(calc.dailyPerformance.source, std::nullopt);
}

TEST(HoldingCalculator, EstimateCountsAsTodaysProfitOnlyOnATradingDay)
{
    const auto quote = navQuote("000001", 1.0, 2.0, 1.05);
    const auto trading = HoldingCalculator::calc(fund("f1", "000001", 1000, 0.9), quote, std::nullopt, false, tuesday);
    EXPECT_NEAR(trading.todayProfit, 50.0, 1e-9);

    const auto weekend = HoldingCalculator::calc(fund("f1", "000001", 1000, 0.9), quote, std::nullopt, false, sunday);
    ASSERT_TRUE(weekend.navTodayProfit);
    EXPECT_EQ(weekend.todayProfit, *weekend.navTodayProfit);
    EXPECT_NEAR(weekend.todayProfit, 1000 * (1.0 - 1.0 / 1.02), 1e-9);
}

TEST(HoldingSummary, CashOnlyAccount)
{
    const struct {
        double cash;
        double expected;
    } cases[] = {{1000.0, 1000.0}, {-5.0, 0.0}};
    for (const auto& c : cases) {
        const auto s = HoldingCalculator::summary({}, {}, {}, {}, {}, c.cash, tuesday);
        EXPECT_EQ(s.cashBalance, c.expected);
        EXPECT_EQ(s.totalEstimateValue, c.expected);
        EXPECT_EQ(s.totalAmount, 0.0);
        EXPECT_EQ(s.totalProfit, 0.0);
        EXPECT_EQ(s.todayPerformance.totalCount, 0);
        EXPECT_TRUE(s.isComplete());
    }
}

TEST(HoldingSummary, UnpricedHoldingStaysOutOfTheTotalsAndMarksThemIncomplete)
{
    // f2 has no quote: its cost must not show as a loss of 1000.
    const std::vector<Fund> funds{fund("f1", "000001", 1000, 1.0), fund("f2", "000002", 500, 2.0)};
    const std::map<std::string, zvd::FundQuote> quotes{{"000001", navQuote("000001", 1.1, 1.0)}};
    const auto s = HoldingCalculator::summary(funds, {}, quotes, {}, {}, 0.0, sunday);
    EXPECT_NEAR(s.totalProfit, 100.0, 1e-9);
    EXPECT_NEAR(s.holdingEstimateValue, 1100.0, 1e-9);
    EXPECT_NEAR(s.totalAmount, 1100.0, 1e-9);
    EXPECT_EQ(s.missingPriceCount, 1);
    EXPECT_FALSE(s.isComplete());
    EXPECT_EQ(s.todayPerformance.totalCount, 2);
}

TEST(HoldingSummary, ListedFundsAndStocksArePricedFromTheStockQuotes)
{
    const std::vector<Fund> funds{fund("f1", "510300", 1000, 4.0), fund("f2", "000001", 100, 1.0)};
    Stock stock;
    stock.id = "s1";
    stock.secid = "1.600000";
    stock.shares = 100;
    stock.costPrice = 10.0;
    const std::map<std::string, zvd::StockQuote> stockQuotes{{"1.510300", stockQuote("1.510300", 4.4, 4.0)},
                                                             {"1.600000", stockQuote("1.600000", 11.0, 10.0)}};
    const std::map<std::string, zvd::FundQuote> fundQuotes{{"510300", navQuote("510300", 9.0, 1.0)},
                                                           {"000001", navQuote("000001", 1.2, 1.0)}};
    const std::map<std::string, std::string> listed{{"f1", "1.510300"}};
    const auto s = HoldingCalculator::summary(funds, {stock}, fundQuotes, stockQuotes, listed, 10.0, sunday);
    EXPECT_NEAR(s.holdingEstimateValue, 4400.0 + 120.0 + 1100.0, 1e-9);
    EXPECT_NEAR(s.totalProfit, 400.0 + 20.0 + 100.0, 1e-9);
    EXPECT_EQ(s.totalTodayProfit, s.todayProfit);
    EXPECT_TRUE(s.isComplete());
    EXPECT_EQ(s.todayPerformance.totalCount, 3);
}

TEST(HoldingSummary, AccountDayFigure)
{
    HoldingSummary s;
    s.holdingEstimateValue = 1050.0;
    s.todayPerformance.todayProfit = 7.0;
    s.todayPerformance.todayReturnRate = 0.7;
    s.todayPerformance.latestLatestDate = beijing(kTuesday, 0);

    const auto today = s.accountDailyPerformance(true);
    EXPECT_EQ(today.periodLabel, "今日");
    EXPECT_TRUE(today.isToday);
    EXPECT_EQ(today.profit, 7.0);
    EXPECT_EQ(today.returnRate, 0.7);
    EXPECT_EQ(today.dataDate, beijing(kTuesday, 0));

    const struct {
        std::optional<RecentProfitSummary> recent;
        double holdingValue;
        std::optional<double> profit;
        std::optional<double> rate;
    } cases[] = {
        {RecentProfitSummary{{}, 50.0, beijing(kTuesday, 0)}, 1050.0, 50.0, 5.0},
        {RecentProfitSummary{{}, 50.0, beijing(kTuesday, 0)}, 50.0, 50.0, std::nullopt},
        {RecentProfitSummary{{}, std::nullopt, beijing(kTuesday, 0)}, 1050.0, std::nullopt, std::nullopt},
        {RecentProfitSummary{{}, 50.0, std::nullopt}, 1050.0, std::nullopt, std::nullopt},
        {std::nullopt, 1050.0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        s.recentProfit = c.recent;
        s.holdingEstimateValue = c.holdingValue;
        const auto recent = s.accountDailyPerformance(false);
        EXPECT_EQ(recent.periodLabel, "最近交易日");
        EXPECT_FALSE(recent.isToday);
        EXPECT_EQ(recent.profit, c.profit);
        if (c.rate) {
            EXPECT_NEAR(recent.returnRate.value_or(-1), *c.rate, 1e-12);
        } else {
            EXPECT_EQ(recent.returnRate, std::nullopt);
        }
    }
    EXPECT_EQ(s.accountDailyPerformance(sunday).periodLabel, "最近交易日");
}

} // namespace
