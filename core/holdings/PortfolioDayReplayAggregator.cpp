#include "core/holdings/PortfolioDayReplayAggregator.h"

#include "core/holdings/SnapshotQualityFlag.h"
#include "core/ledger/LedgerRounding.h"

#include <algorithm>
#include <cstdint>

namespace lkx::holdings {

namespace {

using Aggregator = PortfolioDayReplayAggregator;
using CycleReplayInput = Aggregator::CycleReplayInput;
using AccountReplayInput = Aggregator::AccountReplayInput;
using AccountDayValue = Aggregator::AccountDayValue;

constexpr double kEpsilon = 0.000000001;

double money(double value)
{
    return ledger::LedgerRounding::money(value);
}

// Flags as a bit per known entry plus the caller's other names, so that a day's flags cost no
// string work until the result is written.
struct FlagSet {
    std::uint32_t known = 0;
    std::vector<std::string> other;

    void add(SnapshotQualityFlag flag) { known |= 1u << static_cast<unsigned>(flag); }

    void addAll(const FlagSet& flags)
    {
        known |= flags.known;
        other.insert(other.end(), flags.other.begin(), flags.other.end());
    }

    static FlagSet of(const std::vector<std::string>& names)
    {
        FlagSet set;
        for (const auto& name : names) {
            if (const auto flag = common::enumFromName<SnapshotQualityFlag>(name))
                set.add(*flag);
            else
                set.other.push_back(name);
        }
        return set;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out = other;
        for (SnapshotQualityFlag flag : common::enumValues<SnapshotQualityFlag>())
            if (known & (1u << static_cast<unsigned>(flag)))
                out.emplace_back(common::enumName(flag));
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
};

struct CycleView {
    std::size_t cycleIndex = 0;
    const DailyCycleProjection* sameDay = nullptr;
    const DailyCycleProjection* carried = nullptr;
};

struct LifetimeSums {
    double realized = 0.0;
    double dividend = 0.0;
    bool complete = true;
    std::optional<double> invested;
};

bool existsOn(const CycleReplayInput& cycle, std::int64_t day)
{
    if (day < cycle.existsFromEpochDay)
        return false;
    return !(cycle.existsThroughEpochDay && *cycle.existsThroughEpochDay < day);
}

// The invested money of the cycles opened on or before the day, in list order.
std::optional<double> investedOn(const AccountReplayInput& input, std::int64_t day)
{
    double invested = 0.0;
    bool known = true;
    for (const auto& cycle : input.cycles) {
        if (cycle.existsFromEpochDay > day)
            continue;
        if (cycle.investedCost)
            invested += *cycle.investedCost;
        else
            known = false;
    }
    return known ? std::optional(invested) : std::nullopt;
}

// Steps after the selection: valuation, lifetime figures and rates of the day.
AccountDayValue valueSelection(const AccountReplayInput& input, std::int64_t day, const std::vector<CycleView>& views,
                               const std::vector<FlagSet>& cycleFlags, const LifetimeSums& lifetime)
{
    double assets = input.cashAssets;
    double cost = 0.0;
    double profit = 0.0;
    double today = 0.0;
    FlagSet flags;
    AccountDayValue v;
    v.epochDay = day;
    for (const auto& view : views) {
        const DailyCycleProjection& p = view.sameDay ? *view.sameDay : *view.carried;
        if (!view.sameDay)
            flags.add(SnapshotQualityFlag::STALE_NAV_CARRIED);
        else if (p.dividendAdjustmentCarried)
            flags.add(SnapshotQualityFlag::DIVIDEND_ADJUSTMENT_CARRIED);
        flags.addAll(cycleFlags[view.cycleIndex]);
        if (p.endingShares > kEpsilon) {
            if (p.costUnknown)
                ++v.costUnknownCount;
            if (p.endingCostAmount) {
                cost += *p.endingCostAmount;
                profit += p.assetValue - *p.endingCostAmount;
            }
        }
        ++v.valuedCycleCount;
        assets += p.assetValue;
        if (view.sameDay) {
            ++v.updatedNavCycleCount;
            if (p.todayProfit)
                today += *p.todayProfit;
            else
                v.todayProfitKnown = false;
        }
    }
    v.totalAssets = money(assets);
    v.totalCost = money(cost);
    v.totalProfit = money(profit);
    v.realizedProfit = money(lifetime.realized);
    v.cashDividend = money(lifetime.dividend);
    v.lifetimeComplete = lifetime.complete;
    if (lifetime.invested)
        v.cumulativeInvestedCost = money(*lifetime.invested);
    v.lifetimeProfit = money(v.totalProfit + v.realizedProfit + v.cashDividend);
    v.todayProfit = money(today);
    if (!v.todayProfitKnown)
        flags.add(SnapshotQualityFlag::UNKNOWN_DAILY_PROFIT);
    v.totalProfitRate = v.totalCost > kEpsilon ? v.totalProfit / v.totalCost * 100.0 : 0.0;
    double base = 0.0;
    if (v.cumulativeInvestedCost && *v.cumulativeInvestedCost > kEpsilon)
        base = *v.cumulativeInvestedCost;
    else if (v.totalCost > kEpsilon)
        base = v.totalCost;
    v.lifetimeProfitRate = base > 0.0 ? v.lifetimeProfit / base * 100.0 : 0.0;
    v.qualityFlags = flags.names();
    return v;
}

std::vector<FlagSet> flagsOfCycles(const AccountReplayInput& input)
{
    std::vector<FlagSet> out;
    out.reserve(input.cycles.size());
    for (const auto& cycle : input.cycles)
        out.push_back(FlagSet::of(cycle.qualityFlags));
    return out;
}

// Ascending distinct days of every projection and candidate.
std::vector<std::int64_t> replayDays(const AccountReplayInput& input)
{
    std::vector<std::int64_t> days;
    for (const auto& cycle : input.cycles)
        for (const auto& p : cycle.projections)
            days.push_back(p.epochDay);
    days.insert(days.end(), input.candidateEpochDays.begin(), input.candidateEpochDays.end());
    if (days.empty())
        return days;
    const auto [lo, hi] = std::minmax_element(days.begin(), days.end());
    const std::int64_t first = *lo;
    // Histories span a few thousand days: a bitmap over the span beats sorting every projection day.
    if (static_cast<std::uint64_t>(*hi) - static_cast<std::uint64_t>(first) < 4 * days.size() + 1024) {
        std::vector<bool> present(
            static_cast<std::size_t>(static_cast<std::uint64_t>(*hi) - static_cast<std::uint64_t>(first) + 1));
        for (std::int64_t d : days)
            present[static_cast<std::size_t>(static_cast<std::uint64_t>(d) - static_cast<std::uint64_t>(first))] = true;
        days.clear();
        for (std::size_t i = 0; i < present.size(); ++i)
            if (present[i])
                days.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + i));
        return days;
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

// Running lifetime sums of one cycle's projections in day order: entry k holds the first k.
struct CycleLifetimePrefix {
    std::vector<std::int64_t> days;
    std::vector<double> realized{0.0};
    std::vector<double> dividend{0.0};
    std::vector<std::size_t> missingRealized{0};
    std::size_t cursor = 0;

    explicit CycleLifetimePrefix(const std::vector<DailyCycleProjection>& projections)
    {
        std::vector<const DailyCycleProjection*> ordered;
        ordered.reserve(projections.size());
        for (const auto& p : projections)
            ordered.push_back(&p);
        const auto byDay = [](const auto* a, const auto* b) { return a->epochDay < b->epochDay; };
        // Producers hand lists in day order; only a list out of order needs sorting.
        if (!std::is_sorted(ordered.begin(), ordered.end(), byDay))
            std::stable_sort(ordered.begin(), ordered.end(), byDay);
        days.reserve(ordered.size());
        realized.reserve(ordered.size() + 1);
        dividend.reserve(ordered.size() + 1);
        missingRealized.reserve(ordered.size() + 1);
        for (const auto* p : ordered) {
            days.push_back(p->epochDay);
            realized.push_back(realized.back() + p->realizedProfitDelta.value_or(0.0));
            dividend.push_back(dividend.back() + p->cashDividendDelta);
            missingRealized.push_back(missingRealized.back() + (p->realizedProfitDelta ? 0 : 1));
        }
    }

    // Days only ever grow during a replay.
    std::size_t countThrough(std::int64_t day)
    {
        while (cursor < days.size() && days[cursor] <= day)
            ++cursor;
        return cursor;
    }
};

// Where the plain scan of one cycle's list stops for the days seen so far. The scan for day d ends
// at the first projection dated after d, so the stop only moves forward as the days ascend; a
// projection dated d can only enter the scanned prefix while day d itself is replayed.
struct CycleScanCursor {
    std::size_t stop = 0;

    CycleView viewFor(const std::vector<DailyCycleProjection>& projections, std::size_t cycleIndex, std::int64_t day)
    {
        CycleView view;
        view.cycleIndex = cycleIndex;
        while (stop < projections.size() && projections[stop].epochDay <= day) {
            if (projections[stop].epochDay == day && !view.sameDay)
                view.sameDay = &projections[stop];
            ++stop;
        }
        // Without a projection of the day, every scanned projection is dated before it and the
        // last one scanned is the carried candidate.
        if (!view.sameDay && stop > 0)
            view.carried = &projections[stop - 1];
        return view;
    }
};

} // namespace

const PortfolioDayReplayAggregator& PortfolioDayReplayAggregator::shared()
{
    static const PortfolioDayReplayAggregator instance;
    return instance;
}

std::optional<AccountDayValue> PortfolioDayReplayAggregator::valueForDay(const AccountReplayInput& input,
                                                                         std::int64_t day) const
{
    std::vector<CycleView> views;
    bool anySameDay = false;
    bool anyWithoutProjection = false;
    for (std::size_t i = 0; i < input.cycles.size(); ++i) {
        const auto& cycle = input.cycles[i];
        if (!existsOn(cycle, day))
            continue;
        CycleView view;
        view.cycleIndex = i;
        for (const auto& p : cycle.projections) {
            if (p.epochDay == day) {
                view.sameDay = &p;
                break;
            }
            if (p.epochDay > day)
                break;
            view.carried = &p;
        }
        anySameDay = anySameDay || view.sameDay;
        anyWithoutProjection = anyWithoutProjection || (!view.sameDay && !view.carried);
        views.push_back(view);
    }
    if (views.empty())
        return std::nullopt;
    const bool candidate = std::find(input.candidateEpochDays.begin(), input.candidateEpochDays.end(), day) !=
                           input.candidateEpochDays.end();
    if (!candidate && !anySameDay)
        return std::nullopt;
    if (anyWithoutProjection)
        return std::nullopt;

    LifetimeSums lifetime;
    lifetime.invested = investedOn(input, day);
    for (const auto& cycle : input.cycles) {
        for (const auto& p : cycle.projections) {
            if (p.epochDay > day)
                continue;
            if (p.realizedProfitDelta)
                lifetime.realized += *p.realizedProfitDelta;
            else
                lifetime.complete = false;
            lifetime.dividend += p.cashDividendDelta;
        }
    }
    return valueSelection(input, day, views, flagsOfCycles(input), lifetime);
}

std::vector<AccountDayValue> PortfolioDayReplayAggregator::replayAllDays(const AccountReplayInput& input) const
{
    std::vector<AccountDayValue> out;
    if (input.cycles.empty())
        return out;
    const std::vector<std::int64_t> days = replayDays(input);
    std::vector<std::int64_t> candidates = input.candidateEpochDays;
    std::sort(candidates.begin(), candidates.end());
    std::size_t candidateCursor = 0;

    const std::vector<FlagSet> cycleFlags = flagsOfCycles(input);
    std::vector<CycleScanCursor> scans(input.cycles.size());
    std::vector<CycleLifetimePrefix> lifetimes;
    lifetimes.reserve(input.cycles.size());
    for (const auto& cycle : input.cycles)
        lifetimes.emplace_back(cycle.projections);

    std::vector<CycleView> views;
    views.reserve(input.cycles.size());
    out.reserve(days.size());
    for (std::int64_t day : days) {
        while (candidateCursor < candidates.size() && candidates[candidateCursor] < day)
            ++candidateCursor;
        const bool candidate = candidateCursor < candidates.size() && candidates[candidateCursor] == day;

        views.clear();
        bool anySameDay = false;
        bool anyWithoutProjection = false;
        for (std::size_t i = 0; i < input.cycles.size(); ++i) {
            if (!existsOn(input.cycles[i], day))
                continue;
            const CycleView view = scans[i].viewFor(input.cycles[i].projections, i, day);
            anySameDay = anySameDay || view.sameDay;
            anyWithoutProjection = anyWithoutProjection || (!view.sameDay && !view.carried);
            views.push_back(view);
        }
        if (views.empty() || (!candidate && !anySameDay) || anyWithoutProjection)
            continue;

        LifetimeSums lifetime;
        lifetime.invested = investedOn(input, day);
        for (auto& prefix : lifetimes) {
            const std::size_t k = prefix.countThrough(day);
            lifetime.realized += prefix.realized[k];
            lifetime.dividend += prefix.dividend[k];
            lifetime.complete = lifetime.complete && prefix.missingRealized[k] == 0;
        }
        out.push_back(valueSelection(input, day, views, cycleFlags, lifetime));
    }
    return out;
}

} // namespace lkx::holdings
