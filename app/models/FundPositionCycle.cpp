#include "app/models/FundPositionCycle.h"

#include "core/ledger/CycleApproximationAnchor.h"

namespace larkspur::models {

using lkx::ledger::CycleApproximationAnchor;

FundPricingVenue FundPositionCycle::pricingVenue() const
{
    return lkx::common::enumFromName<FundPricingVenue>(pricingVenueRaw).value_or(FundPricingVenue::UNKNOWN);
}

void FundPositionCycle::setPricingVenue(FundPricingVenue venue)
{
    pricingVenueRaw = std::string(lkx::common::enumName(venue));
}

bool FundPositionCycle::needsApproximationAnchor() const
{
    return !deletedAt && !openingDate && !approximationStartEpochDay &&
           (openingTypeRaw == "EXISTING_HOLDING" || openingTypeRaw == "MIGRATED");
}

void FundPositionCycle::ensureApproximationAnchor(std::int64_t fallbackEpochDay)
{
    if (!needsApproximationAnchor())
        return;
    approximationStartEpochDay = approximationAnchorEpochDay(openedAt).value_or(
        fallbackEpochDay - CycleApproximationAnchor::APPROXIMATION_LOOKBACK_DAYS);
}

std::optional<std::int64_t> FundPositionCycle::approximationAnchorEpochDay(std::int64_t openedAtMs)
{
    // The core's rule, so the store and the planner give an opened cycle the same anchor.
    return CycleApproximationAnchor::anchorEpochDayFromOpenedAt(openedAtMs);
}

} // namespace larkspur::models
