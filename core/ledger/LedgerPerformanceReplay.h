#pragma once

#include "core/common/Record.h"
#include "core/ledger/EffectiveSharePoint.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace lkx::ledger {

// Marks a row recomputed from the ledger's events.
LKX_ENUM(LedgerReplaySource, RECALCULATED_FROM_EVENTS)

struct ReplayedDailyPerformance {
    std::int64_t epochDay = 0;
    double effectiveShares = 0.0;
    double endingShares = 0.0;
    double nav = 0.0;
    // The NAV of the last earlier row; absent for the first row.
    std::optional<double> previousNav{};
    // The NAV change in percent, unrounded; absent with previousNav.
    std::optional<double> dayReturnRate{};
    std::optional<double> todayProfit{};
    double assetValue = 0.0;
    double dividendAdjustment = 0.0;
    LedgerReplaySource source = LedgerReplaySource::RECALCULATED_FROM_EVENTS;

    static constexpr std::string_view kTypeName = "ReplayedDailyPerformance";
    static constexpr auto fields()
    {
        using common::required;
        using R = ReplayedDailyPerformance;
        return lkx::common::FieldList{required("epochDay", &R::epochDay),
                                      required("effectiveShares", &R::effectiveShares),
                                      required("endingShares", &R::endingShares),
                                      required("nav", &R::nav),
                                      required("previousNav", &R::previousNav),
                                      required("dayReturnRate", &R::dayReturnRate),
                                      required("todayProfit", &R::todayProfit),
                                      required("assetValue", &R::assetValue),
                                      required("dividendAdjustment", &R::dividendAdjustment),
                                      required("source", &R::source)};
    }
    LKX_RECORD(ReplayedDailyPerformance)
};

struct LedgerPerformanceReplay {
    // One row per timeline point that has a positive NAV, in timeline order. A NAV of 0 or less
    // is no price: such a point yields no row, as a point without NAV does, rather than a false
    // loss of the whole holding. Never fails.
    static std::vector<ReplayedDailyPerformance> replayDaily(const std::vector<EffectiveSharePoint>& timeline,
                                                             const std::map<std::int64_t, double>& navSeries);
};

} // namespace lkx::ledger
