#pragma once

#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::ledger {

// The shares of a cycle entitled to a dividend: what the cycle held by the record day, counting
// exactly the transactions confirmed on or before it.
struct DividendEligibleShares {
    // Absent when those transactions do not replay (an oversold sale among them).
    static std::optional<double> qualifiedShares(const FundPositionCycle& cycle,
                                                 const std::vector<FundTransaction>& transactions,
                                                 std::int64_t recordDate);
};

} // namespace lkx::ledger
