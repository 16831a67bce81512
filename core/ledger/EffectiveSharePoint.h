#pragma once

#include "core/common/Record.h"

#include <cstdint>

namespace lkx::ledger {

// One NAV day of a cycle's share timeline.
struct EffectiveSharePoint {
    std::int64_t epochDay = 0;
    // Held at the start of the day: they earn the day's NAV move.
    double effectiveShares = 0.0;
    // Held at the end of the day, after the events priced at the day's NAV.
    double endingShares = 0.0;
    // Dividends of the cycle going ex on this day.
    double dividendAdjustment = 0.0;

    static constexpr std::string_view kTypeName = "EffectiveSharePoint";
    static constexpr auto fields()
    {
        using common::required;
        using R = EffectiveSharePoint;
        return lkx::common::FieldList{
            required("epochDay", &R::epochDay), required("effectiveShares", &R::effectiveShares),
            required("endingShares", &R::endingShares), required("dividendAdjustment", &R::dividendAdjustment)};
    }
    LKX_RECORD(EffectiveSharePoint)
};

} // namespace lkx::ledger
