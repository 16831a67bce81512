#include "marketdata/bridge/LedgerEstimateBridge.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::bridge {
namespace {

using ledger::FundPositionCycle;
using ledger::FundTransaction;
using ledger::LedgerSystemEstimate;
using ledger::LedgerSystemEstimator;

const LedgerEstimateBridge& bridge()
{
    return LedgerEstimateBridge::shared();
}

FundPositionCycle cycle()
{
    return {.id = "c1",
            .walletId = "w1",
            .fundCode = "000001",
            .openingShares = 100.0,
            .openingCostAmount = 100.0,
            .openingDate = 19'000,
            .openedAt = 1};
}

FeeSchedulePayload schedule()
{
    return {.fundCode = "000001",
            .purchaseFeeRate = 0.15,
            .purchaseSourceFeeRate = 1.5,
            .purchaseRules = {{.minAmount = 0.0, .maxAmount = 5'000.0, .discountedPercent = 0.12},
                              {.minAmount = 0.0, .maxAmount = 1e6, .discountedPercent = 0.3},
                              {.minAmount = 1e6, .fixedFee = 1'000.0}},
            .redemptionRules = {{.minHoldingDays = 0, .maxHoldingDays = 7, .percent = 1.5},
                                {.minHoldingDays = 7, .percent = 0.5}}};
}

TEST(LedgerEstimateBridge, PurchaseUsesTheConvertedScheduleInRuleOrder)
{
    struct Case {
        double gross;
        double nav;
    } cases[] = {{1'000.0, 1.2345}, {10'000.0, 1.2345}, {2'000'000.0, 1.0}, {500.0, 1'000.0}, {0.0, 1.0}, {100.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(bridge().purchaseEstimate(c.gross, c.nav, schedule()),
                  LedgerSystemEstimator::purchaseEstimate(c.gross, c.nav, toDomain(schedule())))
            << c.gross;
    // The earlier of two overlapping bands decides.
    EXPECT_EQ(bridge().purchaseEstimate(1'000.0, 1.0, schedule())->feeRate, 0.12);
    // A fixed fee above the amount takes the whole amount.
    const auto fixed = bridge().purchaseEstimate(
        2'000'000.0, 1.0, {.fundCode = "x", .purchaseRules = {{.minAmount = 0, .fixedFee = 3e6}}});
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->fee, 2'000'000.0);
    EXPECT_EQ(fixed->shares, 0.0);
    EXPECT_FALSE(fixed->feeRate);
    EXPECT_FALSE(bridge().purchaseEstimate(100.0, 1.0, {.fundCode = "x"}));
}

TEST(LedgerEstimateBridge, SellEstimatesWithAndWithoutSchedule)
{
    const std::vector<FundTransaction> none;
    const auto withSchedule = bridge().sellEstimate(cycle(), none, 40.0, 1.2, 19'020, schedule());
    EXPECT_EQ(withSchedule,
              LedgerSystemEstimator::sellEstimate(cycle(), none, 40.0, 1.2, 19'020, toDomain(schedule())));
    ASSERT_TRUE(withSchedule);
    EXPECT_TRUE(withSchedule->grossRedemptionAmount);

    const auto withoutSchedule = bridge().sellEstimate(cycle(), none, 40.0, 1.2, 19'020, std::nullopt);
    EXPECT_EQ(withoutSchedule, LedgerSystemEstimator::sellEstimate(cycle(), none, 40.0, 1.2, 19'020, std::nullopt));
    ASSERT_TRUE(withoutSchedule);
    EXPECT_TRUE(withoutSchedule->grossRedemptionAmount);
    EXPECT_FALSE(bridge().sellEstimate(cycle(), none, 0.0, 1.2, 19'020, schedule()));
}

TEST(LedgerEstimateBridge, OversoldSellHasNoEstimateInsteadOfAFailure)
{
    const std::vector<FundTransaction> none;
    EXPECT_THROW(LedgerSystemEstimator::sellEstimate(cycle(), none, 100.5, 1.2, 19'020, std::nullopt), std::exception);
    EXPECT_FALSE(bridge().sellEstimate(cycle(), none, 100.5, 1.2, 19'020, schedule()));
    EXPECT_FALSE(bridge().sellEstimate(cycle(), none, 100.5, 1.2, std::nullopt, std::nullopt));
}

} // namespace
} // namespace lkx::marketdata::bridge
