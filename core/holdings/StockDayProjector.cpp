#include "core/holdings/StockDayProjector.h"

#include "core/ledger/LedgerRounding.h"

#include <cmath>

namespace lkx::holdings {

namespace {

bool usableClose(double close)
{
    return std::isfinite(close) && close > 0.0;
}

} // namespace

const StockDayProjector& StockDayProjector::shared()
{
    static const StockDayProjector instance;
    return instance;
}

std::vector<DailyCycleProjection> StockDayProjector::project(const std::string& stockId, double shares,
                                                             std::optional<double> costPrice,
                                                             const std::map<std::int64_t, double>& priceByDay,
                                                             std::optional<double> leadingAnchorClose,
                                                             bool freshAtStart) const
{
    using ledger::LedgerRounding;
    std::vector<DailyCycleProjection> out;
    out.reserve(priceByDay.size());
    const double projectedShares = LedgerRounding::shares(shares);
    const std::optional<double> costAmount =
        costPrice ? std::optional(LedgerRounding::money(*costPrice * shares)) : std::nullopt;
    // An anchor that is no price would measure the first day against nothing.
    std::optional<double> previous =
        leadingAnchorClose && usableClose(*leadingAnchorClose) ? leadingAnchorClose : std::nullopt;
    bool first = true;
    for (const auto& [day, close] : priceByDay) {
        // A zero or missing close is a data gap, not a crash to zero: projecting it would show the
        // whole holding as lost on that day.
        if (!usableClose(close))
            continue;
        const std::optional<double> reference = first && freshAtStart ? costPrice : previous;
        first = false;
        DailyCycleProjection p;
        p.cycleKey = stockId;
        p.epochDay = day;
        p.effectiveShares = projectedShares;
        p.endingShares = projectedShares;
        p.endingCostAmount = costAmount;
        p.costUnknown = !costPrice.has_value();
        p.assetValue = LedgerRounding::money(close * shares);
        if (reference)
            p.todayProfit = LedgerRounding::money((close - *reference) * shares);
        p.realizedProfitDelta = 0.0;
        out.push_back(std::move(p));
        previous = close;
    }
    return out;
}

bool StockDayProjector::replayFactsValid(double shares, std::optional<double> costPrice) const
{
    if (!std::isfinite(shares) || !(shares > ledger::kShareEpsilon))
        return false;
    return !costPrice || (std::isfinite(*costPrice) && *costPrice >= 0.0);
}

} // namespace lkx::holdings
