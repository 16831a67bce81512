#pragma once

#include "core/common/Enum.h"

#include <cstdint>
#include <string_view>

namespace lkx::ledger {

// How a position cycle's opening baseline came about.
LKX_ENUM(LedgerOpeningType, NONE, EXISTING_HOLDING, MIGRATED, CALIBRATED)

// Why a cycle ended.
LKX_ENUM(LedgerCloseReason, CLEARED, CALIBRATED, MANUAL)

// Whether a cycle's recorded transactions are its whole history.
LKX_ENUM(LedgerHistoryCompleteness, COMPLETE, PARTIAL)

LKX_ENUM(LedgerTransactionType, BUY, SELL, DIVIDEND_REINVEST, CASH_DIVIDEND)

LKX_ENUM(LedgerDraftStatus, PENDING_NAV, READY_TO_CONFIRM, CANCELLED)

// State of the replay of an account's daily history from a draft's NAV day.
LKX_ENUM(LedgerReplayStatus, NONE, PENDING, FAILED, COMPLETED)

LKX_ENUM(NavSource, OFFICIAL_NAV, USER_CONFIRMED, USER_OVERRIDE, NONE)

LKX_ENUM(SharesSource, USER_CONFIRMED, NONE)

LKX_ENUM(FeeSource, USER_CONFIRMED, SYSTEM_ACCEPTED, NONE)

LKX_ENUM(NetProceedsSource, USER_CONFIRMED, SYSTEM_CALCULATED, NONE)

// The kind of share batch a sell draws on.
LKX_ENUM(FifoSourceType, OPENING, BUY, REINVEST)

// Where a fund holding is bought, sold and priced.
LKX_ENUM(HoldingPricingVenue, UNKNOWN, OTC, EXCHANGE)

struct LedgerVersion {
    // Shape of the ledger's records.
    static constexpr std::int32_t ledgerSchemaVersion = 9;
    // Rules by which ledger figures and snapshots are computed.
    static constexpr std::int32_t calculatorVersion = 6;
    static constexpr std::string_view versionTag = "ledger-v9-calc-v6";
};

} // namespace lkx::ledger
