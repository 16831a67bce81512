#include "core/holdings/PortfolioSnapshotCalculator.h"

namespace lkx::holdings {

const PortfolioSnapshotCalculator& PortfolioSnapshotCalculator::shared()
{
    static const PortfolioSnapshotCalculator instance;
    return instance;
}

PortfolioSnapshotAggregate
PortfolioSnapshotCalculator::aggregate(const std::vector<PortfolioSnapshotValue>& items) const
{
    PortfolioSnapshotAggregate a;
    for (const auto& item : items) {
        a.totalCost += item.totalCost;
        a.totalProfit += item.totalProfit;
        a.totalAssets += item.totalAssets;
        if (item.includeLatestProfit)
            a.latestProfit += item.latestProfit;
        // Wraps instead of overflowing; no real account set comes near the limit.
        a.unknownCostCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.unknownCostCount) +
                                                       static_cast<std::uint32_t>(item.unknownCostCount));
    }
    a.totalProfitRate = a.totalCost > 0.0 ? a.totalProfit / a.totalCost * 100.0 : 0.0;
    return a;
}

} // namespace lkx::holdings
