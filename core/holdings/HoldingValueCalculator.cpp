#include "core/holdings/HoldingValueCalculator.h"

#include "core/ledger/LedgerRounding.h"

namespace lkx::holdings {

namespace {

struct PriceFigures {
    std::optional<double> basisPrice;
    std::optional<double> currentPrice;
    std::optional<double> navLatestProfit;
    std::optional<double> latestChangeRate;
    double latestProfit = 0.0;
};

HoldingValueResult valueHolding(double shares, std::optional<double> costPrice, const PriceFigures& p)
{
    HoldingValueResult r;
    r.shares = shares;
    r.costPrice = costPrice;
    r.currentPrice = p.currentPrice;
    r.costAmount = costPrice ? ledger::LedgerRounding::money(*costPrice * shares) : 0.0;
    if (p.basisPrice)
        r.holdingAmount = *p.basisPrice * shares;
    if (p.currentPrice)
        r.estimateValue = shares * *p.currentPrice;
    if (costPrice) {
        const double cost = *costPrice;
        if (p.basisPrice) {
            const double basis = *p.basisPrice;
            r.holdingProfit = (basis - cost) * shares;
            if (cost > 0.0 && basis > 0.0)
                r.holdingReturnRate = (basis - cost) / cost * 100.0;
        }
        if (p.currentPrice) {
            const double current = *p.currentPrice;
            r.currentProfit = (current - cost) * shares;
            if (cost > 0.0 && current > 0.0)
                r.currentReturnRate = (current - cost) / cost * 100.0;
        }
    }
    r.latestProfit = p.latestProfit;
    r.navLatestProfit = p.navLatestProfit;
    r.latestChangeRate = p.latestChangeRate;
    if (p.latestChangeRate && r.holdingReturnRate)
        r.cumulativeReturnRate = *p.latestChangeRate + *r.holdingReturnRate;
    return r;
}

} // namespace

const HoldingValueCalculator& HoldingValueCalculator::shared()
{
    static const HoldingValueCalculator instance;
    return instance;
}

HoldingValueResult
HoldingValueCalculator::calculateFund(double shares, std::optional<double> costPrice, std::optional<double> unitNAV,
                                      std::optional<double> navChangeRate, std::optional<double> estimateNAV,
                                      std::optional<double> estimateChangeRate, bool useEstimateForLatestProfit) const
{
    PriceFigures p;
    p.basisPrice = unitNAV;
    p.currentPrice = estimateNAV ? estimateNAV : unitNAV;
    if (navChangeRate && *navChangeRate > -100.0 && unitNAV && *unitNAV > 0.0)
        p.navLatestProfit = (*unitNAV - *unitNAV / (*navChangeRate / 100.0 + 1.0)) * shares;
    if (useEstimateForLatestProfit && unitNAV && estimateNAV)
        p.latestProfit = (*estimateNAV - *unitNAV) * shares;
    else if (p.navLatestProfit)
        p.latestProfit = *p.navLatestProfit;
    p.latestChangeRate = estimateChangeRate;
    return valueHolding(shares, costPrice, p);
}

HoldingValueResult HoldingValueCalculator::calculateStock(double shares, std::optional<double> costPrice,
                                                          std::optional<double> latest,
                                                          std::optional<double> previousClose,
                                                          std::optional<double> changeRate) const
{
    PriceFigures p;
    p.basisPrice = previousClose;
    p.currentPrice = latest ? latest : previousClose;
    if (latest && previousClose)
        p.latestProfit = (*latest - *previousClose) * shares;
    p.latestChangeRate = changeRate;
    return valueHolding(shares, costPrice, p);
}

HoldingAggregateResult HoldingValueCalculator::aggregate(const std::vector<HoldingValueResult>& items,
                                                         double cashBalance) const
{
    HoldingAggregateResult a;
    double pricedCost = 0.0;
    double pricedValue = 0.0;
    for (const auto& item : items) {
        a.totalAmount += item.holdingAmount.value_or(0.0);
        a.holdingEstimateValue += item.estimateValue.value_or(0.0);
        a.totalLatestProfit += item.latestProfit;
        const bool holdsShares = item.shares > ledger::kShareEpsilon;
        if (holdsShares && (!item.holdingAmount || !item.estimateValue))
            ++a.missingPriceCount;
        if (!item.costPrice) {
            if (holdsShares)
                ++a.unknownCostCount;
            continue;
        }
        a.totalCost += item.costAmount;
        a.totalHoldingProfit += item.holdingProfit.value_or(0.0);
        // A holding without a current price keeps its cost in totalCost but stays out of the
        // profit, which would otherwise count its whole cost as lost.
        if (item.estimateValue) {
            pricedValue += *item.estimateValue;
            pricedCost += item.costAmount;
        }
    }
    a.totalProfit = pricedValue - pricedCost;
    a.holdingReturnRate = calculateReturnRate(a.totalHoldingProfit, a.totalCost);
    a.totalProfitRate = calculateReturnRate(a.totalProfit, a.totalCost);
    a.estimateReturnRate = a.totalAmount > 0.0 ? a.totalLatestProfit / a.totalAmount * 100.0 : 0.0;
    a.cashBalance = cashBalance < 0.0 ? 0.0 : cashBalance;
    a.totalEstimateValue = a.cashBalance + a.holdingEstimateValue;
    return a;
}

double HoldingValueCalculator::calculateReturnRate(double totalProfit, double totalCost) const
{
    return totalCost > 0.0 ? totalProfit / totalCost * 100.0 : 0.0;
}

} // namespace lkx::holdings
