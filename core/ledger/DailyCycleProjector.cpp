#include "core/ledger/DailyCycleProjector.h"

#include "core/common/DoubleText.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerEventOrder.h"
#include "core/ledger/LedgerRounding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

namespace lkx::ledger {

namespace {

using holdings::DailyCycleProjection;
using TxPtr = const FundTransaction*;

struct ShareCostState {
    double shares = 0.0; // never rounded
    std::optional<double> costAmount{};
    bool costUnknown = false;
};

struct DividendAdjustment {
    std::int64_t ex = 0;
    double amount = 0.0; // already money-rounded
};

bool isPrice(double nav)
{
    return nav > 0.0 && std::isfinite(nav);
}

std::vector<DividendAdjustment> adjustments(std::span<const TxPtr> txs, std::int64_t startEpochDay,
                                            std::optional<std::int64_t> endEpochDay, bool cashOnly)
{
    std::vector<DividendAdjustment> list;
    for (TxPtr tx : txs) {
        if (tx->isDeleted() || !tx->exDividendDate || *tx->exDividendDate < startEpochDay ||
            (endEpochDay && *tx->exDividendDate > *endEpochDay))
            continue;
        double amount = 0.0;
        if (tx->type == LedgerTransactionType::DIVIDEND_REINVEST && !cashOnly)
            amount = tx->dividendAmount ? *tx->dividendAmount
                                        : tx->addedShares.value_or(0.0) * tx->reinvestNav.value_or(0.0);
        else if (tx->type == LedgerTransactionType::CASH_DIVIDEND)
            amount = tx->cashDividendAmount.value_or(0.0);
        else
            continue;
        amount = LedgerRounding::money(amount);
        if (amount == 0.0)
            continue;
        list.push_back({*tx->exDividendDate, amount});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const DividendAdjustment& a, const DividendAdjustment& b) { return a.ex < b.ex; });
    return list;
}

void apply(ShareCostState& state, const FundTransaction& tx)
{
    switch (tx.type) {
    case LedgerTransactionType::BUY:
        if (tx.grossAmount && !state.costUnknown)
            state.costAmount =
                LedgerRounding::money(state.costAmount ? *state.costAmount + *tx.grossAmount : *tx.grossAmount);
        state.shares += tx.shares.value_or(0.0);
        break;
    case LedgerTransactionType::SELL: {
        const double q = tx.shares.value_or(0.0);
        const double h = state.shares;
        if (q > h + kShareEpsilon)
            throw LedgerError::oversold("sell shares=" + common::formatDouble(q) + " exceeds available=" +
                                        common::formatDouble(h) + " (cycle=" + tx.positionCycleId + ")");
        if (h > kShareEpsilon && !state.costUnknown && state.costAmount) {
            const double soldCost = LedgerRounding::money(q * (*state.costAmount / h));
            state.costAmount = LedgerRounding::money(*state.costAmount - soldCost);
        }
        state.shares = h - q;
        break;
    }
    case LedgerTransactionType::DIVIDEND_REINVEST:
        state.shares += tx.addedShares.value_or(0.0);
        break;
    case LedgerTransactionType::CASH_DIVIDEND:
        break;
    }
}

// The realised profit of a sell just applied, or absent when its figures are missing.
std::optional<double> realizedProfit(const FundTransaction& sell, const ShareCostState& before,
                                     const ShareCostState& after)
{
    if (before.costUnknown || !before.costAmount || !after.costAmount || !sell.shares)
        return std::nullopt;
    const double soldCost = LedgerRounding::money(*before.costAmount - *after.costAmount);
    double netProceeds = 0.0;
    if (sell.netProceeds) {
        netProceeds = *sell.netProceeds;
    } else {
        double gross = 0.0;
        if (sell.grossRedemptionAmount)
            gross = *sell.grossRedemptionAmount;
        else if (sell.confirmedNav)
            gross = LedgerRounding::money(*sell.shares * *sell.confirmedNav);
        else
            return std::nullopt;
        if (!sell.fee)
            return std::nullopt;
        netProceeds = LedgerRounding::money(gross - *sell.fee);
    }
    return LedgerRounding::money(netProceeds - soldCost);
}

// Applies one event and adds a sell's realised profit to the day's sum (absent once unknown).
void applyCounted(ShareCostState& state, const FundTransaction& tx, std::optional<double>& realizedSum)
{
    const ShareCostState before = state;
    apply(state, tx);
    if (tx.type != LedgerTransactionType::SELL)
        return;
    const auto profit = realizedProfit(tx, before, state);
    if (!profit)
        realizedSum.reset();
    else if (realizedSum)
        *realizedSum += *profit;
}

using NavPoint = std::pair<std::int64_t, double>;

// money() of a day's sum, which is exactly 0 on most days (money of either zero is +0.0).
double moneyOrZero(double value)
{
    return value == 0.0 ? 0.0 : LedgerRounding::money(value);
}

// A rounding that remembers its last value, for figures that stay the same for many days.
class LastRounding {
  public:
    explicit LastRounding(double (*round)(double)) : round_(round) {}

    double operator()(double value)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        if (!known_ || bits != inBits_) {
            known_ = true;
            inBits_ = bits;
            out_ = round_(value);
        }
        return out_;
    }

  private:
    double (*round_)(double);
    bool known_ = false;
    std::uint64_t inBits_ = 0;
    double out_ = 0.0;
};

// The walk over the projected days: `navs` ascending, each day once, all inside the window and
// with a price.
void walk(const FundPositionCycle& cycle, std::span<const TxPtr> live, std::int64_t startEpochDay,
          std::optional<std::int64_t> endEpochDay, bool freshBaselineAtStart, std::span<const NavPoint> navs,
          std::optional<double> leadingAnchorNav, DailyCycleSeries& out)
{
    std::vector<TxPtr> events;
    events.reserve(live.size());
    for (TxPtr tx : live)
        if (tx->navDate)
            events.push_back(tx);
    // Same-day events in cost order: the day's realised profit is then the one the replay books.
    const auto before = [](TxPtr a, TxPtr b) { return LedgerEventOrder::dailyOrderBefore(*a, *b); };
    if (!std::is_sorted(events.begin(), events.end(), before))
        std::stable_sort(events.begin(), events.end(), before);

    const auto dividends = adjustments(live, startEpochDay, endEpochDay, false);
    const auto cash = adjustments(live, startEpochDay, endEpochDay, true);

    ShareCostState state{cycle.openingShares, cycle.openingCostAmount,
                         cycle.openingShares > kShareEpsilon && !cycle.openingCostAmount};
    // Kept as a flag and a value: GCC cannot see through an optional here (-Wmaybe-uninitialized).
    bool hasPreviousNav = leadingAnchorNav && isPrice(*leadingAnchorNav);
    double previousNav = hasPreviousNav ? *leadingAnchorNav : 0.0;
    std::size_t eventCursor = 0;
    std::size_t dividendCursor = 0;
    std::size_t cashCursor = 0;

    // Shares and cost change only on event days: their rounding is redone only then.
    LastRounding roundedShares{&LedgerRounding::shares};
    LastRounding roundedCost{&LedgerRounding::money};

    out.cycleKey = cycle.id;
    out.days.clear();
    out.days.reserve(navs.size());
    for (std::size_t i = 0; i < navs.size(); ++i) {
        const auto [d, navOfDay] = navs[i];
        std::optional<double> realizedSum = 0.0;

        // Events before the window belong to earlier days' figures; those inside it on days
        // without projection report their realised profit here.
        for (; eventCursor < events.size() && *events[eventCursor]->navDate < d; ++eventCursor) {
            const FundTransaction& tx = *events[eventCursor];
            if (*tx.navDate < startEpochDay)
                apply(state, tx);
            else
                applyCounted(state, tx, realizedSum);
        }
        const double effectiveShares = state.shares;
        for (; eventCursor < events.size() && *events[eventCursor]->navDate == d; ++eventCursor)
            applyCounted(state, *events[eventCursor], realizedSum);

        double dividendSum = 0.0;
        bool carried = false;
        for (; dividendCursor < dividends.size() && dividends[dividendCursor].ex <= d; ++dividendCursor) {
            dividendSum += dividends[dividendCursor].amount;
            carried = carried || dividends[dividendCursor].ex != d;
        }
        const double dividendAdjustment = moneyOrZero(dividendSum);
        double cashSum = 0.0;
        for (; cashCursor < cash.size() && cash[cashCursor].ex <= d; ++cashCursor)
            cashSum += cash[cashCursor].amount;

        DailyCycleDay& p = out.days.emplace_back();
        if (freshBaselineAtStart && i == 0)
            p.todayProfit = 0.0;
        else if (hasPreviousNav)
            p.todayProfit = LedgerRounding::money(dividendAdjustment + effectiveShares * (navOfDay - previousNav));
        p.epochDay = d;
        p.effectiveShares = roundedShares(effectiveShares);
        p.endingShares = roundedShares(state.shares);
        if (state.costAmount)
            p.endingCostAmount = roundedCost(*state.costAmount);
        p.costUnknown = state.costUnknown;
        p.assetValue = LedgerRounding::money(state.shares * navOfDay);
        p.dividendAdjustment = dividendAdjustment;
        p.dividendAdjustmentCarried = carried;
        if (realizedSum)
            p.realizedProfitDelta = moneyOrZero(*realizedSum);
        p.cashDividendDelta = moneyOrZero(cashSum);

        previousNav = navOfDay;
        hasPreviousNav = true;
    }
}

DailyCycleSeries walk(const FundPositionCycle& cycle, std::span<const TxPtr> live, std::int64_t startEpochDay,
                      std::optional<std::int64_t> endEpochDay, bool freshBaselineAtStart,
                      std::span<const NavPoint> navs, std::optional<double> leadingAnchorNav)
{
    DailyCycleSeries out;
    walk(cycle, live, startEpochDay, endEpochDay, freshBaselineAtStart, navs, leadingAnchorNav, out);
    return out;
}

// The projected days of the map form: the candidate days in the window, once each, that have a
// price in the map.
std::vector<NavPoint> projectedDays(std::int64_t startEpochDay, std::optional<std::int64_t> endEpochDay,
                                    const std::vector<std::int64_t>& navDays,
                                    const std::map<std::int64_t, double>& navByDay)
{
    std::vector<std::int64_t> windowDays;
    windowDays.reserve(navDays.size());
    for (std::int64_t d : navDays)
        if (d >= startEpochDay && (!endEpochDay || d <= *endEpochDay))
            windowDays.push_back(d);
    if (!std::is_sorted(windowDays.begin(), windowDays.end()))
        std::sort(windowDays.begin(), windowDays.end());
    windowDays.erase(std::unique(windowDays.begin(), windowDays.end()), windowDays.end());

    // Both ascending: walk the NAV map alongside instead of looking each day up.
    std::vector<NavPoint> projected;
    projected.reserve(windowDays.size());
    auto nav = navByDay.lower_bound(startEpochDay);
    for (std::int64_t d : windowDays) {
        while (nav != navByDay.end() && nav->first < d)
            ++nav;
        if (nav != navByDay.end() && nav->first == d && isPrice(nav->second))
            projected.emplace_back(d, nav->second);
    }
    return projected;
}

std::vector<TxPtr> liveOf(const FundPositionCycle& cycle, std::span<const TxPtr> candidates)
{
    std::vector<TxPtr> live;
    live.reserve(candidates.size());
    for (TxPtr tx : candidates)
        if (tx->positionCycleId == cycle.id && !tx->isDeleted())
            live.push_back(tx);
    return live;
}

} // namespace

std::vector<DailyCycleProjection>
DailyCycleProjector::project(const FundPositionCycle& cycle, const std::vector<FundTransaction>& transactions,
                             std::int64_t startEpochDay, std::optional<std::int64_t> endEpochDay,
                             bool freshBaselineAtStart, const std::vector<std::int64_t>& navDays,
                             const std::map<std::int64_t, double>& navByDay, std::optional<double> leadingAnchorNav)
{
    std::vector<TxPtr> live;
    for (const auto& tx : transactions)
        if (tx.positionCycleId == cycle.id && !tx.isDeleted())
            live.push_back(&tx);
    const auto navs = projectedDays(startEpochDay, endEpochDay, navDays, navByDay);
    return walk(cycle, live, startEpochDay, endEpochDay, freshBaselineAtStart, navs, leadingAnchorNav).projections();
}

std::vector<DailyCycleProjection>
DailyCycleProjector::project(const FundPositionCycle& cycle,
                             std::span<const FundTransaction* const> liveCycleTransactions, std::int64_t startEpochDay,
                             std::optional<std::int64_t> endEpochDay, bool freshBaselineAtStart,
                             const std::vector<std::int64_t>& navDays, const std::map<std::int64_t, double>& navByDay,
                             std::optional<double> leadingAnchorNav)
{
    const auto navs = projectedDays(startEpochDay, endEpochDay, navDays, navByDay);
    return walk(cycle, liveOf(cycle, liveCycleTransactions), startEpochDay, endEpochDay, freshBaselineAtStart, navs,
                leadingAnchorNav)
        .projections();
}

DailyCycleSeries DailyCycleProjector::projectSeries(const FundPositionCycle& cycle,
                                                    std::span<const FundTransaction* const> liveCycleTransactions,
                                                    std::int64_t startEpochDay, std::optional<std::int64_t> endEpochDay,
                                                    bool freshBaselineAtStart,
                                                    std::span<const std::pair<std::int64_t, double>> navSeries,
                                                    std::optional<double> leadingAnchorNav)
{
    DailyCycleSeries out;
    projectSeries(cycle, liveCycleTransactions, startEpochDay, endEpochDay, freshBaselineAtStart, navSeries,
                  leadingAnchorNav, out);
    return out;
}

void DailyCycleProjector::projectSeries(const FundPositionCycle& cycle,
                                        std::span<const FundTransaction* const> liveCycleTransactions,
                                        std::int64_t startEpochDay, std::optional<std::int64_t> endEpochDay,
                                        bool freshBaselineAtStart,
                                        std::span<const std::pair<std::int64_t, double>> navSeries,
                                        std::optional<double> leadingAnchorNav, DailyCycleSeries& into)
{
    // The window and the priced days of the series, in place: no copy of the series.
    auto first = std::lower_bound(navSeries.begin(), navSeries.end(), startEpochDay,
                                  [](const NavPoint& p, std::int64_t day) { return p.first < day; });
    auto last = endEpochDay ? std::upper_bound(first, navSeries.end(), *endEpochDay,
                                               [](std::int64_t day, const NavPoint& p) { return day < p.first; })
                            : navSeries.end();
    std::span<const NavPoint> window(first, last);
    const bool allPriced =
        std::all_of(window.begin(), window.end(), [](const NavPoint& p) { return isPrice(p.second); });
    std::vector<NavPoint> priced;
    if (!allPriced) {
        for (const auto& p : window)
            if (isPrice(p.second))
                priced.push_back(p);
        window = priced;
    }
    walk(cycle, liveOf(cycle, liveCycleTransactions), startEpochDay, endEpochDay, freshBaselineAtStart, window,
         leadingAnchorNav, into);
}

} // namespace lkx::ledger
