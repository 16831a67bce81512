#include "core/ledger/DailyCycleProjector.h"
#include "core/performance/FundDailyProfitReport.h"
#include "core/performance/OrdinaryFailure.h"

#include <algorithm>
#include <cmath>

namespace lkx::performance {

namespace {

using ledger::CycleFinancialInterval;
using ledger::CycleIntervalStartKind;
using ledger::FundPositionCycle;
using ledger::FundTransaction;
using Contribution = FundDailyProfitReport::Contribution;
using ProjectedContribution = FundDailyProfitReport::ProjectedContribution;
using UnknownDaysContribution = FundDailyProfitReport::UnknownDaysContribution;

template <class Interval>
std::vector<std::int64_t> daysInside(const Interval& interval, const std::vector<std::int64_t>& days,
                                     std::int64_t windowFrom, std::int64_t windowTo)
{
    std::vector<std::int64_t> out;
    for (std::int64_t d : days)
        if (interval.startEpochDay <= d && d <= interval.endEpochDay.value_or(windowTo) && d <= windowTo &&
            d >= windowFrom)
            out.push_back(d);
    return out;
}

} // namespace

const FundDailyProfitReport& FundDailyProfitReport::shared()
{
    static const FundDailyProfitReport instance;
    return instance;
}

std::string FundDailyProfitReport::fundTransactionId(const FundTransaction& transaction)
{
    return "fund:" + transaction.id;
}

std::string FundDailyProfitReport::stockTransactionId(const ledger::stock::StockTransaction& fact)
{
    return "stock:" + fact.id;
}

std::map<std::string, CycleFinancialInterval>
FundDailyProfitReport::resolveFundIntervals(const std::string& walletId, const std::string& fundCode,
                                            const std::vector<FundPositionCycle>& cycles,
                                            const std::vector<FundTransaction>& transactions)
{
    std::vector<FundPositionCycle> fundCycles;
    for (const auto& c : cycles)
        if (c.fundCode == fundCode)
            fundCycles.push_back(c);
    std::map<std::string, CycleFinancialInterval> out;
    if (fundCycles.empty())
        return out;
    for (const auto& outcome :
         ledger::CycleFinancialIntervalResolver::resolveWallet(walletId, fundCycles, transactions))
        if (const auto* resolved = std::get_if<ledger::CycleFinancialIntervalResolver::Resolved>(&outcome))
            if (resolved->interval.fundCode == fundCode)
                out.insert_or_assign(resolved->interval.cycleId, resolved->interval);
    return out;
}

FundDailyProfitReport::ProjectionOutcome FundDailyProfitReport::navProjection(
    const FundPositionCycle& cycle, const CycleFinancialInterval& interval, std::int64_t windowFrom,
    std::int64_t windowTo, const std::vector<FundTransaction>& transactions, const std::vector<std::int64_t>& navDays,
    const std::map<std::int64_t, double>& navByDay, std::optional<double> leadingAnchorNav)
{
    std::int64_t from = std::max(windowFrom, interval.startEpochDay);
    const std::int64_t to = std::min(windowTo, interval.endEpochDay.value_or(windowTo));
    if (from > to)
        return ProjectedOutcome{};
    if (interval.startKind == CycleIntervalStartKind::APPROXIMATION_ANCHOR && interval.startEpochDay >= windowFrom &&
        !navDays.empty())
        from = std::max(from, *std::min_element(navDays.begin(), navDays.end()));

    std::vector<std::int64_t> days;
    for (std::int64_t d : navDays)
        if (from <= d && d <= to)
            days.push_back(d);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

    auto projected = runOrdinary([&] {
        std::vector<const FundTransaction*> facts;
        for (const auto& t : transactions)
            if (t.positionCycleId == cycle.id && !t.isDeleted())
                facts.push_back(&t);
        const bool startsHere =
            interval.startEpochDay == from && (interval.startKind == CycleIntervalStartKind::FIRST_BUY_DATE ||
                                               interval.startKind == CycleIntervalStartKind::CALIBRATION_DAY ||
                                               interval.startKind == CycleIntervalStartKind::OPENING_DATE);
        // An interval can begin after the day its first shares were priced: on the confirmation
        // day of the first purchase, or the day after the previous cycle was cleared when the
        // new one was bought that same day. Those shares earn the first day's move against the
        // NAV they were bought at, so the cycle does not start fresh there.
        const bool carriedIn =
            startsHere && std::any_of(facts.begin(), facts.end(), [&](const FundTransaction* t) {
                return t->navDate && *t->navDate < from && t->type != ledger::LedgerTransactionType::CASH_DIVIDEND;
            });
        std::optional<double> anchor = leadingAnchorNav;
        if (carriedIn)
            for (auto it = navByDay.lower_bound(from); it != navByDay.begin();) {
                --it;
                if (it->second > 0.0 && std::isfinite(it->second)) {
                    anchor = it->second;
                    break;
                }
            }
        return ledger::DailyCycleProjector::project(cycle, facts, from, to, startsHere && !carriedIn, days, navByDay,
                                                    anchor);
    });
    if (!projected)
        return FailedOutcome{std::string(UnknownReasons::LEDGER_FACT_INVALID)};
    return ProjectedOutcome{std::move(*projected)};
}

Contribution
FundDailyProfitReport::fold(const ProjectionOutcome& outcome,
                            const std::function<Contribution(const std::vector<DailyCycleProjection>&)>& projected,
                            const std::function<Contribution(const std::string&)>& failed)
{
    if (const auto* p = std::get_if<ProjectedOutcome>(&outcome))
        return projected(p->projections);
    return failed(std::get<FailedOutcome>(outcome).reasonCode);
}

ProjectedContribution FundDailyProfitReport::anchorAware(ProjectedContribution contribution,
                                                         const CycleFinancialInterval& interval)
{
    if (interval.startKind == CycleIntervalStartKind::APPROXIMATION_ANCHOR) {
        contribution.approximate = true;
        contribution.anchorEpochDay = interval.startEpochDay;
    }
    return contribution;
}

std::vector<std::int64_t> FundDailyProfitReport::intervalDays(const CycleFinancialInterval& interval,
                                                              const std::vector<std::int64_t>& days,
                                                              std::int64_t windowFrom, std::int64_t windowTo)
{
    return daysInside(interval, days, windowFrom, windowTo);
}

std::vector<std::int64_t> FundDailyProfitReport::intervalDays(const ledger::stock::CycleInterval& interval,
                                                              const std::vector<std::int64_t>& days,
                                                              std::int64_t windowFrom, std::int64_t windowTo)
{
    return daysInside(interval, days, windowFrom, windowTo);
}

std::vector<ledger::stock::StockTransaction>
FundDailyProfitReport::factsOf(const std::vector<ledger::stock::StockTransaction>& facts, const std::string& cycleId)
{
    std::vector<ledger::stock::StockTransaction> out;
    for (const auto& f : facts)
        if (f.positionCycleId == cycleId)
            out.push_back(f);
    return out;
}

FundDailyProfitReport::Report FundDailyProfitReport::forNavFund(const NavFundInput& input) const
{
    std::vector<FundPositionCycle> cycles;
    for (const auto& c : input.cycles)
        if (c.walletId == input.walletId && c.fundCode == input.fundCode)
            cycles.push_back(c);
    std::vector<FundTransaction> transactions;
    for (const auto& t : input.transactions)
        if (t.walletId == input.walletId && t.fundCode == input.fundCode)
            transactions.push_back(t);

    const auto intervals = resolveFundIntervals(input.walletId, input.fundCode, cycles, transactions);
    std::vector<Contribution> contributions;
    for (const auto& cycle : cycles) {
        if (cycle.isDeleted())
            continue;
        const bool active = cycle.isActive();
        const auto found = intervals.find(cycle.id);
        if (found == intervals.end()) {
            UnknownDaysContribution unknown{.cycleId = cycle.id, .active = active};
            for (std::int64_t d : input.navDays)
                if (input.windowFromEpochDay <= d && d <= input.windowToEpochDay)
                    unknown.days.push_back(d);
            unknown.reasonCode = std::string(UnknownReasons::CYCLE_INTERVAL_UNRESOLVED);
            contributions.emplace_back(std::move(unknown));
            continue;
        }
        const auto& interval = found->second;
        const auto outcome = navProjection(cycle, interval, input.windowFromEpochDay, input.windowToEpochDay,
                                           transactions, input.navDays, input.navByDay, input.leadingAnchorNav);
        contributions.push_back(fold(
            outcome,
            [&](const std::vector<DailyCycleProjection>& projections) -> Contribution {
                return anchorAware({.cycleId = cycle.id,
                                    .active = active,
                                    .projections = projections,
                                    .pricingKind = DailyProfitPricingKind::NAV},
                                   interval);
            },
            [&](const std::string& reason) -> Contribution {
                return UnknownDaysContribution{
                    .cycleId = cycle.id,
                    .active = active,
                    .days = intervalDays(interval, input.navDays, input.windowFromEpochDay, input.windowToEpochDay),
                    .reasonCode = reason};
            }));
    }

    std::optional<std::int64_t> lastNavDay;
    if (!input.navDays.empty())
        lastNavDay = *std::max_element(input.navDays.begin(), input.navDays.end());
    std::optional<double> valuationNav = input.latestNav;
    if (!valuationNav && lastNavDay)
        if (const auto it = input.navByDay.find(*lastNavDay); it != input.navByDay.end())
            valuationNav = it->second;
    const auto lifetime = FundLifetimeReturnCalculator::shared().forNavFund(input.walletId, input.fundCode, cycles,
                                                                            transactions, valuationNav, lastNavDay);

    return assemble(
        input.walletId, input.fundCode, input.windowFromEpochDay, input.windowToEpochDay, contributions, transactions,
        {}, input.navByDay, input.dailyReturnByDay, {}, {}, DailyProfitPricingKind::NAV,
        [](const FundTransaction& t) { return t.id; }, [](const ledger::stock::StockTransaction& f) { return f.id; },
        lifetime.lifetimeTotalProfit, lifetime.lifetimeComplete, lifetime);
}

} // namespace lkx::performance
