#include "core/performance/LifetimeTimelineAggregator.h"

#include <algorithm>
#include <map>

namespace lkx::performance {

namespace {

using DayMap = std::map<std::int64_t, double>;

double valueAsOf(const DayMap& byDay, std::int64_t day)
{
    auto it = byDay.upper_bound(day);
    if (it == byDay.begin())
        return 0.0;
    return std::prev(it)->second;
}

double sumAsOf(const std::vector<ledger::CycleRealizedTimeline>& cycles, DayMap ledger::CycleRealizedTimeline::*map,
               std::int64_t day)
{
    double total = 0.0;
    for (const auto& c : cycles)
        total += valueAsOf(c.*map, day);
    return total;
}

// Each cycle's map holds running totals; the wallet total moves by the change of each cycle's
// total on the days it has an entry. The merge keeps the sum in extended precision so that the
// totals do not drift from the cycle-by-cycle sum over thousands of entries.
std::shared_ptr<const WalletLifetimeTimeline::DayIndex>
mergedIndex(const std::vector<ledger::CycleRealizedTimeline>& cycles, DayMap ledger::CycleRealizedTimeline::*map)
{
    std::vector<std::pair<std::int64_t, long double>> steps;
    for (const auto& c : cycles) {
        long double previous = 0.0L;
        for (const auto& [day, value] : c.*map) {
            steps.emplace_back(day, static_cast<long double>(value) - previous);
            previous = value;
        }
    }
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto index = std::make_shared<WalletLifetimeTimeline::DayIndex>();
    long double total = 0.0L;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        total += steps[i].second;
        if (i + 1 < steps.size() && steps[i + 1].first == steps[i].first)
            continue;
        index->days.push_back(steps[i].first);
        index->totals.push_back(static_cast<double>(total));
    }
    return index;
}

double indexedAsOf(const WalletLifetimeTimeline::DayIndex& index, std::int64_t day)
{
    const auto it = std::upper_bound(index.days.begin(), index.days.end(), day);
    if (it == index.days.begin())
        return 0.0;
    return index.totals[static_cast<std::size_t>(it - index.days.begin()) - 1];
}

} // namespace

double WalletLifetimeTimeline::realizedAsOf(std::int64_t day) const
{
    if (realizedIndex)
        return indexedAsOf(*realizedIndex, day);
    return sumAsOf(cycles, &ledger::CycleRealizedTimeline::realizedByDay, day);
}

double WalletLifetimeTimeline::cashDividendAsOf(std::int64_t day) const
{
    if (cashDividendIndex)
        return indexedAsOf(*cashDividendIndex, day);
    return sumAsOf(cycles, &ledger::CycleRealizedTimeline::cashDividendByDay, day);
}

const LifetimeTimelineAggregator& LifetimeTimelineAggregator::shared()
{
    static const LifetimeTimelineAggregator instance;
    return instance;
}

WalletLifetimeTimeline LifetimeTimelineAggregator::build(const std::vector<ledger::FundPositionCycle>& cycles,
                                                         const std::vector<ledger::FundTransaction>& transactions,
                                                         bool stockSellPresent) const
{
    WalletLifetimeTimeline out;
    out.cycles.reserve(cycles.size());
    bool allComplete = true;
    for (const auto& cycle : cycles) {
        out.cycles.push_back(ledger::LedgerRealizedTimeline::forCycle(cycle, transactions));
        allComplete = allComplete && out.cycles.back().complete;
    }
    out.complete = !stockSellPresent && allComplete;
    out.realizedIndex = mergedIndex(out.cycles, &ledger::CycleRealizedTimeline::realizedByDay);
    out.cashDividendIndex = mergedIndex(out.cycles, &ledger::CycleRealizedTimeline::cashDividendByDay);
    return out;
}

LifetimeValues LifetimeTimelineAggregator::valuesAsOf(const std::vector<ledger::FundPositionCycle>& cycles,
                                                      const std::vector<ledger::FundTransaction>& transactions,
                                                      std::int64_t day, bool stockSellPresent) const
{
    const auto timeline = build(cycles, transactions, stockSellPresent);
    return {.realized = timeline.realizedAsOf(day),
            .cashDividend = timeline.cashDividendAsOf(day),
            .complete = timeline.complete};
}

} // namespace lkx::performance
