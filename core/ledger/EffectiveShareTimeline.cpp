#include "core/ledger/EffectiveShareTimeline.h"

#include "core/ledger/LedgerEventOrder.h"
#include "core/ledger/LedgerRounding.h"

#include <algorithm>
#include <map>

namespace lkx::ledger {

namespace {

double shareChange(const FundTransaction& tx)
{
    switch (tx.type) {
    case LedgerTransactionType::BUY:
        return tx.shares.value_or(0.0);
    case LedgerTransactionType::SELL:
        return -tx.shares.value_or(0.0);
    case LedgerTransactionType::DIVIDEND_REINVEST:
        return tx.addedShares.value_or(0.0);
    case LedgerTransactionType::CASH_DIVIDEND:
        return 0.0;
    }
    return 0.0;
}

std::optional<double> dividendAmount(const FundTransaction& tx)
{
    switch (tx.type) {
    case LedgerTransactionType::DIVIDEND_REINVEST:
        if (tx.dividendAmount)
            return *tx.dividendAmount;
        return tx.addedShares.value_or(0.0) * tx.reinvestNav.value_or(0.0);
    case LedgerTransactionType::CASH_DIVIDEND:
        return tx.cashDividendAmount;
    default:
        return std::nullopt;
    }
}

} // namespace

std::vector<EffectiveSharePoint> EffectiveShareTimeline::build(const FundPositionCycle& cycle,
                                                               const std::vector<FundTransaction>& transactions,
                                                               const std::vector<std::int64_t>& navDates)
{
    std::vector<const FundTransaction*> live;
    for (const auto& tx : transactions)
        if (tx.positionCycleId == cycle.id && !tx.isDeleted())
            live.push_back(&tx);

    std::vector<const FundTransaction*> events;
    for (const FundTransaction* tx : live)
        if (tx->navDate)
            events.push_back(tx);
    const LedgerEventOrder::Comparator less;
    std::stable_sort(events.begin(), events.end(),
                     [&](const FundTransaction* a, const FundTransaction* b) { return less(*a, *b); });

    // The same events by NAV day, keeping the canonical order within a day, for the ending counts.
    std::vector<const FundTransaction*> byNavDay = events;
    std::stable_sort(byNavDay.begin(), byNavDay.end(),
                     [](const FundTransaction* a, const FundTransaction* b) { return *a->navDate < *b->navDate; });

    std::vector<std::int64_t> days;
    for (std::int64_t d : navDates)
        if (d > 0)
            days.push_back(d);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

    std::map<std::int64_t, double> dividends;
    for (const FundTransaction* tx : live) {
        if (!tx->exDividendDate)
            continue;
        const auto amount = dividendAmount(*tx);
        if (!amount || *amount == 0.0)
            continue;
        double& entry = dividends[*tx->exDividendDate];
        entry = LedgerRounding::money(entry + *amount);
    }

    std::vector<EffectiveSharePoint> points;
    double running = cycle.openingShares;
    std::size_t cursor = 0;
    std::size_t dayCursor = 0;
    for (std::int64_t day : days) {
        if (cycle.openingDate && day < *cycle.openingDate)
            continue;
        for (; cursor < events.size() && *events[cursor]->navDate < day; ++cursor)
            running += shareChange(*events[cursor]);
        while (dayCursor < byNavDay.size() && *byNavDay[dayCursor]->navDate < day)
            ++dayCursor;
        double ending = running;
        for (std::size_t i = dayCursor; i < byNavDay.size() && *byNavDay[i]->navDate == day; ++i)
            ending += shareChange(*byNavDay[i]);
        const auto dividend = dividends.find(day);
        points.push_back({day, LedgerRounding::shares(running), LedgerRounding::shares(ending),
                          dividend != dividends.end() ? dividend->second : 0.0});
    }
    return points;
}

std::vector<std::int64_t> EffectiveShareTimeline::frozenEpochDays(std::optional<std::int64_t> draftNavDate,
                                                                  const std::vector<std::int64_t>& navDates)
{
    std::vector<std::int64_t> frozen;
    if (!draftNavDate)
        return frozen;
    for (std::int64_t d : navDates)
        if (d > *draftNavDate)
            frozen.push_back(d);
    std::sort(frozen.begin(), frozen.end());
    return frozen;
}

} // namespace lkx::ledger
