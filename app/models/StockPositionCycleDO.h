#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// The stored form of the core's stock position cycle, field for field.
struct StockPositionCycleDO {
    std::string id{};
    std::string walletId{};
    std::string secid{};
    std::optional<std::string> stockId{};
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
    std::optional<std::int64_t> deletedAt{};
    std::int64_t syncRevision = 0;
    bool syncDirty = false;
    std::optional<std::int64_t> lastSyncedAt{};

    static constexpr std::string_view kTypeName = "StockPositionCycleDO";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = StockPositionCycleDO;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("walletId", &R::walletId),
                                      required("secid", &R::secid),
                                      field("stockId", &R::stockId),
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
                                      field("deletedAt", &R::deletedAt),
                                      required("syncRevision", &R::syncRevision),
                                      required("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(StockPositionCycleDO)
};

} // namespace larkspur::models
