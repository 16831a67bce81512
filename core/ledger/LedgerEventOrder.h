#pragma once

#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::ledger {

// The one order in which a cycle's transactions happen: by effective day, then sales before
// purchases before dividends on the same day, then confirmation day, creation time and id,
// so that every walk over a cycle sees the same sequence.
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
};

} // namespace lkx::ledger
