#pragma once

#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::ledger {

// Every order in which the engine walks a cycle's transactions, one per purpose, so that two
// walks that must agree (the daily figures and the stored profit) cannot drift apart.
//
// - Comparator (the share timeline): by effective day, then sales before purchases before
//   dividends on the same day, then confirmation day, creation time and id.
// - costOrderBefore (replay, sell enrichment, correction): by confirmation day (undated first),
//   creation time and id. Shares, cost and every sale's realised profit follow this order.
// - dailyOrderBefore (daily projection, realised timeline): by NAV day (undated last), and
//   within one day in cost order, so a day's realised profit is the one the replay books.
// - fifoSellOrderBefore (FIFO batch build): by confirmation day (undated last), creation time
//   and id.
// Ids compare as plain byte strings.
struct LedgerEventOrder {
    static constexpr std::int32_t PRIORITY_SELL = 0;
    static constexpr std::int32_t PRIORITY_BUY = 1;
    static constexpr std::int32_t PRIORITY_REINVEST = 2;
    static constexpr std::int32_t PRIORITY_CASH_DIVIDEND = 3;

    // navDate, or exDividendDate for a cash dividend; absent when that field is.
    static std::optional<std::int64_t> effectiveDate(const FundTransaction& tx);
    static std::int32_t eventPriority(const FundTransaction& tx);

    struct Comparator {
        bool operator()(const FundTransaction& a, const FundTransaction& b) const;
    };
    static Comparator comparator() { return Comparator{}; }

    // A stable sort into the canonical order; nothing is filtered.
    static std::vector<FundTransaction> sorted(const std::vector<FundTransaction>& transactions);

    static bool costOrderBefore(const FundTransaction& a, const FundTransaction& b);
    static bool dailyOrderBefore(const FundTransaction& a, const FundTransaction& b);
    static bool fifoSellOrderBefore(const FundTransaction& a, const FundTransaction& b);
};

} // namespace lkx::ledger
