#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundPositionCycle.h"

#include <optional>

namespace lkx::ledger {

// The replayed state of one fund position cycle (LedgerReplayEngine::replay).
struct CycleProjection {
    // As passed in; the replay never closes or reopens a cycle.
    FundPositionCycle cycle{};
    double currentShares = 0.0;
    // Absent when no cost was ever established.
    std::optional<double> currentCostAmount{};
    // Only with a known cost, a cost amount and shares held.
    std::optional<double> averageCostPrice{};
    // Opened with shares but without an opening cost amount; fixed for the whole cycle.
    bool costUnknown = false;
    // 0.0 without sales; absent as soon as one sale's profit cannot be worked out.
    std::optional<double> realizedSellProfit{};
    double cashDividendIncome = 0.0;
    bool hasEvents = false;
    bool closed = false;

    static constexpr std::string_view kTypeName = "CycleProjection";
    static constexpr auto fields()
    {
        using common::required;
        using R = CycleProjection;
        return lkx::common::FieldList{required("cycle", &R::cycle),
                                      required("currentShares", &R::currentShares),
                                      required("currentCostAmount", &R::currentCostAmount),
                                      required("averageCostPrice", &R::averageCostPrice),
                                      required("costUnknown", &R::costUnknown),
                                      required("realizedSellProfit", &R::realizedSellProfit),
                                      required("cashDividendIncome", &R::cashDividendIncome),
                                      required("hasEvents", &R::hasEvents),
                                      required("closed", &R::closed)};
    }
    LKX_RECORD(CycleProjection)
};

} // namespace lkx::ledger
