#include "core/ledger/CycleApproximationAnchor.h"

#include "core/common/Days.h"

#include <algorithm>

namespace lkx::ledger {

std::optional<std::int64_t> CycleApproximationAnchor::anchorEpochDayFromOpenedAt(std::int64_t openedAtMs)
{
    if (openedAtMs < 1)
        return std::nullopt;
    return common::chinaEpochDay(openedAtMs) - APPROXIMATION_LOOKBACK_DAYS;
}

bool CycleApproximationAnchor::needsAnchor(const FundPositionCycle& cycle)
{
    return !cycle.deletedAt && !cycle.openingDate && !cycle.approximationStartEpochDay &&
           std::ranges::find(approximationOpeningTypes, cycle.openingType) != approximationOpeningTypes.end();
}

FundPositionCycle CycleApproximationAnchor::withAnchor(const FundPositionCycle& cycle,
                                                       std::optional<std::int64_t> fallbackEpochDay)
{
    if (!needsAnchor(cycle))
        return cycle;
    std::optional<std::int64_t> anchor = anchorEpochDayFromOpenedAt(cycle.openedAt);
    if (!anchor)
        anchor = fallbackEpochDay;
    if (!anchor)
        return cycle;
    FundPositionCycle anchored = cycle;
    anchored.approximationStartEpochDay = anchor;
    return anchored;
}

std::vector<FundPositionCycle> CycleApproximationAnchor::backfill(const std::vector<FundPositionCycle>& cycles,
                                                                  std::optional<std::int64_t> fallbackEpochDay)
{
    std::vector<FundPositionCycle> out;
    out.reserve(cycles.size());
    for (const auto& cycle : cycles)
        out.push_back(withAnchor(cycle, fallbackEpochDay));
    return out;
}

} // namespace lkx::ledger
