#pragma once

#include "core/common/Enum.h"

namespace lkx::holdings {

// Quality marks of a valued day, carried by entry name. Callers raise the approximations and
// STALE_PRICE_TOO_OLD; the day replay raises STALE_NAV_CARRIED, UNKNOWN_DAILY_PROFIT and
// DIVIDEND_ADJUSTMENT_CARRIED.
LKX_ENUM(SnapshotQualityFlag, APPROXIMATE_OPENING_DATE, APPROXIMATE_CASH_BALANCE, APPROXIMATE_MANUAL_CLOSE_DATE,
         STALE_NAV_CARRIED, UNKNOWN_DAILY_PROFIT, APPROXIMATE_STOCK_COMPOSITION, STALE_PRICE_TOO_OLD,
         DIVIDEND_ADJUSTMENT_CARRIED)

} // namespace lkx::holdings
