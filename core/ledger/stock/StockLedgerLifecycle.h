#pragma once

#include "core/ledger/AssetLedgerLifecycle.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/stock/StockFactError.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lkx::ledger::stock {

// The life-cycle rules of the stock ledger: the generic asset-ledger lifecycle applied with the
// holding key (wallet id, secid), plus the stock ledger's own start days, calibration,
// attribution and share count. Pure over the records handed in.
struct StockLedgerLifecycle {
    using Key = AssetLedgerLifecycle::Key;
    // A refused attachment: a dividend out of its closed cycle's range, or a trade on a closed cycle.
    using AttributionError = std::variant<StockFactError, LedgerError>;

    static Key key(std::string_view walletId, std::string_view secid);
    static Key keyOf(const StockPositionCycle& cycle);

    static std::vector<StockPositionCycle> findOpenCycles(std::span<const StockPositionCycle> cycles,
                                                          std::string_view walletId, std::string_view secid);
    // The first open cycle in input order; a second one is not reported.
    static std::optional<StockPositionCycle> findOpenCycle(std::span<const StockPositionCycle> cycles,
                                                           std::string_view walletId, std::string_view secid);
    static std::vector<StockTransaction> factsOf(std::span<const StockTransaction> facts, std::string_view cycleId);

    // The earliest day the cycle may carry facts, by its opening type; nothing when unknown.
    static std::optional<std::int64_t> cycleStartEpochDay(const StockPositionCycle& cycle,
                                                          std::span<const StockTransaction> cycleFacts);

    // (closed old cycle, calibrated successor). Validates nothing: choosing the open cycle and
    // checking the new baseline are the caller's duties.
    static std::pair<StockPositionCycle, StockPositionCycle>
    calibrate(const StockPositionCycle& old, std::string newCycleId, double newShares,
              std::optional<double> newCostPrice, std::optional<std::int64_t> newOpeningDate,
              std::optional<std::int64_t> anchor, std::int64_t openedAt, std::int64_t closedAt);

    // Nothing when the fact may be attached to the cycle.
    static std::optional<AttributionError> factAttributionError(const StockTransaction& fact,
                                                                const StockPositionCycle& targetCycle,
                                                                std::optional<std::int64_t> closeDateEpochDay);

    // Shares still held by a holding's cycles; cycles closed by calibration and deleted cycles do
    // not count. Unrounded.
    static double terminalShares(std::span<const StockPositionCycle> cycles,
                                 const std::map<std::string, std::vector<StockTransaction>>& factsByCycle);

    // True when no cycle of any state has the holding's key.
    static bool migrationNeeded(std::span<const StockPositionCycle> cycles, std::string_view walletId,
                                std::string_view secid);
};

} // namespace lkx::ledger::stock
