#include "core/ledger/FeeCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lkx::ledger;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(FeeCalculator, PurchaseBandLookupTakesFirstCoveringBand)
{
    const std::vector<PurchaseFeeRule> rules{{.minAmount = 100.0, .maxAmount = 1'000'000.0, .sourcePercent = 1.5},
                                             {.minAmount = 1'000'000.0, .fixedFee = 1000.0}};
    EXPECT_EQ(FeeCalculator::resolvePurchaseRule(rules, 1'000'000.0), rules[1]);
    EXPECT_EQ(FeeCalculator::resolvePurchaseRule(rules, 999'999.99), rules[0]);
    EXPECT_EQ(FeeCalculator::resolvePurchaseRule(rules, 100.0), rules[0]);
    EXPECT_FALSE(FeeCalculator::resolvePurchaseRule(rules, 99.99));
    EXPECT_FALSE(FeeCalculator::resolvePurchaseRule(rules, kNaN));
    EXPECT_FALSE(FeeCalculator::resolvePurchaseRule({}, 10.0));
    // An empty band covers nothing; with overlapping bands the earlier one wins.
    EXPECT_FALSE(FeeCalculator::resolvePurchaseRule({{.minAmount = 5.0, .maxAmount = 5.0}}, 5.0));
    const std::vector<PurchaseFeeRule> overlap{{.minAmount = 0.0, .sourcePercent = 1.0},
                                               {.minAmount = 0.0, .sourcePercent = 2.0}};
    EXPECT_EQ(FeeCalculator::resolvePurchaseRule(overlap, 50.0), overlap[0]);
}

TEST(FeeCalculator, RedemptionBandLookup)
{
    const std::vector<RedemptionFeeRule> rules{{.minHoldingDays = 7, .maxHoldingDays = 30, .percent = 0.5},
                                               {.minHoldingDays = 30, .percent = 0.0}};
    EXPECT_EQ(FeeCalculator::resolveRedemptionRule(rules, 7), rules[0]);
    EXPECT_EQ(FeeCalculator::resolveRedemptionRule(rules, 29), rules[0]);
    EXPECT_EQ(FeeCalculator::resolveRedemptionRule(rules, 30), rules[1]);
    EXPECT_EQ(FeeCalculator::resolveRedemptionRule(rules, 100'000), rules[1]);
    EXPECT_FALSE(FeeCalculator::resolveRedemptionRule(rules, 6));
    EXPECT_FALSE(FeeCalculator::resolveRedemptionRule({{.minHoldingDays = 7, .maxHoldingDays = 7}}, 7));
}

TEST(FeeCalculator, PurchaseFeeByRateToTheCent)
{
    EXPECT_EQ(FeeCalculator::purchaseFee(10'000.0, 0.15), 14.98);
    EXPECT_NEAR(FeeCalculator::netSubscriptionAmount(10'000.0, 0.15), 9985.0224663, 1e-7);
    EXPECT_EQ(FeeCalculator::purchaseFee(10'000.0, 1.5), 147.78);
    for (std::optional<double> none : {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{-1.0},
                                       std::optional<double>{kNaN}}) {
        EXPECT_EQ(FeeCalculator::purchaseFee(10'000.0, none), 0.0);
        EXPECT_EQ(FeeCalculator::netSubscriptionAmount(10'000.0, none), 10'000.0);
    }
    EXPECT_EQ(FeeCalculator::estimatedShares(10'000.0, 0.15, 1.2345), 8088.3131);
    for (std::optional<double> nav : {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{-1.0},
                                      std::optional<double>{kNaN}})
        EXPECT_FALSE(FeeCalculator::estimatedShares(10'000.0, 0.15, nav));
}

TEST(FeeCalculator, PurchaseFeeByBand)
{
    const PurchaseFeeRule fixed{.minAmount = 0.0, .sourcePercent = 1.5, .fixedFee = 1000.0};
    EXPECT_EQ(FeeCalculator::purchaseFeeForRule(500.0, fixed), 500.0);
    EXPECT_EQ(FeeCalculator::netSubscriptionAmountForRule(500.0, fixed), 0.0);
    EXPECT_EQ(FeeCalculator::purchaseFeeForRule(5000.0, fixed), 1000.0);
    EXPECT_EQ(FeeCalculator::netSubscriptionAmountForRule(5000.0, fixed), 4000.0);
    EXPECT_EQ(FeeCalculator::purchaseFeeForRule(-50.0, fixed), 0.0);
    EXPECT_EQ(FeeCalculator::effectivePurchasePercent(fixed), 1.5);
    EXPECT_EQ(FeeCalculator::purchaseFeeForRule(100.0, {.minAmount = 0.0, .fixedFee = -3.0}), 0.0);

    const PurchaseFeeRule both{.minAmount = 0.0, .sourcePercent = 1.5, .discountedPercent = 0.15};
    EXPECT_EQ(FeeCalculator::purchaseFeeForRule(10'000.0, both), 14.98);
    EXPECT_EQ(FeeCalculator::estimatedSharesForRule(10'000.0, both, 1.2345), 8088.3131);
    EXPECT_FALSE(FeeCalculator::estimatedSharesForRule(10'000.0, both, 0.0));

    const PurchaseFeeRule free{.minAmount = 0.0};
    EXPECT_EQ(FeeCalculator::purchaseFeeForRule(10'000.0, free), 0.0);
    EXPECT_EQ(FeeCalculator::netSubscriptionAmountForRule(10'000.0, free), 10'000.0);
    EXPECT_FALSE(FeeCalculator::effectivePurchasePercent(free));
}

TEST(FeeCalculator, RedemptionFeeToTheCent)
{
    EXPECT_EQ(FeeCalculator::redemptionFee({.minHoldingDays = 0, .percent = 0.5}, 1000.0, 1.2345), 6.17);
    EXPECT_EQ(FeeCalculator::redemptionFee({.minHoldingDays = 0, .percent = 0.5, .fixedFee = 10.0}, 1000.0, 1.2345),
              10.0);
    // The fixed fee is a minimum charge, not capped by the redemption value.
    EXPECT_EQ(FeeCalculator::redemptionFee({.minHoldingDays = 0, .fixedFee = 10.0}, 1.0, 1.0), 10.0);
    EXPECT_EQ(FeeCalculator::redemptionFee({.minHoldingDays = 0}, 1000.0, 1.2345), 0.0);
    EXPECT_EQ(FeeCalculator::redemptionFee({.minHoldingDays = 0, .percent = 1.5}, 100.0, 1.2), 1.8);
}
