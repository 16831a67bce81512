#pragma once

#include "core/ledger/LedgerError.h"
#include "core/ledger/stock/StockFactError.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"
#include "core/ledger/stock/TradingCalendar.h"

#include <cstdint>
#include <optional>
#include <set>

namespace lkx::ledger::stock {

// Whether a stock cycle and a stock fact may be written. Each check returns its first failure as
// a value (nothing when valid) and leaves the decision to the caller.
struct StockFactValidator {
    // money(shares x costPrice); nothing without a cost price.
    static std::optional<double> openingCostAmount(double shares, std::optional<double> costPrice);

    // Ids, opening shares, cost price and cost amount of the baseline (LEDGER_INVALID_INPUT).
    static std::optional<LedgerError> validateCycleBaseline(const StockPositionCycle& cycle);

    // The fields a fact must and must not carry for its type (LEDGER_INVALID_INPUT).
    static std::optional<LedgerError> validateStructure(const StockTransaction& fact);

    // The fact's place in time and in its cycle; run after validateStructure. A SELL without
    // sellableShares is a caller bug and throws std::invalid_argument. The calendar is asked at
    // most once, and only for a trade day that is not in the future.
    static std::optional<StockFactError>
    validateRange(const StockTransaction& fact, std::int64_t cycleStartEpochDay, std::int64_t todayEpochDay,
                  const TradingCalendar& tradingCalendar, std::optional<double> sellableShares,
                  std::optional<std::int64_t> closeDateEpochDay, const std::set<std::int64_t>& takenSequences);
};

} // namespace lkx::ledger::stock
