#include "core/performance/FundDailyProfitWindows.h"

#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace lkx::performance;
using namespace lkx::performance::fixtures;

TEST(FundDailyProfitWindows, MonthsBackClampToTheEndOfAShorterMonth)
{
    const struct {
        std::int64_t today;
        std::int32_t months;
        std::int64_t expected;
    } cases[] = {
        {19874, 3, 19782},  // 2024-05-31 -> 2024-02-29
        {19782, 12, 19416}, // 2024-02-29 -> 2023-02-28
        {19508, 3, 19416},  // 2023-05-31 -> 2023-02-28
        {20178, 3, 20088},  // 2025-03-31 -> 2024-12-31
        {20103, 3, 20011},  // 2025-01-15 -> 2024-10-15
        {0, 3, -92},        // 1970-01-01 -> 1969-10-01
        {-1, 12, -366},     // 1969-12-31 -> 1968-12-31
    };
    for (const auto& c : cases)
        EXPECT_EQ(FundDailyProfitWindows::minusMonths(c.today, c.months), c.expected) << c.today;
    const auto& windows = FundDailyProfitWindows::shared();
    EXPECT_EQ(windows.threeMonthWindowFrom(19874), 19782);
    EXPECT_EQ(windows.oneYearWindowFrom(19782), 19416);
}

TEST(FundDailyProfitWindows, TheOneYearViewStartsAtTheFirstRecordedDayWithinAYear)
{
    const auto& windows = FundDailyProfitWindows::shared();
    EXPECT_EQ(windows.recentOneYearWindowFrom(300, 100, std::nullopt), 300);
    EXPECT_EQ(windows.recentOneYearWindowFrom(300, 100, 50), 100);
    EXPECT_EQ(windows.recentOneYearWindowFrom(300, 100, 350), 350);
}

TEST(FundDailyProfitWindows, EarliestRelevantDayLooksAtEveryDateOfEveryRecord)
{
    const auto& windows = FundDailyProfitWindows::shared();
    EXPECT_FALSE(windows.earliestRelevantDay({}, {}, {}, {}));

    auto paid = cashDividend("d1", "c1", std::nullopt, 1.0);
    paid.paymentDate = 40;
    EXPECT_EQ(windows.earliestRelevantDay({}, {paid}, {}, {}), 40);

    auto dated = cycle("c1");
    dated.openingDate = 30;
    dated.approximationStartEpochDay = 10; // ignored beside an opening date
    EXPECT_EQ(windows.earliestRelevantDay({dated}, {paid}, {}, {}), 30);

    auto anchored = stockCycle("s1", "1.510300");
    anchored.approximationStartEpochDay = 25;
    const auto fact = stockFact("f1", "s1", "1.510300", StockTransactionType::BUY, 20);
    EXPECT_EQ(windows.earliestRelevantDay({dated}, {paid}, {anchored}, {}), 25);
    EXPECT_EQ(windows.earliestRelevantDay({dated}, {paid}, {anchored}, {fact}), 20);

    auto ordered = buy("b1", "c1", 50, 1);
    ordered.orderDate = 15;
    EXPECT_EQ(windows.earliestRelevantDay({}, {ordered}, {}, {}), 15);
}
