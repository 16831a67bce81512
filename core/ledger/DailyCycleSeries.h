#pragma once

#include "core/common/Record.h"
#include "core/holdings/DailyCycleProjection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::ledger {

// One projected day of a cycle: a DailyCycleProjection without the cycle key, which the series
// holds once, so that years of days cost no string per day.
struct DailyCycleDay {
    std::int64_t epochDay = 0;
    double effectiveShares = 0.0;
    double endingShares = 0.0;
    std::optional<double> endingCostAmount{};
    bool costUnknown = false;
    double assetValue = 0.0;
    std::optional<double> todayProfit{};
    double dividendAdjustment = 0.0;
    bool dividendAdjustmentCarried = false;
    std::optional<double> realizedProfitDelta{};
    double cashDividendDelta = 0.0;

    static constexpr std::string_view kTypeName = "DailyCycleDay";
    static constexpr auto fields()
    {
        using common::field;
        using R = DailyCycleDay;
        return lkx::common::FieldList{field("epochDay", &R::epochDay),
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
    LKX_RECORD(DailyCycleDay)
};

// The projected days of one cycle, ascending by day.
struct DailyCycleSeries {
    std::string cycleKey{};
    std::vector<DailyCycleDay> days{};

    // The record form, one DailyCycleProjection per day.
    std::vector<holdings::DailyCycleProjection> projections() const
    {
        std::vector<holdings::DailyCycleProjection> out;
        out.reserve(days.size());
        for (const auto& d : days)
            out.push_back({cycleKey, d.epochDay, d.effectiveShares, d.endingShares, d.endingCostAmount, d.costUnknown,
                           d.assetValue, d.todayProfit, d.dividendAdjustment, d.dividendAdjustmentCarried,
                           d.realizedProfitDelta, d.cashDividendDelta});
        return out;
    }

    static constexpr std::string_view kTypeName = "DailyCycleSeries";
    static constexpr auto fields()
    {
        using common::field;
        using R = DailyCycleSeries;
        return lkx::common::FieldList{field("cycleKey", &R::cycleKey), field("days", &R::days)};
    }
    LKX_RECORD(DailyCycleSeries)
};

} // namespace lkx::ledger
