#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::holdings {

// One fund or stock cycle on one day, as the daily projectors produce it. In memory only.
struct DailyCycleProjection {
    std::string cycleKey{};
    std::int64_t epochDay = 0;
    // Shares that earn the day's NAV move.
    double effectiveShares = 0.0;
    double endingShares = 0.0;
    std::optional<double> endingCostAmount{};
    bool costUnknown = false;
    double assetValue = 0.0;
    // Absent when no previous NAV is known.
    std::optional<double> todayProfit{};
    // Dividends going ex by this day, added back to the day's NAV profit.
    double dividendAdjustment = 0.0;
    // The adjustment holds a dividend whose ex day was an earlier day without projection.
    bool dividendAdjustmentCarried = false;
    // Absent when the day's sells' profit cannot be worked out.
    std::optional<double> realizedProfitDelta{};
    double cashDividendDelta = 0.0;

    static constexpr std::string_view kTypeName = "DailyCycleProjection";
    static constexpr auto fields()
    {
        using common::field;
        using R = DailyCycleProjection;
        return lkx::common::FieldList{field("cycleKey", &R::cycleKey),
                                      field("epochDay", &R::epochDay),
                                      field("effectiveShares", &R::effectiveShares),
                                      field("endingShares", &R::endingShares),
                                      field("endingCostAmount", &R::endingCostAmount),
                                      field("costUnknown", &R::costUnknown),
                                      field("assetValue", &R::assetValue),
                                      field("todayProfit", &R::todayProfit),
                                      field("dividendAdjustment", &R::dividendAdjustment),
                                      field("dividendAdjustmentCarried", &R::dividendAdjustmentCarried),
                                      field("realizedProfitDelta", &R::realizedProfitDelta),
                                      field("cashDividendDelta", &R::cashDividendDelta)};
    }
    LKX_RECORD(DailyCycleProjection)
};

} // namespace lkx::holdings
