#include "core/ledger/LedgerPerformanceReplay.h"

#include "core/ledger/LedgerRounding.h"

#include <cmath>

namespace lkx::ledger {

std::vector<ReplayedDailyPerformance>
LedgerPerformanceReplay::replayDaily(const std::vector<EffectiveSharePoint>& timeline,
                                     const std::map<std::int64_t, double>& navSeries)
{
    std::vector<ReplayedDailyPerformance> rows;
    std::optional<double> previousNav;
    for (const auto& point : timeline) {
        const auto it = navSeries.find(point.epochDay);
        if (it == navSeries.end() || !(it->second > 0.0) || !std::isfinite(it->second))
            continue;
        const double nav = it->second;
        ReplayedDailyPerformance row;
        row.epochDay = point.epochDay;
        row.effectiveShares = point.effectiveShares;
        row.endingShares = point.endingShares;
        row.nav = nav;
        row.previousNav = previousNav;
        if (previousNav) {
            row.todayProfit =
                LedgerRounding::money(point.dividendAdjustment + point.effectiveShares * (nav - *previousNav));
            row.dayReturnRate = (nav - *previousNav) / *previousNav * 100.0;
        }
        row.assetValue = LedgerRounding::money(point.endingShares * nav);
        row.dividendAdjustment = point.dividendAdjustment;
        rows.push_back(row);
        previousNav = nav;
    }
    return rows;
}

} // namespace lkx::ledger
