#pragma once

#include "core/common/Record.h"
#include "core/ledger/stock/StockLedgerEnums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::ledger::stock {

// One buy, sell or cash dividend of a stock position cycle. Facts of a cycle happen in the order
// of tradeDate, then eventSequence.
struct StockTransaction {
    std::string id{};
    // Idempotency key of the command that recorded the fact.
    std::string operationId{};
    std::string walletId{};
    std::string secid{};
    std::optional<std::string> stockId{};
    std::string positionCycleId{};
    StockTransactionType type{};
    // For a cash dividend, the ex-dividend day.
    std::int64_t tradeDate = 0;
    // Position among the facts of the trade day, counted from 1.
    std::int64_t eventSequence = 0;
    std::optional<double> quantity{};
    std::optional<double> price{};
    StockPriceBasis priceBasis = StockPriceBasis::RAW_EXECUTION;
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

    bool isDeleted() const { return deletedAt.has_value(); }

    static constexpr std::string_view kTypeName = "StockTransaction";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = StockTransaction;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("operationId", &R::operationId),
                                      required("walletId", &R::walletId),
                                      required("secid", &R::secid),
                                      field("stockId", &R::stockId),
                                      required("positionCycleId", &R::positionCycleId),
                                      required("type", &R::type),
                                      required("tradeDate", &R::tradeDate),
                                      required("eventSequence", &R::eventSequence),
                                      field("quantity", &R::quantity),
                                      field("price", &R::price),
                                      field("priceBasis", &R::priceBasis),
                                      field("cashAmount", &R::cashAmount),
                                      field("perShare", &R::perShare),
                                      field("recordDate", &R::recordDate),
                                      field("paymentDate", &R::paymentDate),
                                      field("memo", &R::memo),
                                      field("createdAt", &R::createdAt),
                                      field("updatedAt", &R::updatedAt),
                                      field("deletedAt", &R::deletedAt),
                                      field("syncRevision", &R::syncRevision),
                                      field("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(StockTransaction)
};

} // namespace lkx::ledger::stock
