#include "core/holdings/StockDayProjector.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lkx::holdings;

namespace {

const auto& projector = StockDayProjector::shared();
constexpr auto none = std::nullopt;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const std::map<std::int64_t, double> kCloses = {{100, 10.00}, {101, 10.50}, {103, 10.20}};

std::vector<std::optional<double>> profits(const std::vector<DailyCycleProjection>& ps)
{
    std::vector<std::optional<double>> out;
    for (const auto& p : ps)
        out.push_back(p.todayProfit);
    return out;
}

std::vector<std::int64_t> days(const std::vector<DailyCycleProjection>& ps)
{
    std::vector<std::int64_t> out;
    for (const auto& p : ps)
        out.push_back(p.epochDay);
    return out;
}

TEST(StockDayProjector, ProjectsEveryDayWithAClose)
{
    EXPECT_TRUE(projector.project("S1", 1000.0, 9.5, {}, none, false).empty());

    const auto ps = projector.project("S1", 1000.0, 9.5, kCloses, none, false);
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(profits(ps), (std::vector<std::optional<double>>{none, 500.0, -300.0}));
    DailyCycleProjection first;
    first.cycleKey = "S1";
    first.epochDay = 100;
    first.effectiveShares = 1000.0;
    first.endingShares = 1000.0;
    first.endingCostAmount = 9500.0;
    first.assetValue = 10000.0;
    first.realizedProfitDelta = 0.0;
    EXPECT_EQ(ps[0], first);
    EXPECT_EQ(ps[1].assetValue, 10500.0);
    EXPECT_EQ(ps[2].assetValue, 10200.0);
    EXPECT_EQ(ps[2].endingCostAmount, 9500.0);
}

TEST(StockDayProjector, FirstDayReference)
{
    struct Case {
        const char* what;
        std::optional<double> costPrice;
        std::optional<double> anchor;
        bool fresh;
        std::optional<double> firstProfit;
    } cases[] = {
        {"fresh against the cost price", 9.5, none, true, 500.0},
        {"fresh without cost price", none, 9.8, true, none},
        {"anchor close", 9.5, 9.8, false, 200.0},
        {"no anchor", 9.5, none, false, none},
        {"an anchor of 0 is no price", 9.5, 0.0, false, none},
    };
    for (const auto& c : cases) {
        const auto ps = projector.project("S1", 1000.0, c.costPrice, kCloses, c.anchor, c.fresh);
        EXPECT_EQ(ps[0].todayProfit, c.firstProfit) << c.what;
        EXPECT_EQ(ps[1].todayProfit, 500.0) << c.what;
        EXPECT_EQ(ps[0].costUnknown, !c.costPrice) << c.what;
        EXPECT_EQ(ps[0].endingCostAmount.has_value(), c.costPrice.has_value()) << c.what;
    }
}

// A close of 0 (a suspension written as 0, a bad row) is not a crash to zero: the day gets no
// projection and the next day is measured against the last real close, so nothing is lost for
// good on the way.
TEST(StockDayProjector, SkipsClosesThatAreNoPrice)
{
    for (double bad : {0.0, -1.0, kNaN, kInf}) {
        const std::map<std::int64_t, double> closes = {{100, 10.0}, {101, bad}, {102, 10.5}};
        const auto ps = projector.project("S1", 1000.0, 9.5, closes, none, false);
        EXPECT_EQ(days(ps), (std::vector<std::int64_t>{100, 102})) << bad;
        EXPECT_EQ(ps[1].todayProfit, 500.0) << bad;
    }
    // The fresh start moves to the first real close.
    const std::map<std::int64_t, double> closes = {{100, 0.0}, {101, 10.0}};
    const auto ps = projector.project("S1", 1000.0, 9.5, closes, none, true);
    EXPECT_EQ(days(ps), std::vector<std::int64_t>{101});
    EXPECT_EQ(ps[0].todayProfit, 500.0);
}

TEST(StockDayProjector, StoredSharesAreRoundedButAmountsAreNot)
{
    const auto ps = projector.project("S1", 100.00005, 10.0, {{100, 10.0}}, 9.0, false);
    EXPECT_EQ(ps[0].effectiveShares, 100.0001);
    EXPECT_EQ(ps[0].endingShares, 100.0001);
    EXPECT_EQ(ps[0].assetValue, 1000.0); // 1000.0005 to cents
    EXPECT_EQ(ps[0].todayProfit, 100.0); // 100.00005 to cents
    EXPECT_EQ(ps[0].endingCostAmount, 1000.0);
}

TEST(StockDayProjector, ReplayFactsValid)
{
    struct Case {
        double shares;
        std::optional<double> cost;
        bool valid;
    } cases[] = {
        {0.0, none, false}, {0.000000001, none, false}, {-5.0, none, false},  {kNaN, none, false},
        {kInf, 1.0, false}, {10.0, -0.01, false},       {10.0, kNaN, false},  {10.0, kInf, false},
        {10.0, 0.0, true},  {10.0, none, true},         {0.00001, 3.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projector.replayFactsValid(c.shares, c.cost), c.valid) << c.shares;
}

} // namespace
