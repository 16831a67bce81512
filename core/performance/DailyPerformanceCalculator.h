#pragma once

#include "core/performance/DailyPerformance.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::performance {

// What a fund or stock holding earned on its latest data day, whether that day is today, and the
// figures of a portfolio folded from such answers. Stateless; nothing is rounded except by
// displayPartAmounts. Unusable data (missing, non-finite or non-positive prices, change rates of
// -100 % or below, days of 0 or less) leaves the affected figures absent instead of failing.
class DailyPerformanceCalculator {
  public:
    static const DailyPerformanceCalculator& shared();

    // An estimate without a day counts as today's on a trading day.
    bool isEstimateToday(bool isEstimated, std::optional<std::int64_t> estimateEpochDay, std::int64_t todayEpochDay,
                         bool isTradingDay) const;

    DailyPerformance calculateFund(const FundDailyPerformanceInput& input, std::int64_t todayEpochDay,
                                   bool isTradingDay) const;
    DailyPerformance calculateStock(const StockDailyPerformanceInput& input, std::int64_t todayEpochDay) const;

    // totalCount is the caller's count of holdings (raised to 0), not the list's length.
    PortfolioDailyPerformance aggregate(const std::vector<DailyPerformance>& items, std::int32_t totalCount) const;

    // Latest profits grouped by data day, newest first; items without a day are left out.
    RecentProfitSummary aggregateRecentProfit(const std::vector<DailyPerformance>& items) const;

    // The parts in whole cents, the last one absorbing every rounding difference, so that the
    // shown parts add up to the shown combined amount. Unchanged when combined or any part is
    // absent. Fails (std::invalid_argument) when a part or the combined amount is NaN.
    std::vector<std::optional<double>> displayPartAmounts(const std::vector<std::optional<double>>& parts,
                                                          std::optional<double> combined) const;
};

} // namespace lkx::performance
