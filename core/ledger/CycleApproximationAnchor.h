#pragma once

#include "core/ledger/FundPositionCycle.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::ledger {

// An approximate first day for a holding entered as existing or migrated without an opening
// date: a year before the China market day on which the cycle was opened. The interval resolver
// starts such a cycle there until its opening date is completed.
struct CycleApproximationAnchor {
    static constexpr std::int64_t MILLIS_PER_DAY = 86'400'000;
    static constexpr std::int64_t APPROXIMATION_LOOKBACK_DAYS = 365;
    static constexpr std::array<LedgerOpeningType, 2> approximationOpeningTypes{LedgerOpeningType::EXISTING_HOLDING,
                                                                                LedgerOpeningType::MIGRATED};

    // Absent for an instant of 0 or before.
    static std::optional<std::int64_t> anchorEpochDayFromOpenedAt(std::int64_t openedAtMs);

    // A live, undated existing or migrated cycle that has no anchor yet.
    static bool needsAnchor(const FundPositionCycle& cycle);

    // The cycle with its anchor filled in, or unchanged. Without a usable openedAt the fallback
    // day itself is the anchor (no lookback). Sync fields are left to the caller.
    static FundPositionCycle withAnchor(const FundPositionCycle& cycle, std::optional<std::int64_t> fallbackEpochDay);

    static std::vector<FundPositionCycle> backfill(const std::vector<FundPositionCycle>& cycles,
                                                   std::optional<std::int64_t> fallbackEpochDay);
};

} // namespace lkx::ledger
