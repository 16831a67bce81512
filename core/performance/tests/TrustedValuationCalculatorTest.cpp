#include "core/performance/TrustedValuationCalculator.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lkx::performance;

namespace {

constexpr std::int64_t kToday = 20'000;
const auto& calc = TrustedValuationCalculator::shared();

using H = TrustedValuationHoldingInput;

std::vector<std::string> ids(const std::vector<TrustedValuationRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.holdingId);
    return out;
}

// A stock with a fresh live price and a market figure of today: profit 20 on a base of 1,000.
H trustedStock(std::string id = "S1", double profit = 20.0)
{
    return {.holdingId = std::move(id),
            .code = "1.600000",
            .name = "示例股份",
            .holdingKind = TrustedValuationHoldingKind::STOCK,
            .units = 100.0,
            .currentAmount = 1000.0 + profit,
            .todayBaseAmount = 1000.0,
            .todayProfit = profit,
            .changeRate = profit / 10.0,
            .performanceSource = DailyPerformanceSource::MARKET_QUOTE,
            .dataEpochDay = kToday,
            .quoteTimeMillis = 1'700'000'000'000,
            .priceState = ValuationPriceState::LIVE,
            .fetchState = ValuationFetchState::FRESH};
}

// A fund valued at yesterday's NAV with no figure of today.
H fundOfYesterday(std::string id = "F1")
{
    return {.holdingId = std::move(id),
            .code = "000001",
            .name = "示例基金",
            .holdingKind = TrustedValuationHoldingKind::FUND,
            .units = 1000.0,
            .currentAmount = 1234.565,
            .dataEpochDay = kToday - 1,
            .priceState = ValuationPriceState::PREVIOUS_CLOSE,
            .fetchState = ValuationFetchState::FRESH};
}

H withEstimate(H h)
{
    h.performanceSource = DailyPerformanceSource::ESTIMATE;
    h.referenceBasis = ReferenceBasis::LINKED_ETF;
    h.referenceNAV = 1.01;
    h.referenceProfit = 5.0;
    h.referenceBaseAmount = 500.0;
    h.referenceChangeRate = 1.0;
    h.referenceCode = "1.510300";
    h.referenceName = "示例ETF";
    return h;
}

H missing(std::string id)
{
    return {.holdingId = std::move(id),
            .code = "000009",
            .units = 10.0,
            .priceState = ValuationPriceState::MISSING,
            .fetchState = ValuationFetchState::FAILED_NO_CACHE};
}

TrustedValuationPortfolioInput portfolio(std::vector<H> holdings, double cash = 0.0)
{
    return {.todayEpochDay = kToday, .holdings = std::move(holdings), .cashAmount = cash};
}

} // namespace

TEST(TrustedValuationCalculator, EmptyPortfolioCountsCashAndSavings)
{
    auto input = portfolio({}, 100.0);
    input.savingsAssets = 50.0;
    input.cumulativeProfit = 7.5;
    const auto r = calc.calculate(input);
    TrustedValuationResult expected;
    expected.investmentAssets = 100.0;
    expected.previousCloseAssets = 100.0;
    expected.savingsAssets = 50.0;
    expected.totalAssets = 150.0;
    expected.cumulativeProfit = 7.5;
    expected.state = TrustedValuationState::EMPTY;
    expected.contributionMode = TrustedValuationContributionMode::RECENT;
    EXPECT_EQ(r, expected);
}

TEST(TrustedValuationCalculator, AllPricesMissingIsUnavailable)
{
    auto withLatest = missing("M2");
    withLatest.latestProfit = -3.0;
    withLatest.latestEpochDay = kToday - 2;
    withLatest.dataEpochDay = kToday - 2;
    const auto r = calc.calculate(portfolio({missing("M1"), withLatest}, 10.0));
    EXPECT_EQ(r.state, TrustedValuationState::UNAVAILABLE);
    EXPECT_EQ(r.missingValuationCount, 2);
    EXPECT_EQ(r.investmentAssets, 10.0);
    EXPECT_EQ(r.previousCloseAssets, 10.0);
    EXPECT_EQ(ids(r.excludedRows), (std::vector<std::string>{"M1", "M2"}));
    for (const auto& row : r.excludedRows) {
        EXPECT_EQ(row.source, TrustedValuationSource::PENDING);
        EXPECT_EQ(row.amount, 0.0);
        EXPECT_FALSE(row.displayProfit);
    }
    // The missing holding's latest figure still explains the profit in recent mode.
    EXPECT_EQ(r.contributionMode, TrustedValuationContributionMode::RECENT);
    ASSERT_EQ(r.contributionRows.size(), 1u);
    EXPECT_EQ(r.contributionRows[0].source, TrustedValuationSource::CONFIRMED);
    EXPECT_EQ(r.contributionRows[0].displayProfit, -3.0);
    EXPECT_EQ(r.contributionRows[0].todayProfit, -3.0);
    EXPECT_EQ(r.contributionRows[0].dataEpochDay, kToday - 2);
    EXPECT_TRUE(r.valuationDateGroups.empty());
}

TEST(TrustedValuationCalculator, OneConfirmedFundOfToday)
{
    const H fund{.holdingId = "F1",
                 .code = "000001",
                 .holdingKind = TrustedValuationHoldingKind::FUND,
                 .units = 1000.0,
                 .currentAmount = 1012.345,
                 .todayBaseAmount = 1000.0,
                 .todayProfit = 12.345,
                 .changeRate = 1.2345,
                 .performanceSource = DailyPerformanceSource::CONFIRMED_NAV,
                 .dataEpochDay = kToday,
                 .priceState = ValuationPriceState::CLOSED,
                 .fetchState = ValuationFetchState::FRESH};
    const auto r = calc.calculate(portfolio({fund}));
    EXPECT_EQ(r.state, TrustedValuationState::COMPLETE);
    EXPECT_EQ(r.confirmedCount, 1);
    EXPECT_EQ(r.trustedCount, 1);
    EXPECT_EQ(r.trustedTodayProfit, 12.35);
    EXPECT_DOUBLE_EQ(*r.trustedTodayReturnRate, 1.2345);
    EXPECT_EQ(r.trustedConfirmedTodayProfit, 12.35);
    EXPECT_EQ(r.trustedMarketTodayProfit, 0.0);
    EXPECT_EQ(r.investmentAssets, 1012.35);
    EXPECT_EQ(r.previousCloseAssets, 1000.0);
    EXPECT_EQ(r.eligibleAmount, 1012.35);
    EXPECT_DOUBLE_EQ(*r.trustedCoverageRate, 1012.345 / 1012.35 * 100.0);
    EXPECT_EQ(r.referenceCoverageRate, 0.0);
    EXPECT_FALSE(r.referenceTodayProfit);
    EXPECT_EQ(r.intradayTodayProfit, 12.35);
    EXPECT_EQ(r.intradayAvailableCount, 1);
    EXPECT_EQ(r.expectedTodayCount, 1);
    EXPECT_EQ(r.contributionMode, TrustedValuationContributionMode::TODAY);
    ASSERT_EQ(r.contributionRows.size(), 1u);
    EXPECT_EQ(r.contributionRows[0].source, TrustedValuationSource::CONFIRMED);
    EXPECT_EQ(r.contributionRows[0].todayProfit, 12.345);
    EXPECT_EQ(r.contributionRows[0].amount, 1012.35);
    EXPECT_EQ(r.valuationDateGroups, (std::vector<TrustedValuationDateGroup>{{kToday, 1}}));
}

TEST(TrustedValuationCalculator, FundsWaitingForTheirNavByLag)
{
    struct Case {
        const char* what;
        std::optional<std::int32_t> lag;
        bool tonight;
    };
    const Case cases[] = {{"lag 1", 1, true}, {"lag 2", 2, false}, {"no lag", std::nullopt, false}};
    for (const auto& c : cases) {
        auto fund = fundOfYesterday();
        fund.expectedDataEpochDay = kToday - 1;
        fund.navLagTradingDays = c.lag;
        const auto alone = calc.calculate(portfolio({fund}));
        EXPECT_EQ(alone.state, TrustedValuationState::PENDING_ONLY) << c.what;
        EXPECT_EQ(alone.tonightUpdateFundCount, c.tonight ? 1 : 0) << c.what;
        EXPECT_EQ(alone.inFlightFundCount, c.tonight ? 0 : 1) << c.what;
        EXPECT_EQ(alone.pendingCount, 0) << c.what;
        EXPECT_EQ(alone.eligibleAmount, 0.0) << c.what;
        EXPECT_FALSE(alone.trustedCoverageRate) << c.what;
        EXPECT_FALSE(alone.referenceCoverageRate) << c.what;
        EXPECT_EQ(alone.investmentAssets, 1234.57) << c.what;
        EXPECT_EQ(alone.previousCloseAssets, 1234.57) << c.what;
        EXPECT_EQ(alone.contributionMode, TrustedValuationContributionMode::RECENT) << c.what;
        ASSERT_EQ(alone.excludedRows.size(), 1u) << c.what;
        EXPECT_EQ(alone.excludedRows[0].tonightUpdate, c.tonight) << c.what;
        EXPECT_EQ(alone.excludedRows[0].inFlight, !c.tonight) << c.what;
        EXPECT_EQ(alone.excludedRows[0].dataEpochDay, kToday - 1) << c.what;

        // Beside a trusted stock: a tonight update keeps the valuation partial, a fund in flight does not.
        const auto mixed = calc.calculate(portfolio({fund, trustedStock()}));
        EXPECT_EQ(mixed.state, c.tonight ? TrustedValuationState::PARTIAL : TrustedValuationState::COMPLETE) << c.what;
        EXPECT_EQ(mixed.expectedTodayCount, c.tonight ? 2 : 1) << c.what;
        EXPECT_EQ(mixed.eligibleAmount, 1020.0) << c.what;
    }
}

TEST(TrustedValuationCalculator, FundBehindItsExpectedDayIsPending)
{
    auto fund = fundOfYesterday();
    fund.expectedDataEpochDay = kToday;
    fund.navLagTradingDays = 0;
    const auto r = calc.calculate(portfolio({fund}));
    EXPECT_EQ(r.pendingCount, 1);
    EXPECT_EQ(r.pendingFundCount, 1);
    EXPECT_EQ(r.tonightUpdateFundCount, 0);
    EXPECT_EQ(r.state, TrustedValuationState::PENDING_ONLY);
    EXPECT_EQ(r.eligibleAmount, 1234.57);
    EXPECT_EQ(r.trustedCoverageRate, 0.0);
}

TEST(TrustedValuationCalculator, EstimateIsReportedBesideTheTrustedFigure)
{
    const auto r = calc.calculate(portfolio({withEstimate(fundOfYesterday()), trustedStock()}));
    EXPECT_EQ(r.state, TrustedValuationState::PARTIAL);
    EXPECT_EQ(r.referenceCount, 1);
    EXPECT_EQ(r.referenceTodayProfit, 5.0);
    EXPECT_EQ(r.referenceTodayReturnRate, 1.0);
    EXPECT_EQ(r.referenceTodayBaseAmount, 500.0);
    EXPECT_EQ(r.intradayReferenceTodayProfit, 5.0);
    EXPECT_EQ(r.intradayReferenceTodayReturnRate, 1.0);
    EXPECT_EQ(r.intradayReferenceTodayBaseAmount, 500.0);
    EXPECT_EQ(r.trustedTodayProfit, 20.0);
    EXPECT_EQ(r.intradayTodayProfit, 25.0);
    EXPECT_EQ(r.intradayTodayBaseAmount, 1500.0);
    EXPECT_DOUBLE_EQ(*r.intradayTodayReturnRate, 25.0 / 1500.0 * 100.0);
    EXPECT_EQ(r.intradayAvailableCount, 2);
    EXPECT_DOUBLE_EQ(*r.referenceCoverageRate, 1234.565 / (1234.57 + 1020.0) * 100.0);
    EXPECT_TRUE(r.excludedRows.empty());
    ASSERT_EQ(r.referenceRows.size(), 1u);
    const auto& row = r.referenceRows[0];
    EXPECT_EQ(row.source, TrustedValuationSource::REFERENCE);
    EXPECT_FALSE(row.todayProfit);
    EXPECT_EQ(row.displayProfit, 5.0);
    EXPECT_EQ(row.changeRate, 1.0);
    EXPECT_EQ(row.referenceBasis, ReferenceBasis::LINKED_ETF);
    EXPECT_EQ(row.referenceNAV, 1.01);
    EXPECT_EQ(row.referenceCode, "1.510300");
    EXPECT_EQ(row.referenceName, "示例ETF");
    // Trusted rows never carry reference fields.
    ASSERT_EQ(r.contributionRows.size(), 1u);
    EXPECT_FALSE(r.contributionRows[0].referenceBasis);
}

TEST(TrustedValuationCalculator, FundInFlightKeepsItsEstimateOutOfTheIntradayFigures)
{
    auto fund = withEstimate(fundOfYesterday());
    fund.expectedDataEpochDay = kToday - 1;
    fund.navLagTradingDays = 2;
    const auto r = calc.calculate(portfolio({fund, trustedStock()}));
    EXPECT_EQ(r.state, TrustedValuationState::COMPLETE);
    EXPECT_EQ(r.inFlightFundCount, 1);
    EXPECT_EQ(r.referenceCount, 0);
    EXPECT_TRUE(r.referenceRows.empty());
    ASSERT_EQ(r.excludedRows.size(), 1u);
    EXPECT_TRUE(r.excludedRows[0].inFlight);
    EXPECT_FALSE(r.excludedRows[0].referenceBasis);
    EXPECT_EQ(r.referenceTodayProfit, 5.0);
    EXPECT_EQ(r.referenceCoverageAmount, 1234.57);
    EXPECT_FALSE(r.intradayReferenceTodayProfit);
    EXPECT_FALSE(r.intradayReferenceTodayReturnRate);
    EXPECT_EQ(r.intradayTodayProfit, 20.0);
    EXPECT_EQ(r.expectedTodayCount, 1);
}

TEST(TrustedValuationCalculator, OnlyEstimatesAreReferenceOnly)
{
    auto latest = withEstimate(fundOfYesterday("F2"));
    latest.latestProfit = 8.0;
    latest.latestChangeRate = 0.4;
    latest.latestEpochDay = kToday - 1;
    const auto r = calc.calculate(portfolio({withEstimate(fundOfYesterday()), latest}));
    EXPECT_EQ(r.state, TrustedValuationState::REFERENCE_ONLY);
    EXPECT_FALSE(r.trustedTodayProfit);
    EXPECT_FALSE(r.trustedTodayReturnRate);
    EXPECT_EQ(r.trustedTodayBaseAmount, 0.0);
    EXPECT_EQ(r.contributionMode, TrustedValuationContributionMode::RECENT);
    ASSERT_EQ(r.contributionRows.size(), 1u);
    EXPECT_EQ(r.contributionRows[0].holdingId, "F2");
    EXPECT_EQ(r.contributionRows[0].changeRate, 0.4);
    EXPECT_EQ(r.referenceTodayProfit, 10.0);
    EXPECT_EQ(r.referenceRows.size(), 2u);
}

TEST(TrustedValuationCalculator, StaleQuotesStayTrustedAndJoinTheDateGroups)
{
    const auto fresh = calc.calculate(portfolio({trustedStock()}));
    EXPECT_TRUE(fresh.valuationDateGroups.empty());
    EXPECT_FALSE(fresh.hasStaleData);

    auto stale = trustedStock();
    stale.fetchState = ValuationFetchState::STALE_CACHE;
    const auto r = calc.calculate(portfolio({stale}));
    EXPECT_EQ(r.state, TrustedValuationState::COMPLETE);
    EXPECT_EQ(r.marketCount, 1);
    EXPECT_EQ(r.trustedMarketTodayProfit, 20.0);
    EXPECT_EQ(r.staleCacheCount, 1);
    EXPECT_TRUE(r.hasStaleData);
    EXPECT_EQ(r.valuationDateGroups, (std::vector<TrustedValuationDateGroup>{{kToday, 1}}));
    EXPECT_EQ(r.contributionRows[0].fetchState, ValuationFetchState::STALE_CACHE);
}

TEST(TrustedValuationCalculator, DateGroupsNewestFirst)
{
    auto today = fundOfYesterday("F0");
    today.priceState = ValuationPriceState::CLOSED;
    today.dataEpochDay = kToday;
    today.performanceSource = DailyPerformanceSource::CONFIRMED_NAV;
    today.todayProfit = 1.0;
    today.todayBaseAmount = 1233.0;
    auto older = fundOfYesterday("F3");
    older.dataEpochDay = kToday - 3;
    auto stockOfYesterday = trustedStock("S9");
    stockOfYesterday.priceState = ValuationPriceState::PREVIOUS_CLOSE;
    stockOfYesterday.dataEpochDay = kToday - 1;
    stockOfYesterday.performanceSource.reset();
    const auto r = calc.calculate(
        portfolio({older, fundOfYesterday("F1"), today, fundOfYesterday("F2"), stockOfYesterday, trustedStock()}));
    EXPECT_EQ(r.valuationDateGroups,
              (std::vector<TrustedValuationDateGroup>{{kToday, 1}, {kToday - 1, 3}, {kToday - 3, 1}}));
    // The stock without a formal source adds its amount to the previous close; formal sources add their base.
    EXPECT_EQ(r.previousCloseAssets, 1234.57 * 3 + 1233.0 + 1020.0 + 1000.0);
}

TEST(TrustedValuationCalculator, RowsSortByProfitSizeThenId)
{
    const auto r = calc.calculate(portfolio({trustedStock("B", 20.0), trustedStock("A", -30.0), trustedStock("C", 5.0),
                                             trustedStock("E", -10.0), trustedStock("D", 10.0)}));
    EXPECT_EQ(ids(r.contributionRows), (std::vector<std::string>{"A", "B", "D", "E", "C"}));

    // Excluded rows sort by id alone, by UTF-16 code units: U+FF21 comes after a supplementary character.
    const auto excluded = calc.calculate(portfolio({missing("\uFF21"), missing("\U0001F600"), missing("b")}));
    EXPECT_EQ(ids(excluded.excludedRows), (std::vector<std::string>{"b", "\U0001F600", "\uFF21"}));
}

TEST(TrustedValuationCalculator, MissingBesideTrustedIsPartial)
{
    const auto r = calc.calculate(portfolio({trustedStock(), missing("M1")}, 5.0));
    EXPECT_EQ(r.state, TrustedValuationState::PARTIAL);
    EXPECT_EQ(r.investmentAssets, 1025.0);
    EXPECT_EQ(r.previousCloseAssets, 1005.0);
    EXPECT_EQ(r.expectedTodayCount, 2);
    EXPECT_EQ(ids(r.excludedRows), (std::vector<std::string>{"M1"}));
}

TEST(TrustedValuationCalculator, RejectedHoldingFailsBeforeAnything)
{
    auto bad = trustedStock("S2");
    bad.dataEpochDay = kToday + 1;
    try {
        calc.calculate(portfolio({trustedStock(), bad}));
        FAIL() << "expected a rejection";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "TrustedValuation input rejected [FUTURE_DATA_DATE] holding=S2");
    }
}

TEST(TrustedValuationRecords, RowsDifferingOnlyInTonightUpdateDiffer)
{
    TrustedValuationRow a{.holdingId = "X"};
    auto b = a;
    b.tonightUpdate = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(TrustedValuationDateGroup({.dataEpochDay = 3, .count = 2}).toString(),
              "TrustedValuationDateGroup(dataEpochDay=3, count=2)");
}
