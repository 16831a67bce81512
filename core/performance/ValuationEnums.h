#pragma once

#include "core/common/Enum.h"

namespace lkx::performance {

// What an intraday estimate of a fund rests on: the fund data service's own estimate, or the live
// level of an instrument the fund is taken to follow.
LKX_ENUM(ReferenceBasis, EASTMONEY_STATIC_ESTIMATE, LINKED_ETF, LINKED_INDEX, LINKED_COMMODITY, FOREIGN_INDEX)

// How a holding's market data was obtained in the refresh that built a valuation.
LKX_ENUM(ValuationFetchState, FRESH, STALE_CACHE, FAILED_NO_CACHE)

} // namespace lkx::performance
