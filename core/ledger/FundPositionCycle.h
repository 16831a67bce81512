#pragma once

#include "core/common/Record.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::ledger {

// One holding period of one fund in one account, from opening to close.
struct FundPositionCycle {
    std::string id{};
    std::string walletId{};
    std::string fundCode{};
    std::optional<std::string> fundId{};
    LedgerOpeningType openingType = LedgerOpeningType::NONE;
    double openingShares = 0.0;
    std::optional<double> openingCostPrice{};
    std::optional<double> openingCostAmount{};
    std::optional<std::int64_t> openingDate{};
    std::optional<std::int64_t> approximationStartEpochDay{};
    std::int64_t openedAt = 0;
    std::optional<std::int64_t> closedAt{};
    std::optional<LedgerCloseReason> closeReason{};
    LedgerHistoryCompleteness historyCompleteness = LedgerHistoryCompleteness::COMPLETE;
    HoldingPricingVenue pricingVenue = HoldingPricingVenue::UNKNOWN;
    std::optional<std::int64_t> deletedAt{};
    std::int64_t syncRevision = 0;
    bool syncDirty = false;
    std::optional<std::int64_t> lastSyncedAt{};

    // Looks at closedAt only: a deleted cycle that was never closed is still active.
    bool isActive() const { return !closedAt.has_value(); }
    bool isDeleted() const { return deletedAt.has_value(); }
    // What the planners count as the fund's open cycle.
    bool isOpen() const { return !closedAt.has_value() && !deletedAt.has_value(); }

    static constexpr std::string_view kTypeName = "FundPositionCycle";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = FundPositionCycle;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode),
                                      field("fundId", &R::fundId),
                                      field("openingType", &R::openingType),
                                      field("openingShares", &R::openingShares),
                                      field("openingCostPrice", &R::openingCostPrice),
                                      field("openingCostAmount", &R::openingCostAmount),
                                      field("openingDate", &R::openingDate),
                                      field("approximationStartEpochDay", &R::approximationStartEpochDay),
                                      field("openedAt", &R::openedAt),
                                      field("closedAt", &R::closedAt),
                                      field("closeReason", &R::closeReason),
                                      field("historyCompleteness", &R::historyCompleteness),
                                      field("pricingVenue", &R::pricingVenue),
                                      field("deletedAt", &R::deletedAt),
                                      field("syncRevision", &R::syncRevision),
                                      field("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(FundPositionCycle)
};

} // namespace lkx::ledger
