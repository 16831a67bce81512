#include "app/domain/DailyPerformanceDomain.h"

#include "DomainTestSupport.h"
#include "core/performance/DailyPerformanceCalculator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using namespace larkspur::domain;
using namespace larkspur::domain::testing;
namespace zvd = larkspur::domain::ZuzuroVaroDar;
using lkx::performance::DailyPerformanceCalculator;

const auto& core()
{
    return DailyPerformanceCalculator::shared();
}

zvd::FundQuote estimatedQuote()
{
    zvd::FundQuote q;
    q.code = "000001";
    q.navDate = beijing(kTuesday - 1, 0);
    q.unitNAV = 1.0;
    q.navChangeRate = 1.0;
    q.estimateNAV = 1.02;
    q.estimateChangeRate = 2.0;
    // 00:30 Beijing: still the previous evening in New York and in UTC.
    q.estimateTime = beijing(kTuesday, 0) + 30 * 60'000;
    q.isEstimated = true;
    return q;
}

// Days must come out the same whatever the machine's zone.
class DailyPerformanceAdapter : public ZoneSwitchingTest {};

TEST_P(DailyPerformanceAdapter, FundQuoteReachesTheCoreInChinaDays)
{
    const auto now = beijing(kTuesday, 1);
    lkx::performance::FundDailyPerformanceInput input{100.0, 1.0, 1.0, kTuesday - 1, 1.02, 2.0, kTuesday, true};
    for (bool trades : {true, false}) {
        const auto got = DailyPerformanceDomain::fund(100.0, estimatedQuote(), now, fixedClock(now, trades));
        const auto expected = core().calculateFund(input, kTuesday, trades);
        EXPECT_EQ(got.coreValue, expected) << trades;
        EXPECT_EQ(got, DailyPerformanceDomain::adapt(expected));
    }
    const auto live = DailyPerformanceDomain::fund(100.0, estimatedQuote(), now, fixedClock(now, true));
    EXPECT_EQ(live.source, HoldingDailyPerformanceSource::estimate);
    EXPECT_TRUE(live.isToday);
    EXPECT_EQ(live.dataDate, beijing(kTuesday, 0));
}

TEST_P(DailyPerformanceAdapter, TradingDayIsReadFromTheClockNotFromNow)
{
    // `now` is a Sunday, the clock's reading a trading day: the estimate counts as today's.
    const auto sunday = beijing(kSunday, 10);
    auto quote = estimatedQuote();
    quote.estimateTime = sunday;
    const auto got = DailyPerformanceDomain::fund(100.0, quote, sunday, fixedClock(beijing(kTuesday, 10), true));
    lkx::performance::FundDailyPerformanceInput input{100.0, 1.0, 1.0, kTuesday - 1, 1.02, 2.0, kSunday, true};
    EXPECT_EQ(got.coreValue, core().calculateFund(input, kSunday, true));
}

TEST_P(DailyPerformanceAdapter, MissingQuotesSendNoFigures)
{
    const auto now = beijing(kTuesday, 10);
    const auto fund = DailyPerformanceDomain::fund(50.0, std::nullopt, now, fixedClock(now, true));
    lkx::performance::FundDailyPerformanceInput fundInput;
    fundInput.shares = 50.0;
    EXPECT_EQ(fund.coreValue, core().calculateFund(fundInput, kTuesday, true));
    EXPECT_EQ(fund.source, std::nullopt);
    EXPECT_EQ(fund.dataDate, std::nullopt);

    zvd::StockQuote quote;
    quote.secid = "1.600000";
    quote.latest = 10.5;
    quote.previousClose = 10.0;
    quote.changeRate = 5.0;
    quote.quoteTime = beijing(kTuesday, 0) + 1;
    const auto stock = DailyPerformanceDomain::stock(200.0, quote, now);
    lkx::performance::StockDailyPerformanceInput stockInput{200.0, 10.5, 10.0, 5.0, kTuesday, false};
    EXPECT_EQ(stock.coreValue, core().calculateStock(stockInput, kTuesday));
    EXPECT_EQ(stock.source, HoldingDailyPerformanceSource::marketQuote);
}

INSTANTIATE_TEST_SUITE_P(Zones, DailyPerformanceAdapter, ::testing::Values("UTC", "America/New_York"));

TEST(DailyPerformanceAdapt, SourcesAndDaysMapOneToOne)
{
    using Core = lkx::performance::DailyPerformanceSource;
    const struct {
        std::optional<Core> core;
        std::optional<HoldingDailyPerformanceSource> app;
    } cases[] = {{Core::ESTIMATE, HoldingDailyPerformanceSource::estimate},
                 {Core::CONFIRMED_NAV, HoldingDailyPerformanceSource::confirmedNAV},
                 {Core::MARKET_QUOTE, HoldingDailyPerformanceSource::marketQuote},
                 {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        lkx::performance::DailyPerformance p;
        p.source = c.core;
        p.latestProfit = 1.5;
        p.dataEpochDay = kTuesday;
        const auto got = DailyPerformanceDomain::adapt(p);
        EXPECT_EQ(got.source, c.app);
        EXPECT_EQ(got.latestProfit, 1.5);
        EXPECT_EQ(got.dataDate, beijing(kTuesday, 0));
        EXPECT_EQ(got.todayProfit, std::nullopt);
    }
}

TEST(DailyPerformanceAggregate, EmptyPortfolioIsNotComplete)
{
    const auto none = DailyPerformanceDomain::aggregate({}, 0);
    EXPECT_EQ(none.totalCount, 0);
    EXPECT_FALSE(none.isComplete());
    EXPECT_EQ(DailyPerformanceDomain::recentProfit({}), std::nullopt);
}

TEST(DailyPerformanceAggregate, GroupsCarryDatesOfTheirDays)
{
    lkx::performance::DailyPerformance monday;
    monday.latestProfit = 10.0;
    monday.dataEpochDay = kTuesday - 1;
    monday.source = lkx::performance::DailyPerformanceSource::CONFIRMED_NAV;
    auto tuesday = monday;
    tuesday.latestProfit = -4.0;
    tuesday.dataEpochDay = kTuesday;
    tuesday.isToday = true;
    tuesday.todayProfit = -4.0;
    tuesday.todayBaseAmount = 400.0;
    const std::vector<HoldingDailyPerformance> items{DailyPerformanceDomain::adapt(monday),
                                                     DailyPerformanceDomain::adapt(tuesday)};
    const auto coreItems = std::vector{monday, tuesday};

    const auto today = DailyPerformanceDomain::aggregate(items, 3);
    const auto coreToday = core().aggregate(coreItems, 3);
    EXPECT_EQ(today.todayProfit, coreToday.todayProfit);
    EXPECT_EQ(today.coveredCount, coreToday.coveredCount);
    EXPECT_EQ(today.totalCount, 3);
    EXPECT_EQ(today.earliestLatestDate, beijing(kTuesday - 1, 0));
    EXPECT_EQ(today.latestLatestDate, beijing(kTuesday, 0));

    const auto recent = DailyPerformanceDomain::recentProfit(items);
    const auto coreRecent = core().aggregateRecentProfit(coreItems);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->groups.size(), coreRecent.groups.size());
    for (std::size_t i = 0; i < recent->groups.size(); ++i) {
        EXPECT_EQ(recent->groups[i].date, DailyPerformanceDomain::date(coreRecent.groups[i].dataEpochDay));
        EXPECT_EQ(recent->groups[i].profit, coreRecent.groups[i].profit);
        EXPECT_EQ(recent->groups[i].count, coreRecent.groups[i].count);
    }
    EXPECT_EQ(recent->combinedProfit, coreRecent.combinedProfit);
    EXPECT_EQ(recent->dataDate, beijing(*coreRecent.dataEpochDay, 0));
}

} // namespace
