#pragma once

#include "core/ledger/EffectiveSharePoint.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::ledger {

// A cycle's share count laid out over NAV days. A transaction counts in the ending shares of its
// NAV day and in the effective shares from the next NAV day on; a dividend counts on the NAV day
// equal to its ex-dividend date. Deleted (superseded) transactions take no part.
struct EffectiveShareTimeline {
    // One point per positive NAV day (once each, ascending), from the opening date on when the
    // cycle has one. Never fails: an oversized sell simply makes the counts negative.
    static std::vector<EffectiveSharePoint> build(const FundPositionCycle& cycle,
                                                  const std::vector<FundTransaction>& transactions,
                                                  const std::vector<std::int64_t>& navDates);

    // The NAV days strictly after a pending draft's NAV day, ascending; empty without a draft day.
    static std::vector<std::int64_t> frozenEpochDays(std::optional<std::int64_t> draftNavDate,
                                                     const std::vector<std::int64_t>& navDates);
};

} // namespace lkx::ledger
