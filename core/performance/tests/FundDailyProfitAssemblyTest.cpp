#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace lkx::performance;
using namespace lkx::performance::fixtures;
using Row = FundDailyProfitReport::Row;
using Reasons = FundDailyProfitReport::UnknownReasons;

namespace {

struct AssemblyCall {
    std::int64_t from = 100;
    std::int64_t to = 200;
    std::vector<Contribution> contributions{};
    std::vector<lkx::ledger::FundTransaction> fundTransactions{};
    std::vector<StockTransaction> stockTransactions{};
    std::map<std::int64_t, double> navByDay{};
    std::map<std::int64_t, double> dailyReturnByDay{};
    std::map<std::int64_t, double> closeByDay{};
    std::map<std::int64_t, double> closeChangeRateByDay{};
    DailyProfitPricingKind pricingKind = DailyProfitPricingKind::NAV;
    std::optional<double> lifetimeProfit{};
    bool lifetimeComplete = false;

    Report run() const
    {
        return FundDailyProfitReport::assemble(
            "w1", "000001", from, to, contributions, fundTransactions, stockTransactions, navByDay, dailyReturnByDay,
            closeByDay, closeChangeRateByDay, pricingKind, [](const auto& t) { return t.id; },
            [](const auto& f) { return f.id; }, lifetimeProfit, lifetimeComplete, std::nullopt);
    }
};

ProjectedContribution projected(std::string key, std::vector<DailyCycleProjection> projections,
                                DailyProfitPricingKind kind = DailyProfitPricingKind::NAV)
{
    return {.cycleId = std::move(key), .active = true, .projections = std::move(projections), .pricingKind = kind};
}

UnknownDaysContribution unknownDays(std::string key, std::vector<std::int64_t> days, std::string_view reason)
{
    return {.cycleId = std::move(key), .active = true, .days = std::move(days), .reasonCode = std::string(reason)};
}

} // namespace

TEST(FundDailyProfitAssembly, NoContributionsGiveAnEmptyCompleteReportWithTheLifetimeAsPassed)
{
    AssemblyCall call;
    call.lifetimeProfit = 12.5;
    call.lifetimeComplete = true;
    const auto report = call.run();
    EXPECT_TRUE(report.rows.empty());
    EXPECT_EQ(report.summary, (FundDailyProfitReport::Summary{0.0, 0, 0, true}));
    EXPECT_EQ(report.approximation, (FundDailyProfitReport::Approximation{0, std::nullopt, false}));
    EXPECT_EQ(report.lifetimeProfit, 12.5);
    EXPECT_TRUE(report.lifetimeComplete);
    EXPECT_EQ(report.scopeWalletId, "w1");
    EXPECT_EQ(report.instrumentId, "000001");
    EXPECT_EQ(report.windowFromEpochDay, 100);
    EXPECT_EQ(report.windowToEpochDay, 200);
}

TEST(FundDailyProfitAssembly, CyclesOfOneDayAddUpAndAnyMissingProfitMakesTheWholeDayUnknown)
{
    AssemblyCall call;
    call.contributions = {projected("a", {projection("a", 150, 100, 10.0), projection("a", 151, 100, 10.0)}),
                          projected("b", {projection("b", 150, 50, 5.5), projection("b", 151, 50, std::nullopt)})};
    call.navByDay = {{150, 1.1}, {151, 1.2}};
    call.dailyReturnByDay = {{150, 0.5}};
    const auto report = call.run();
    ASSERT_EQ(report.rows.size(), 2u);

    const Row& known = *rowOf(report, 150);
    EXPECT_EQ(known.todayProfit, 15.5);
    EXPECT_EQ(known.effectiveShares, 150.0);
    EXPECT_EQ(known.relatedCycleIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(known.unknownReasons.empty());
    EXPECT_EQ(known.pricingValue, 1.1);
    EXPECT_EQ(known.dailyChangeRate, 0.5);

    const Row& unknown = *rowOf(report, 151);
    EXPECT_FALSE(unknown.todayProfit);
    EXPECT_EQ(unknown.effectiveShares, 150.0);
    EXPECT_EQ(unknown.unknownReasons, (std::vector<std::string>{std::string(Reasons::MISSING_PRIOR_ANCHOR)}));
    EXPECT_FALSE(unknown.dailyChangeRate);

    EXPECT_EQ(report.summary, (FundDailyProfitReport::Summary{15.5, 1, 1, false}));
}

TEST(FundDailyProfitAssembly, DayNamedOnlyAsUnknownTakesTheReportKindAndItsPrices)
{
    AssemblyCall call;
    call.pricingKind = DailyProfitPricingKind::CLOSE;
    call.contributions = {unknownDays("a", {120}, Reasons::CYCLE_INTERVAL_UNRESOLVED)};
    call.closeByDay = {{120, 3.2}};
    call.closeChangeRateByDay = {{120, -1.5}};
    call.navByDay = {{120, 9.9}};
    const auto report = call.run();
    ASSERT_EQ(report.rows.size(), 1u);
    const Row& row = report.rows[0];
    EXPECT_EQ(row.pricingKind, DailyProfitPricingKind::CLOSE);
    EXPECT_EQ(row.pricingValue, 3.2);
    EXPECT_EQ(row.dailyChangeRate, -1.5);
    EXPECT_FALSE(row.effectiveShares);
    EXPECT_FALSE(row.todayProfit);
    EXPECT_EQ(row.dividendAdjustment, 0.0);
    EXPECT_EQ(row.unknownReasons, (std::vector<std::string>{"CYCLE_INTERVAL_UNRESOLVED"}));
    EXPECT_EQ(row.relatedCycleIds, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(row.hasRelatedFacts());
}

TEST(FundDailyProfitAssembly, CloseAndNavCyclesOnOneDayMakeACloseRowWithBothProfits)
{
    AssemblyCall call;
    call.contributions = {projected("nav", {projection("nav", 130, 10, 1.0, 0.3, true)}),
                          projected("close", {projection("close", 130, 20, 2.0, 0.2)}, DailyProfitPricingKind::CLOSE),
                          unknownDays("legacy", {130}, "LEGACY_TRADE_PRICE_UNPROVABLE")};
    call.navByDay = {{130, 1.0}};
    call.closeByDay = {{130, 2.0}};
    call.closeChangeRateByDay = {{130, 4.0}};
    const auto report = call.run();
    ASSERT_EQ(report.rows.size(), 1u);
    const Row& row = report.rows[0];
    EXPECT_EQ(row.pricingKind, DailyProfitPricingKind::CLOSE);
    EXPECT_EQ(row.pricingValue, 2.0);
    EXPECT_EQ(row.dailyChangeRate, 4.0);
    EXPECT_EQ(row.dividendAdjustment, 0.5);
    EXPECT_TRUE(row.dividendAdjustmentCarried);
    EXPECT_EQ(row.relatedCycleIds, (std::vector<std::string>{"nav", "close", "legacy"}));
    // A legacy adapter's own code travels as it is.
    EXPECT_EQ(row.unknownReasons, (std::vector<std::string>{"LEGACY_TRADE_PRICE_UNPROVABLE"}));
    EXPECT_FALSE(row.todayProfit);

    call.contributions.pop_back();
    EXPECT_EQ(call.run().rows[0].todayProfit, 3.0);
}

TEST(FundDailyProfitAssembly, DaysOutsideTheWindowAreNeitherRowsNorCounted)
{
    AssemblyCall call;
    call.contributions = {projected("a", {projection("a", 99, 1, 1.0), projection("a", 100, 1, 2.0),
                                          projection("a", 200, 1, 3.0), projection("a", 201, 1, 4.0)}),
                          unknownDays("b", {98, 202}, Reasons::LEDGER_FACT_INVALID)};
    const auto report = call.run();
    ASSERT_EQ(report.rows.size(), 2u);
    // Newest first even though the projections are listed oldest first.
    EXPECT_EQ(report.rows[0].epochDay, 200);
    EXPECT_EQ(report.rows[1].epochDay, 100);
    EXPECT_EQ(report.summary, (FundDailyProfitReport::Summary{5.0, 2, 0, true}));
}

TEST(FundDailyProfitAssembly, FactsAreListedOnTheirPricingAndExDaysOnceAndOnlyWhenLive)
{
    AssemblyCall call;
    call.contributions = {projected("a", {projection("a", 110, 1, 0.0), projection("a", 111, 1, 0.0)})};
    auto both = cashDividend("div", "a", 110, 5.0);
    both.navDate = 110;
    auto split = reinvest("re", "a", 111, 110, 1.0);
    auto deleted = buy("gone", "a", 110, 1.0);
    deleted.deletedAt = 5;
    auto elsewhere = buy("elsewhere", "a", 140, 1.0);
    call.fundTransactions = {both, split, deleted, elsewhere};
    auto fact = stockFact("s1", "a", "1.510300", StockTransactionType::BUY, 111);
    auto deletedFact = stockFact("s2", "a", "1.510300", StockTransactionType::BUY, 111);
    deletedFact.deletedAt = 9;
    call.stockTransactions = {fact, deletedFact};

    const auto report = call.run();
    EXPECT_EQ(rowOf(report, 110)->relatedTransactionIds, (std::vector<std::string>{"div", "re"}));
    EXPECT_EQ(rowOf(report, 111)->relatedTransactionIds, (std::vector<std::string>{"re", "s1"}));
    EXPECT_TRUE(rowOf(report, 111)->hasRelatedFacts());
}

TEST(FundDailyProfitAssembly, ApproximationLooksAtEveryContributionWithOrWithoutDays)
{
    const auto approx = [](std::string key, bool active, std::optional<std::int64_t> anchor) -> Contribution {
        return ProjectedContribution{
            .cycleId = std::move(key), .active = active, .approximate = true, .anchorEpochDay = anchor};
    };
    struct Case {
        std::vector<Contribution> contributions;
        FundDailyProfitReport::Approximation expected;
    } cases[] = {
        {{approx("a", false, 19000), approx("b", false, std::nullopt)}, {2, 19000, false}},
        {{approx("a", false, 19000), approx("b", true, 19010)}, {2, std::nullopt, true}},
        {{approx("a", true, 19000), approx("b", false, 19000)}, {2, 19000, true}},
        {{approx("closed", false, 19000)}, {1, 19000, false}},
        {{UnknownDaysContribution{.cycleId = "u", .approximate = true, .anchorEpochDay = 7}}, {1, 7, false}},
    };
    for (const auto& c : cases) {
        AssemblyCall call;
        call.contributions = c.contributions;
        EXPECT_EQ(call.run().approximation, c.expected);
    }
}

TEST(FundDailyProfitAssembly, OnlyTheFirstProjectionOfADayInOneContributionCounts)
{
    AssemblyCall call;
    call.contributions = {projected("a", {projection("a", 150, 1, 1.0), projection("a", 150, 9, 9.0)})};
    const auto report = call.run();
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].todayProfit, 1.0);
    EXPECT_EQ(report.rows[0].effectiveShares, 1.0);
}

TEST(FundDailyProfitRecords, TextFormAndEqualityCoverEveryField)
{
    Row row;
    row.epochDay = 5;
    row.unknownReasons = {"LEDGER_FACT_INVALID"};
    EXPECT_EQ(row.toString(), "Row(epochDay=5, pricingKind=NAV, pricingValue=null, dailyChangeRate=null, "
                              "effectiveShares=null, todayProfit=null, dividendAdjustment=0.0, "
                              "dividendAdjustmentCarried=false, relatedTransactionIds=[], relatedCycleIds=[], "
                              "unknownReasons=[LEDGER_FACT_INVALID])");
    Row other = row;
    other.dividendAdjustment = -0.0;
    EXPECT_NE(row, other);
    EXPECT_EQ(lkx::common::enumValues<DailyProfitPricingKind>(),
              (std::array{DailyProfitPricingKind::NAV, DailyProfitPricingKind::CLOSE}));
    EXPECT_EQ(kDailyProfitPricingKindsByName, (std::array{DailyProfitPricingKind::CLOSE, DailyProfitPricingKind::NAV}));
}
