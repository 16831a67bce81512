#pragma once

#include "app/models/StockTransactionDO.h"
#include "core/common/Record.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larkspur::services {

// What the forms need of a holding's current holding period. Days are epoch days.
struct StockActiveHoldingPeriod {
    std::string cycleId{};
    // The cycle's opening date; for a cycle opened by its first buy, that buy's day.
    std::optional<std::int64_t> openingDate{};
    bool canEditOpeningDate = false;
    bool canCompleteOpeningDate = false;
    // The earlier of today and the cycle's earliest live fact.
    std::optional<std::int64_t> openingDateUpperBound{};
    std::optional<double> openingCostPrice{};
    double availableShares = 0.0;
    bool isNoneOpening = false;

    static constexpr std::string_view kTypeName = "StockActiveHoldingPeriod";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = StockActiveHoldingPeriod;
        return lkx::common::FieldList{field("cycleId", &R::cycleId),
                                      field("openingDate", &R::openingDate),
                                      field("canEditOpeningDate", &R::canEditOpeningDate),
                                      field("canCompleteOpeningDate", &R::canCompleteOpeningDate),
                                      field("openingDateUpperBound", &R::openingDateUpperBound),
                                      field("openingCostPrice", &R::openingCostPrice),
                                      field("availableShares", &R::availableShares),
                                      field("isNoneOpening", &R::isNoneOpening)};
    }
    LKX_RECORD(StockActiveHoldingPeriod)
};

// One live fact of a holding's history with its cycle. Its id is the fact's id.
struct StockTransactionEntry {
    models::StockTransactionDO transaction{};
    std::string cycleId{};
    bool isClosedCycle = false;
    // A sell on the day that emptied a cycle closed as cleared.
    bool isFullExit = false;
    std::optional<lkx::ledger::LedgerCloseReason> closeReason{};

    const std::string& id() const { return transaction.id; }

    static constexpr std::string_view kTypeName = "StockTransactionEntry";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = StockTransactionEntry;
        return lkx::common::FieldList{field("transaction", &R::transaction), field("cycleId", &R::cycleId),
                                      field("isClosedCycle", &R::isClosedCycle), field("isFullExit", &R::isFullExit),
                                      field("closeReason", &R::closeReason)};
    }
    LKX_RECORD(StockTransactionEntry)
};

// One closed cycle of a holding as the history lists it. Its id is the cycle's id.
struct StockClosedCycleSummary {
    std::string cycleId{};
    std::string walletId{};
    std::string secid{};
    lkx::ledger::LedgerCloseReason closeReason = lkx::ledger::LedgerCloseReason::CLEARED;
    std::int64_t closedAt = 0;
    std::optional<std::int64_t> openingDate{};
    std::optional<std::int64_t> approximationStartEpochDay{};
    std::optional<std::int64_t> clearingDate{};
    double openingShares = 0.0;
    std::optional<double> openingCostPrice{};
    std::int64_t transactionCount = 0;
    std::vector<std::string> transactionIds{};
    // Both the first and the last day count.
    std::optional<std::int64_t> holdingDays{};
    // Opened from a baseline whose cost is missing.
    bool costUnknown = false;

    const std::string& id() const { return cycleId; }

    static constexpr std::string_view kTypeName = "StockClosedCycleSummary";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = StockClosedCycleSummary;
        return lkx::common::FieldList{field("cycleId", &R::cycleId),
                                      field("walletId", &R::walletId),
                                      field("secid", &R::secid),
                                      field("closeReason", &R::closeReason),
                                      field("closedAt", &R::closedAt),
                                      field("openingDate", &R::openingDate),
                                      field("approximationStartEpochDay", &R::approximationStartEpochDay),
                                      field("clearingDate", &R::clearingDate),
                                      field("openingShares", &R::openingShares),
                                      field("openingCostPrice", &R::openingCostPrice),
                                      field("transactionCount", &R::transactionCount),
                                      field("transactionIds", &R::transactionIds),
                                      field("holdingDays", &R::holdingDays),
                                      field("costUnknown", &R::costUnknown)};
    }
    LKX_RECORD(StockClosedCycleSummary)
};

// What the stock page shows of one holding's ledger.
struct StockTransactionHistory {
    std::optional<std::string> activeCycleId{};
    std::optional<std::int64_t> activeOpeningDate{};
    // Newest first.
    std::vector<StockTransactionEntry> entries{};
    // Most recently cleared first.
    std::vector<StockClosedCycleSummary> closedCycles{};
    double cumulativeDividend = 0.0;
    std::int64_t dividendCount = 0;

    static constexpr std::string_view kTypeName = "StockTransactionHistory";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = StockTransactionHistory;
        return lkx::common::FieldList{field("activeCycleId", &R::activeCycleId),
                                      field("activeOpeningDate", &R::activeOpeningDate),
                                      field("entries", &R::entries),
                                      field("closedCycles", &R::closedCycles),
                                      field("cumulativeDividend", &R::cumulativeDividend),
                                      field("dividendCount", &R::dividendCount)};
    }
    LKX_RECORD(StockTransactionHistory)
};

} // namespace larkspur::services
