#pragma once

#include "core/common/Enum.h"
#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// The pricing venue of a stored fund cycle; the entry names are the stored raw values.
LKX_ENUM(FundPricingVenue, UNKNOWN, OTC, EXCHANGE)

// The stored form of the core's fund position cycle, field for field: ids as lower-case UUID
// text, enumerations as their entry names in the ...Raw fields.
struct FundPositionCycle {
    std::string id{};
    std::string walletId{};
    std::string fundCode{};
    std::optional<std::string> fundId{};
    std::string openingTypeRaw{};
    double openingShares = 0.0;
    std::optional<double> openingCostPrice{};
    std::optional<double> openingCostAmount{};
    std::optional<std::int64_t> openingDate{};
    std::optional<std::int64_t> approximationStartEpochDay{};
    std::int64_t openedAt = 0;
    std::optional<std::int64_t> closedAt{};
    std::optional<std::string> closeReasonRaw{};
    std::string historyCompletenessRaw{};
    std::string pricingVenueRaw = "UNKNOWN";
    std::optional<std::int64_t> deletedAt{};
    std::int64_t syncRevision = 0;
    bool syncDirty = false;
    std::optional<std::int64_t> lastSyncedAt{};

    // Text that names no venue (any other case included) reads as UNKNOWN.
    FundPricingVenue pricingVenue() const;
    void setPricingVenue(FundPricingVenue venue);

    // A live, undated "EXISTING_HOLDING" or "MIGRATED" cycle without an anchor.
    bool needsApproximationAnchor() const;
    // Fills a missing anchor: a year before the China market day of openedAt, or before the
    // fallback day when openedAt is 0 or less. Never replaces an anchor.
    void ensureApproximationAnchor(std::int64_t fallbackEpochDay);
    static std::optional<std::int64_t> approximationAnchorEpochDay(std::int64_t openedAtMs);

    static constexpr std::string_view kTypeName = "FundPositionCycle";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = FundPositionCycle;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode),
                                      field("fundId", &R::fundId),
                                      required("openingTypeRaw", &R::openingTypeRaw),
                                      required("openingShares", &R::openingShares),
                                      field("openingCostPrice", &R::openingCostPrice),
                                      field("openingCostAmount", &R::openingCostAmount),
                                      field("openingDate", &R::openingDate),
                                      field("approximationStartEpochDay", &R::approximationStartEpochDay),
                                      required("openedAt", &R::openedAt),
                                      field("closedAt", &R::closedAt),
                                      field("closeReasonRaw", &R::closeReasonRaw),
                                      required("historyCompletenessRaw", &R::historyCompletenessRaw),
                                      field("pricingVenueRaw", &R::pricingVenueRaw),
                                      field("deletedAt", &R::deletedAt),
                                      required("syncRevision", &R::syncRevision),
                                      required("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(FundPositionCycle)
};

} // namespace larkspur::models
