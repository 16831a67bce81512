#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// The stored form of the core's stock fact, field for field.
struct StockTransactionDO {
    std::string id{};
    std::string operationId{};
    std::string walletId{};
    std::string secid{};
    std::optional<std::string> stockId{};
    std::string positionCycleId{};
    std::string typeRaw{};
    std::int64_t tradeDate = 0;
    std::int64_t eventSequence = 0;
    std::optional<double> quantity{};
    std::optional<double> price{};
    std::string priceBasisRaw{};
    std::optional<double> cashAmount{};
    std::optional<double> perShare{};
    std::optional<std::int64_t> recordDate{};
    std::optional<std::int64_t> paymentDate{};
    std::optional<std::string> memo{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::int64_t> deletedAt{};
    std::int64_t syncRevision = 0;
    bool syncDirty = false;
    std::optional<std::int64_t> lastSyncedAt{};

    static constexpr std::string_view kTypeName = "StockTransactionDO";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = StockTransactionDO;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("operationId", &R::operationId),
                                      required("walletId", &R::walletId),
                                      required("secid", &R::secid),
                                      field("stockId", &R::stockId),
                                      required("positionCycleId", &R::positionCycleId),
                                      required("typeRaw", &R::typeRaw),
                                      required("tradeDate", &R::tradeDate),
                                      required("eventSequence", &R::eventSequence),
                                      field("quantity", &R::quantity),
                                      field("price", &R::price),
                                      required("priceBasisRaw", &R::priceBasisRaw),
                                      field("cashAmount", &R::cashAmount),
                                      field("perShare", &R::perShare),
                                      field("recordDate", &R::recordDate),
                                      field("paymentDate", &R::paymentDate),
                                      field("memo", &R::memo),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt),
                                      field("deletedAt", &R::deletedAt),
                                      required("syncRevision", &R::syncRevision),
                                      required("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(StockTransactionDO)
};

} // namespace larkspur::models
