#pragma once

#include "core/ledger/LedgerError.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace lkx::ledger {

// Dividends may be recorded only when they went ex within the last two years.
struct FundDividendEntryPolicy {
    static constexpr std::int64_t ENTRY_WINDOW_DAYS = 730;
    static constexpr std::string_view OUT_OF_WINDOW_MESSAGE = "仅支持录入最近 2 年内的分红（按除息日）";

    // The error when the ex-dividend date is before the window; the caller decides to throw it.
    // The window has no end: a future ex-dividend date passes.
    static std::optional<LedgerError> check(std::int64_t todayEpochDay, std::int64_t exDividendDate);

    // The earliest ex-dividend date that check accepts.
    static constexpr std::int64_t windowStart(std::int64_t todayEpochDay) { return todayEpochDay - ENTRY_WINDOW_DAYS; }
};

} // namespace lkx::ledger
