#include "core/holdings/PortfolioSnapshotCalculator.h"

#include <gtest/gtest.h>

using namespace lkx::holdings;

namespace {

const auto& calc = PortfolioSnapshotCalculator::shared();

TEST(PortfolioSnapshotCalculator, EmptyListGivesZeros)
{
    EXPECT_EQ(calc.aggregate({}), PortfolioSnapshotAggregate{});
}

TEST(PortfolioSnapshotCalculator, OnlyRowsOfTheDayCountTheirDayProfit)
{
    const std::vector<PortfolioSnapshotValue> items = {{1000.0, 800.0, 200.0, 12.5, true, 1},
                                                       {500.0, 400.0, 100.0, 99.0, false, 2}};
    const PortfolioSnapshotAggregate expected{1500.0, 1200.0, 300.0, 25.0, 12.5, 3};
    EXPECT_EQ(calc.aggregate(items), expected);
    EXPECT_EQ(calc.aggregate(items).toString(),
              "PortfolioSnapshotAggregate(totalAssets=1500.0, totalCost=1200.0, totalProfit=300.0, "
              "totalProfitRate=25.0, latestProfit=12.5, unknownCostCount=3)");
}

TEST(PortfolioSnapshotCalculator, RateNeedsAPositiveCost)
{
    EXPECT_EQ(calc.aggregate({{0.0, 0.0, 50.0, 0.0, true, 0}}).totalProfitRate, 0.0);
    EXPECT_EQ(calc.aggregate({{0.0, -10.0, 50.0, 0.0, true, 0}}).totalProfitRate, 0.0);
    EXPECT_EQ(calc.aggregate({{150.0, 200.0, -50.0, 0.0, true, 0}}).totalProfitRate, -25.0);
}

TEST(PortfolioSnapshotCalculator, WriteModesByName)
{
    EXPECT_EQ(lkx::common::enumFromName<SnapshotWriteMode>("REBUILD_AFFECTED_RANGE"),
              SnapshotWriteMode::REBUILD_AFFECTED_RANGE);
    EXPECT_EQ(lkx::common::enumName(SnapshotWriteMode::FILL_MISSING), "FILL_MISSING");
}

} // namespace
