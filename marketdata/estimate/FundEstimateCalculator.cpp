#include "marketdata/estimate/FundEstimateCalculator.h"

#include <cmath>

namespace lkx::marketdata::estimate {

std::optional<FundEstimateResult>
FundEstimateCalculator::compute(double baseNAV, const std::vector<model::FundHolding>& holdings,
                                const std::unordered_map<std::string, double>& changeRatesBySecid)
{
    if (!std::isfinite(baseNAV) || !(baseNAV > 0.0))
        return std::nullopt;
    double weightedSum = 0.0;
    double weightTotal = 0.0;
    std::string key;
    for (const auto& holding : holdings) {
        key.assign(holding.market).append(".").append(holding.code);
        const auto it = changeRatesBySecid.find(key);
        // One holding without a quote spoils the whole estimate.
        if (it == changeRatesBySecid.end())
            return std::nullopt;
        if (!std::isfinite(holding.weight) || !std::isfinite(it->second))
            return std::nullopt;
        weightedSum += it->second * holding.weight;
        weightTotal += holding.weight;
    }
    if (!std::isfinite(weightTotal) || !(weightTotal > 0.0))
        return std::nullopt;
    const double changeRate = weightedSum / weightTotal;
    if (!std::isfinite(changeRate) || std::fabs(changeRate) > MAX_REASONABLE_CHANGE_RATE)
        return std::nullopt;
    const double nav = (changeRate / 100.0 + 1.0) * baseNAV;
    if (!std::isfinite(nav) || !(nav > 0.0))
        return std::nullopt;
    return FundEstimateResult{nav, changeRate};
}

} // namespace lkx::marketdata::estimate
