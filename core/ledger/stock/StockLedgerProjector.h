#pragma once

#include "core/holdings/DailyCycleProjection.h"
#include "core/ledger/stock/ExecutionPriceNormalizer.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::ledger::stock {

// Replays one stock cycle's facts over the security's daily closes into one projection per priced
// day: shares, cost at running average, value, the day's profit and the realised profit of sells.
// Trades are priced on the basis of the closes. Fails with std::invalid_argument on bad input.
struct StockLedgerProjector {
    // priceByDay: the close of each priced day on the adjusted basis. leadingAnchorClose: the close
    // of the last trading day before the window (0 or below counts as unknown).
    // freshBaselineAtStart: the window begins on the cycle's own, non-approximate start day, so a
    // baseline cycle's first day earns against its opening cost price.
    static std::vector<holdings::DailyCycleProjection>
    project(const StockPositionCycle& cycle, std::span<const StockTransaction> facts,
            const std::map<std::int64_t, double>& priceByDay, const ExecutionPriceNormalizer& normalizeExecutionPrice,
            std::optional<double> leadingAnchorClose, bool freshBaselineAtStart, std::string_view cycleKey);

    // project over several cycles, ordered by id; the lists are concatenated in that order.
    static std::vector<holdings::DailyCycleProjection>
    projectStocks(std::span<const StockPositionCycle> cycles,
                  const std::map<std::string, std::vector<StockTransaction>>& factsByCycle,
                  const std::map<std::int64_t, double>& priceByDay,
                  const ExecutionPriceNormalizer& normalizeExecutionPrice, std::optional<double> leadingAnchorClose,
                  bool freshBaselineAtStart, const std::function<std::string(const StockPositionCycle&)>& cycleKeyOf);
};

} // namespace lkx::ledger::stock
