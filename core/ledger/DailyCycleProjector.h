#pragma once

#include "core/holdings/DailyCycleProjection.h"
#include "core/ledger/DailyCycleSeries.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace lkx::ledger {

// Projects one fund cycle day by day over a window: effective and ending shares, remaining cost,
// value, today's profit, dividends and the realised profit of the day's sells.
//
// Only days with a positive NAV are projected: a NAV of 0 or less (or not a number) is no price,
// so such a day is treated like a day without NAV instead of valuing the holding at nothing.
// Events of window days without projection are caught up on the next projected day, which also
// reports the realised profit of their sells and, flagged as carried, their dividends.
//
// Fails with LEDGER_OVERSOLD when a sale exceeds the shares held; then nothing is returned.
struct DailyCycleProjector {
    // `transactions` may hold other cycles' and deleted transactions. `navDays` may come in any
    // order and with repeats; a window without end has `endEpochDay` absent. `leadingAnchorNav`
    // is the previous NAV of the first projected day (ignored unless positive).
    static std::vector<holdings::DailyCycleProjection>
    project(const FundPositionCycle& cycle, const std::vector<FundTransaction>& transactions,
            std::int64_t startEpochDay, std::optional<std::int64_t> endEpochDay, bool freshBaselineAtStart,
            const std::vector<std::int64_t>& navDays, const std::map<std::int64_t, double>& navByDay,
            std::optional<double> leadingAnchorNav);

    // The same over the cycle's live transactions already picked out, in their given order (see
    // CycleTransactionIndex), for callers that project every cycle of an account.
    static std::vector<holdings::DailyCycleProjection>
    project(const FundPositionCycle& cycle, std::span<const FundTransaction* const> liveCycleTransactions,
            std::int64_t startEpochDay, std::optional<std::int64_t> endEpochDay, bool freshBaselineAtStart,
            const std::vector<std::int64_t>& navDays, const std::map<std::int64_t, double>& navByDay,
            std::optional<double> leadingAnchorNav);

    // The lean form for projecting whole accounts: the cycle's live transactions picked out
    // once (CycleTransactionIndex), the NAVs as (day, NAV) ascending by day with each day once,
    // and the days out as a series that names the cycle once. Every day of the series inside the
    // window is a candidate; the figures equal those of the forms above for the same days.
    static DailyCycleSeries
    projectSeries(const FundPositionCycle& cycle, std::span<const FundTransaction* const> liveCycleTransactions,
                  std::int64_t startEpochDay, std::optional<std::int64_t> endEpochDay, bool freshBaselineAtStart,
                  std::span<const std::pair<std::int64_t, double>> navSeries, std::optional<double> leadingAnchorNav);

    // The same into a series the caller keeps across cycles: its days are replaced and its
    // storage reused, so projecting a whole account allocates once.
    static void projectSeries(const FundPositionCycle& cycle,
                              std::span<const FundTransaction* const> liveCycleTransactions, std::int64_t startEpochDay,
                              std::optional<std::int64_t> endEpochDay, bool freshBaselineAtStart,
                              std::span<const std::pair<std::int64_t, double>> navSeries,
                              std::optional<double> leadingAnchorNav, DailyCycleSeries& into);
};

} // namespace lkx::ledger
