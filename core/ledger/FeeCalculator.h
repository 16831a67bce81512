#pragma once

#include "core/ledger/FeeSchedule.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::ledger {

// The fee arithmetic of fund trades. Purchases are charged by external deduction: the gross
// amount paid is the net subscription plus a fee on that net, so net = gross / (1 + rate).
// Rates are percent numbers; a rate applies only when it is present and greater than 0.
// Every operation is a pure function and never fails; the caller picks a band first and falls
// back on its own when none covers the value.
struct FeeCalculator {
    // First band in list order with minAmount <= gross < maxAmount (absent max: open upwards).
    static std::optional<PurchaseFeeRule> resolvePurchaseRule(const std::vector<PurchaseFeeRule>& rules,
                                                              double grossAmount);
    // First band in list order with minHoldingDays <= days < maxHoldingDays.
    static std::optional<RedemptionFeeRule> resolveRedemptionRule(const std::vector<RedemptionFeeRule>& rules,
                                                                  std::int64_t holdingDays);
    // discountedPercent, else sourcePercent; the fixed fee is not looked at.
    static std::optional<double> effectivePurchasePercent(const PurchaseFeeRule& rule);

    static double purchaseFee(double grossAmount, std::optional<double> feeRate);
    // Unrounded.
    static double netSubscriptionAmount(double grossAmount, std::optional<double> feeRate);
    // Absent unless the NAV is greater than 0.
    static std::optional<double> estimatedShares(double grossAmount, std::optional<double> feeRate,
                                                 std::optional<double> nav);

    static double purchaseFeeForRule(double grossAmount, const PurchaseFeeRule& rule);
    static double netSubscriptionAmountForRule(double grossAmount, const PurchaseFeeRule& rule);
    static std::optional<double> estimatedSharesForRule(double grossAmount, const PurchaseFeeRule& rule,
                                                        std::optional<double> nav);

    // The larger of the percentage fee on shares x NAV and the fixed fee (a minimum charge).
    static double redemptionFee(const RedemptionFeeRule& rule, double shares, double nav);
};

} // namespace lkx::ledger
