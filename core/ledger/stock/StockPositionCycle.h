#pragma once

#include "core/common/Record.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::ledger::stock {

// One holding period of one stock or exchange-listed fund in one account, from its opening
// baseline to its close. Construction checks nothing; StockFactValidator says what is wrong.
struct StockPositionCycle {
    std::string id{};
    std::string walletId{};
    // Market number, a point and the code ("1.600000").
    std::string secid{};
    std::optional<std::string> stockId{};
    LedgerOpeningType openingType = LedgerOpeningType::NONE;
    double openingShares = 0.0;
    std::optional<double> openingCostPrice{};
    // Fixed once at creation: money(openingShares x openingCostPrice).
    std::optional<double> openingCostAmount{};
    std::optional<std::int64_t> openingDate{};
    // Day assumed as the start of the holding when its opening date is unknown.
    std::optional<std::int64_t> approximationStartEpochDay{};
    std::int64_t openedAt = 0;
    std::optional<std::int64_t> closedAt{};
    std::optional<LedgerCloseReason> closeReason{};
    LedgerHistoryCompleteness historyCompleteness = LedgerHistoryCompleteness::COMPLETE;
    std::optional<std::int64_t> deletedAt{};
    std::int64_t syncRevision = 0;
    bool syncDirty = false;
    std::optional<std::int64_t> lastSyncedAt{};

    bool isActive() const { return !closedAt.has_value(); }
    bool isDeleted() const { return deletedAt.has_value(); }
    std::optional<std::int64_t> baselineStartEpochDay() const
    {
        return openingDate ? openingDate : approximationStartEpochDay;
    }

    static constexpr std::string_view kTypeName = "StockPositionCycle";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = StockPositionCycle;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("walletId", &R::walletId),
                                      required("secid", &R::secid),
                                      field("stockId", &R::stockId),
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
                                      field("deletedAt", &R::deletedAt),
                                      field("syncRevision", &R::syncRevision),
                                      field("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(StockPositionCycle)
};

} // namespace lkx::ledger::stock
