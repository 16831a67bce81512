#include "core/ledger/FeeCalculator.h"

#include "core/ledger/LedgerRounding.h"

#include <algorithm>

namespace lkx::ledger {

namespace {

bool applies(std::optional<double> rate)
{
    // NaN compares false, so it does not apply either.
    return rate && *rate > 0.0;
}

// Evaluated in exactly this order so that every caller gets the same bits.
double netByRate(double gross, std::optional<double> rate)
{
    if (!applies(rate))
        return gross;
    return gross / (*rate / 100.0 + 1.0);
}

bool positiveNav(std::optional<double> nav)
{
    return nav && *nav > 0.0;
}

} // namespace

std::optional<PurchaseFeeRule> FeeCalculator::resolvePurchaseRule(const std::vector<PurchaseFeeRule>& rules,
                                                                  double grossAmount)
{
    for (const auto& rule : rules) {
        if (rule.minAmount <= grossAmount && (!rule.maxAmount || *rule.maxAmount > grossAmount))
            return rule;
    }
    return std::nullopt;
}

std::optional<RedemptionFeeRule> FeeCalculator::resolveRedemptionRule(const std::vector<RedemptionFeeRule>& rules,
                                                                      std::int64_t holdingDays)
{
    for (const auto& rule : rules) {
        if (rule.minHoldingDays <= holdingDays && (!rule.maxHoldingDays || *rule.maxHoldingDays > holdingDays))
            return rule;
    }
    return std::nullopt;
}

std::optional<double> FeeCalculator::effectivePurchasePercent(const PurchaseFeeRule& rule)
{
    if (rule.discountedPercent)
        return rule.discountedPercent;
    return rule.sourcePercent;
}

double FeeCalculator::purchaseFee(double grossAmount, std::optional<double> feeRate)
{
    if (!applies(feeRate))
        return 0.0;
    return LedgerRounding::money(grossAmount - netByRate(grossAmount, feeRate));
}

double FeeCalculator::netSubscriptionAmount(double grossAmount, std::optional<double> feeRate)
{
    return netByRate(grossAmount, feeRate);
}

std::optional<double> FeeCalculator::estimatedShares(double grossAmount, std::optional<double> feeRate,
                                                     std::optional<double> nav)
{
    if (!positiveNav(nav))
        return std::nullopt;
    return LedgerRounding::shares(netByRate(grossAmount, feeRate) / *nav);
}

double FeeCalculator::purchaseFeeForRule(double grossAmount, const PurchaseFeeRule& rule)
{
    if (rule.fixedFee) {
        const double fixed = *rule.fixedFee;
        const double held = fixed < 0.0 ? 0.0 : std::min(fixed, std::max(grossAmount, 0.0));
        return LedgerRounding::money(held);
    }
    const auto percent = effectivePurchasePercent(rule);
    if (!applies(percent))
        return 0.0;
    return LedgerRounding::money(grossAmount - netByRate(grossAmount, percent));
}

double FeeCalculator::netSubscriptionAmountForRule(double grossAmount, const PurchaseFeeRule& rule)
{
    if (rule.fixedFee)
        return LedgerRounding::money(std::max(grossAmount - *rule.fixedFee, 0.0));
    return netByRate(grossAmount, effectivePurchasePercent(rule));
}

std::optional<double> FeeCalculator::estimatedSharesForRule(double grossAmount, const PurchaseFeeRule& rule,
                                                            std::optional<double> nav)
{
    if (!positiveNav(nav))
        return std::nullopt;
    return LedgerRounding::shares(netSubscriptionAmountForRule(grossAmount, rule) / *nav);
}

double FeeCalculator::redemptionFee(const RedemptionFeeRule& rule, double shares, double nav)
{
    double percentFee = 0.0;
    if (rule.percent) {
        const double value = shares * nav;
        percentFee = LedgerRounding::money(value * *rule.percent / 100.0);
    }
    const double fixed = rule.fixedFee.value_or(0.0);
    return LedgerRounding::money(std::max(percentFee, fixed));
}

} // namespace lkx::ledger
