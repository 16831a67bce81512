#include "core/performance/PortfolioLifetimeReturnCalculator.h"

#include "core/ledger/LedgerRounding.h"

#include <algorithm>

namespace lkx::performance {

using ledger::LedgerRounding;

LifetimePositionContribution LifetimePositionContribution::fromFund(const FundLifetimeReturnSummary& summary)
{
    return {.realizedProfit = summary.realizedSellProfit,
            .cashDividend = summary.cumulativeCashDividend,
            .investedCost = summary.cumulativeInvestedCost,
            .complete = summary.lifetimeComplete};
}

const PortfolioLifetimeReturnCalculator& PortfolioLifetimeReturnCalculator::shared()
{
    static const PortfolioLifetimeReturnCalculator instance;
    return instance;
}

LifetimePositionContribution PortfolioLifetimeReturnCalculator::contribution(std::optional<double> realizedProfit,
                                                                             double cashDividend,
                                                                             std::optional<double> investedCost,
                                                                             bool complete) const
{
    return {.realizedProfit = realizedProfit,
            .cashDividend = cashDividend,
            .investedCost = investedCost,
            .complete = complete};
}

LifetimePositionContribution
PortfolioLifetimeReturnCalculator::exchangeContribution(std::optional<double> realizedProfit, double cashDividend,
                                                        std::optional<double> investedCost) const
{
    return contribution(realizedProfit, cashDividend, investedCost,
                        realizedProfit.has_value() && investedCost.has_value());
}

LifetimePositionContribution PortfolioLifetimeReturnCalculator::fromFund(const FundLifetimeReturnSummary& summary) const
{
    return LifetimePositionContribution::fromFund(summary);
}

PortfolioLifetimeReturnSummary
PortfolioLifetimeReturnCalculator::summarize(double holdingProfit, double holdingCost,
                                             std::int32_t unknownHoldingCostCount,
                                             const std::vector<LifetimePositionContribution>& positions) const
{
    std::int32_t unprovable = std::max<std::int32_t>(unknownHoldingCostCount, 0);
    double realized = 0.0;
    double dividends = 0.0;
    double invested = 0.0;
    bool costsKnown = true;
    for (const auto& p : positions) {
        if (p.realizedProfit)
            realized += *p.realizedProfit;
        dividends += p.cashDividend;
        // A realised profit that is missing is not proven, whatever the flag says.
        if (!p.complete || !p.realizedProfit)
            ++unprovable;
        if (p.investedCost)
            invested += *p.investedCost;
        else
            costsKnown = false;
    }

    PortfolioLifetimeReturnSummary out;
    out.holdingProfit = LedgerRounding::money(holdingProfit);
    out.holdingCost = LedgerRounding::money(holdingCost);
    out.realizedProfit = LedgerRounding::money(realized);
    out.cashDividend = LedgerRounding::money(dividends);
    const double investedSum = LedgerRounding::money(invested);
    out.lifetimeTotalProfit = LedgerRounding::money(out.holdingProfit + out.realizedProfit + out.cashDividend);
    if (unprovable == 0 && costsKnown && investedSum > 0.0)
        out.lifetimeReturnRate = out.lifetimeTotalProfit / investedSum * 100.0;
    if (costsKnown)
        out.cumulativeInvestedCost = investedSum;
    out.complete = unprovable == 0;
    out.unprovablePositionCount = unprovable;
    out.positionCount = static_cast<std::int32_t>(positions.size());
    return out;
}

} // namespace lkx::performance
