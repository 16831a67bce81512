#include "core/performance/FundLifetimeReturnCalculator.h"

#include "ReportFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lkx::performance;
using namespace lkx::performance::fixtures;
using lkx::ledger::LedgerCloseReason;
using lkx::ledger::LedgerOpeningType;

namespace {

const auto& calc = FundLifetimeReturnCalculator::shared();

} // namespace

TEST(FundLifetimeReturn, NoLiveCyclesGiveOnlyZeroDividendsAndNoFigures)
{
    auto gone = cycle("c1");
    gone.deletedAt = 1;
    const auto s = calc.forNavFund("w1", "000001", {gone}, {cashDividend("d1", "c1", 5, 10.0)}, 1.0, 77);
    EXPECT_EQ(s, (FundLifetimeReturnSummary{.priceEpochDay = 77}));
    EXPECT_EQ(s.toString().rfind("FundLifetimeReturnSummary(positionMarketValue=null, ", 0), 0u);
}

TEST(FundLifetimeReturn, RealisedUnrealisedAndCashDividendsMakeTheTotal)
{
    auto open = cycle("c1");
    auto closed = cycle("c0");
    closed.closedAt = 5;
    closed.closeReason = LedgerCloseReason::CLEARED;
    auto otherFund = cycle("x", "000002");
    auto otherDividend = cashDividend("dx", "x", 9, 99.0);
    otherDividend.fundCode = "000002";
    auto noAmount = cashDividend("d2", "c1", 11, std::nullopt);
    const std::vector<lkx::ledger::FundTransaction> txs = {
        pricedBuy("b0", "c0", 1, 100, 1.0),     pricedSell("s0", "c0", 3, 100, 1.2, 1.0),
        pricedBuy("b1", "c1", 10, 200, 1.0),    pricedSell("s1", "c1", 12, 50, 1.1),
        cashDividend("d1", "c1", 11, 12.345),   noAmount,
        reinvest("r1", "c1", 13, 13, 0.0, 0.0), otherDividend};
    const auto s = calc.forNavFund("w1", "000001", {closed, open, otherFund}, txs, 1.3, 20);
    ASSERT_TRUE(s.lifetimeComplete);
    EXPECT_EQ(s.realizedSellProfit, 24.0);       // 19 + 5
    EXPECT_EQ(s.positionMarketValue, 195.0);     // 150 x 1.3
    EXPECT_EQ(s.unrealizedPositionProfit, 45.0); // 195 - 150
    EXPECT_EQ(s.cumulativeCashDividend, 12.35);
    EXPECT_EQ(s.cashDividendCount, 2);
    EXPECT_EQ(s.reinvestDividendCount, 1);
    EXPECT_EQ(s.lifetimeTotalProfit, 81.35);
    EXPECT_EQ(s.cumulativeInvestedCost, 300.0);
    EXPECT_EQ(s.priceEpochDay, 20);
}

TEST(FundLifetimeReturn, AnOpenHoldingNeedsAUsableNavAndAKnownCost)
{
    const std::vector<lkx::ledger::FundTransaction> txs = {pricedBuy("b1", "c1", 10, 100, 1.0)};
    for (const double nav : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const auto s = calc.forNavFund("w1", "000001", {cycle("c1")}, txs, nav, std::nullopt);
        EXPECT_FALSE(s.lifetimeComplete) << nav;
        EXPECT_FALSE(s.lifetimeTotalProfit);
        EXPECT_EQ(s.cumulativeInvestedCost, 100.0);
    }
    // A fund whose cycles are all closed needs no NAV.
    auto closed = cycle("c1");
    closed.closedAt = 3;
    auto all = txs;
    all.push_back(pricedSell("s1", "c1", 11, 100, 1.1));
    EXPECT_TRUE(calc.forNavFund("w1", "000001", {closed}, all, std::nullopt, std::nullopt).lifetimeComplete);
    // Dust below the share threshold needs neither.
    auto dust = txs;
    dust.push_back(pricedSell("s1", "c1", 11, 100 - 1e-10, 1.1));
    EXPECT_TRUE(calc.forNavFund("w1", "000001", {cycle("c1")}, dust, std::nullopt, std::nullopt).lifetimeComplete);

    // Opening shares without a cost: nothing proven, nothing invested.
    auto unknownCost = cycle("c1");
    unknownCost.openingType = LedgerOpeningType::EXISTING_HOLDING;
    unknownCost.openingShares = 10;
    const auto s = calc.forNavFund("w1", "000001", {unknownCost}, {}, 1.0, std::nullopt);
    EXPECT_FALSE(s.lifetimeComplete);
    EXPECT_FALSE(s.cumulativeInvestedCost);

    // An oversold cycle cannot be replayed.
    auto oversold = txs;
    oversold.push_back(pricedSell("s1", "c1", 11, 150, 1.1));
    EXPECT_FALSE(calc.forNavFund("w1", "000001", {cycle("c1")}, oversold, 1.0, std::nullopt).lifetimeComplete);
}

TEST(FundLifetimeReturn, InvestedCostCountsFromTheFirstCostedBaseline)
{
    auto first = cycle("a");
    first.openingDate = 10;
    auto calibrated = cycle("b");
    calibrated.openingType = LedgerOpeningType::CALIBRATED;
    calibrated.openingShares = 50;
    calibrated.openingCostPrice = 2.0;
    calibrated.openingDate = 20;
    auto later = cycle("c");
    later.openingDate = 30;
    const std::vector<lkx::ledger::FundTransaction> txs = {
        pricedBuy("b1", "a", 10, 10, 1.0), pricedBuy("b2", "b", 21, 10, 1.0), pricedBuy("b3", "c", 31, 10, 1.0)};
    EXPECT_EQ(calc.cumulativeInvestedCost({later, calibrated, first}, txs), 120.0);
    EXPECT_EQ(calc.cumulativeInvestedCost({first, later}, txs), 20.0);
    EXPECT_EQ(calc.cumulativeInvestedCost({first}, {}), 0.0);

    auto withoutGross = txs;
    withoutGross[2].grossAmount.reset();
    EXPECT_FALSE(calc.cumulativeInvestedCost({first, calibrated, later}, withoutGross));
    auto uncosted = calibrated;
    uncosted.openingCostPrice.reset();
    EXPECT_FALSE(calc.cumulativeInvestedCost({first, uncosted}, txs));

    // Same start day: openedAt decides, then the id; only the first costed baseline is counted.
    auto x = cycle("x");
    auto y = cycle("y");
    x.openingType = y.openingType = LedgerOpeningType::CALIBRATED;
    x.openingShares = y.openingShares = 1;
    x.openingCostAmount = 5;
    y.openingCostAmount = 7;
    x.openingDate = y.openingDate = 40;
    EXPECT_EQ(calc.cumulativeInvestedCost({y, x}, {}), 5.0);
    x.openedAt = y.openedAt + 1;
    EXPECT_EQ(calc.cumulativeInvestedCost({x, y}, {}), 7.0);
    EXPECT_EQ(calc.cumulativeInvestedCost({x, y}, {pricedBuy("bx", "x", 41, 1, 1.0)}), 8.0);
}
