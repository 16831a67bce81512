#pragma once

#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::performance {

// The first day of a daily-profit report's window: counted back from today in calendar months,
// or from the earliest day a holding's ledger records anything. Stateless.
class FundDailyProfitWindows {
  public:
    static const FundDailyProfitWindows& shared();

    std::int64_t threeMonthWindowFrom(std::int64_t todayEpochDay) const;
    std::int64_t oneYearWindowFrom(std::int64_t todayEpochDay) const;

    // The holding's first recorded day, but no more than the maximum start back; the recent start
    // when the holding records no day at all.
    std::int64_t recentOneYearWindowFrom(std::int64_t recentWindowFrom, std::int64_t maximumWindowFrom,
                                         std::optional<std::int64_t> earliestRelevantDay) const;

    // The smallest day any of the records names; the records are taken as given (the caller
    // passes the holding's own).
    std::optional<std::int64_t>
    earliestRelevantDay(const std::vector<ledger::FundPositionCycle>& fundCycles,
                        const std::vector<ledger::FundTransaction>& fundTransactions,
                        const std::vector<ledger::stock::StockPositionCycle>& stockCycles,
                        const std::vector<ledger::stock::StockTransaction>& stockTransactions) const;

    // The same day of the month `months` months earlier, clamped to the end of a shorter month.
    static std::int64_t minusMonths(std::int64_t epochDay, std::int32_t months);
};

} // namespace lkx::performance
