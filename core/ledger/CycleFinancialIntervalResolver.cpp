#include "core/ledger/CycleFinancialIntervalResolver.h"

#include "core/common/Days.h"
#include "core/ledger/LedgerRounding.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace lkx::ledger {

namespace {

using Resolver = CycleFinancialIntervalResolver;
using TxList = std::vector<const FundTransaction*>;

struct Start {
    std::int64_t epochDay = 0;
    CycleIntervalStartKind kind{};
};

// The end a cycle has by itself, before its neighbours are looked at.
struct OwnEnd {
    std::optional<std::int64_t> epochDay{}; // absent: open
    std::optional<CycleIntervalIssue> failure{};
};

struct Draft {
    const FundPositionCycle* cycle = nullptr;
    std::int64_t start = 0;
    CycleIntervalStartKind startKind{};
    std::optional<std::int64_t> ownEnd{};
};

double shareEffect(const FundTransaction& tx)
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

std::optional<Start> resolveStart(const FundPositionCycle& cycle, const TxList& txs)
{
    if (cycle.openingDate)
        return Start{*cycle.openingDate, CycleIntervalStartKind::OPENING_DATE};
    switch (cycle.openingType) {
    case LedgerOpeningType::EXISTING_HOLDING:
    case LedgerOpeningType::MIGRATED:
        if (cycle.approximationStartEpochDay)
            return Start{*cycle.approximationStartEpochDay, CycleIntervalStartKind::APPROXIMATION_ANCHOR};
        return std::nullopt;
    case LedgerOpeningType::CALIBRATED:
        if (cycle.openedAt >= 1)
            return Start{common::chinaEpochDay(cycle.openedAt), CycleIntervalStartKind::CALIBRATION_DAY};
        return std::nullopt;
    case LedgerOpeningType::NONE:
        break;
    }
    std::optional<std::int64_t> first;
    for (const FundTransaction* tx : txs) {
        if (tx->type != LedgerTransactionType::BUY)
            continue;
        const auto day = tx->confirmationDate ? tx->confirmationDate : tx->navDate ? tx->navDate : tx->orderDate;
        if (day && (!first || *day < *first))
            first = day;
    }
    if (!first)
        return std::nullopt;
    return Start{*first, CycleIntervalStartKind::FIRST_BUY_DATE};
}

// Ascending by NAV day (absent as `absentDay`), creation time and id; stable.
void sortByNavDay(TxList& txs, std::int64_t absentDay)
{
    std::stable_sort(txs.begin(), txs.end(), [absentDay](const FundTransaction* a, const FundTransaction* b) {
        const std::int64_t da = a->navDate.value_or(absentDay);
        const std::int64_t db = b->navDate.value_or(absentDay);
        if (da != db)
            return da < db;
        if (a->createdAt != b->createdAt)
            return a->createdAt < b->createdAt;
        return a->id < b->id;
    });
}

// The last NAV day after whose events the shares went from positive to none.
std::optional<std::int64_t> shareClearingEpochDay(const FundPositionCycle& cycle, const TxList& txs)
{
    TxList events;
    for (const FundTransaction* tx : txs)
        if (tx->navDate)
            events.push_back(tx);
    sortByNavDay(events, 0);
    double running = cycle.openingShares;
    std::optional<std::int64_t> found;
    for (std::size_t i = 0; i < events.size();) {
        const std::int64_t day = *events[i]->navDate;
        const double before = running;
        for (; i < events.size() && *events[i]->navDate == day; ++i)
            running += shareEffect(*events[i]);
        if (before > kShareEpsilon && running <= kShareEpsilon)
            found = day;
    }
    return found;
}

double endingShares(const FundPositionCycle& cycle, const TxList& txs)
{
    TxList ordered = txs;
    sortByNavDay(ordered, std::numeric_limits<std::int64_t>::max());
    double shares = cycle.openingShares;
    for (const FundTransaction* tx : ordered)
        shares += shareEffect(*tx);
    return shares;
}

OwnEnd ownEnd(const FundPositionCycle& cycle, const TxList& txs)
{
    if (!cycle.closeReason)
        return {};
    switch (*cycle.closeReason) {
    case LedgerCloseReason::CALIBRATED:
    case LedgerCloseReason::MANUAL:
        if (cycle.closedAt)
            return {common::chinaEpochDay(*cycle.closedAt), std::nullopt};
        return {std::nullopt, CycleIntervalIssue::MISSING_END_DATE};
    case LedgerCloseReason::CLEARED:
        if (const auto day = shareClearingEpochDay(cycle, txs))
            return {day, std::nullopt};
        if (endingShares(cycle, txs) > kShareEpsilon)
            return {std::nullopt, CycleIntervalIssue::POSITIVE_SHARES_AFTER_CLEAR};
        return {std::nullopt, CycleIntervalIssue::MISSING_END_DATE};
    }
    return {};
}

CycleIntervalEndKind endKind(const Draft& draft)
{
    if (!draft.ownEnd)
        return CycleIntervalEndKind::OPEN;
    if (draft.cycle->closeReason == LedgerCloseReason::MANUAL)
        return CycleIntervalEndKind::MANUAL_APPROX_END;
    if (draft.cycle->closeReason == LedgerCloseReason::CALIBRATED)
        return CycleIntervalEndKind::CALIBRATION_CUTOFF;
    return CycleIntervalEndKind::CLEARED_SELL_DATE;
}

Resolver::Failed failed(std::vector<std::string> ids, CycleIntervalIssue issue)
{
    return Resolver::Failed{std::move(ids), issue};
}

// The live transactions of the wallet, grouped by cycle id once, each group in the given order.
using TxByCycle = std::unordered_map<std::string_view, TxList>;

void resolveFund(const std::string& walletId, const std::string& fundCode,
                 const std::vector<const FundPositionCycle*>& cycles, const TxByCycle& txByCycle,
                 std::vector<Resolver::Outcome>& out)
{
    std::vector<Draft> drafts;
    drafts.reserve(cycles.size());
    TxList txs;
    for (const FundPositionCycle* cycle : cycles) {
        txs.clear();
        if (const auto it = txByCycle.find(cycle->id); it != txByCycle.end())
            for (const FundTransaction* tx : it->second)
                if (tx->fundCode == fundCode)
                    txs.push_back(tx);

        const auto start = resolveStart(*cycle, txs);
        if (!start) {
            out.emplace_back(failed({cycle->id}, CycleIntervalIssue::MISSING_START_DATE));
            return;
        }
        const OwnEnd end = ownEnd(*cycle, txs);
        if (end.failure) {
            out.emplace_back(failed({cycle->id}, *end.failure));
            return;
        }
        // A closing day before the cycle's own first day is no usable last day.
        if (end.epochDay && *end.epochDay < start->epochDay) {
            out.emplace_back(failed({cycle->id}, CycleIntervalIssue::MISSING_END_DATE));
            return;
        }
        drafts.push_back({cycle, start->epochDay, start->kind, end.epochDay});
    }

    std::stable_sort(drafts.begin(), drafts.end(), [](const Draft& a, const Draft& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.cycle->openedAt != b.cycle->openedAt)
            return a.cycle->openedAt < b.cycle->openedAt;
        return a.cycle->id < b.cycle->id;
    });

    // A calibrated-away cycle ends the day before its calibrated successor begins, unless that
    // would end it before its own start; then the two overlap and the fund fails below.
    for (std::size_t i = 0; i + 1 < drafts.size(); ++i) {
        Draft& d = drafts[i];
        const Draft& next = drafts[i + 1];
        if (d.cycle->closeReason == LedgerCloseReason::CALIBRATED && d.ownEnd &&
            next.cycle->openingType == LedgerOpeningType::CALIBRATED && *d.ownEnd == next.start &&
            *d.ownEnd - 1 >= d.start)
            d.ownEnd = *d.ownEnd - 1;
    }

    // A fresh cycle bought on the day the previous one ended begins the next day, unless it
    // also ends that day.
    for (std::size_t i = 0; i + 1 < drafts.size(); ++i) {
        const Draft& d = drafts[i];
        Draft& next = drafts[i + 1];
        if (d.ownEnd && *d.ownEnd == next.start && next.cycle->openingType == LedgerOpeningType::NONE &&
            next.cycle->openingShares <= kShareEpsilon &&
            (next.startKind == CycleIntervalStartKind::FIRST_BUY_DATE ||
             next.startKind == CycleIntervalStartKind::OPENING_DATE) &&
            (!next.ownEnd || *next.ownEnd >= next.start + 1))
            next.start = next.start + 1;
    }

    const std::size_t firstOutcome = out.size();
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        // An open cycle has no last day, so any cycle after it overlaps it.
        if (i > 0 && (!drafts[i - 1].ownEnd || drafts[i].start <= *drafts[i - 1].ownEnd)) {
            out.resize(firstOutcome);
            out.emplace_back(failed({drafts[i - 1].cycle->id, drafts[i].cycle->id}, CycleIntervalIssue::CYCLE_OVERLAP));
            return;
        }
        const Draft& d = drafts[i];
        out.emplace_back(Resolver::Resolved{
            CycleFinancialInterval{d.cycle->id, walletId, fundCode, d.start, d.ownEnd, d.startKind, endKind(d)}});
    }
}

} // namespace

std::vector<Resolver::Outcome>
CycleFinancialIntervalResolver::resolveWallet(const std::string& walletId, const std::vector<FundPositionCycle>& cycles,
                                              const std::vector<FundTransaction>& transactions)
{
    std::vector<std::pair<std::string_view, std::vector<const FundPositionCycle*>>> funds;
    std::unordered_map<std::string_view, std::size_t> fundIndex;
    std::unordered_set<std::string_view> liveCycleIds;
    for (const auto& cycle : cycles) {
        if (cycle.walletId != walletId || cycle.isDeleted())
            continue;
        const auto [it, inserted] = fundIndex.try_emplace(cycle.fundCode, funds.size());
        if (inserted)
            funds.emplace_back(cycle.fundCode, std::vector<const FundPositionCycle*>{});
        funds[it->second].second.push_back(&cycle);
        liveCycleIds.insert(cycle.id);
    }

    TxByCycle txByCycle;
    for (const auto& tx : transactions)
        if (tx.walletId == walletId && !tx.isDeleted() && liveCycleIds.contains(tx.positionCycleId))
            txByCycle[tx.positionCycleId].push_back(&tx);

    std::vector<Outcome> out;
    for (const auto& [fundCode, fundCycles] : funds)
        resolveFund(walletId, std::string(fundCode), fundCycles, txByCycle, out);
    return out;
}

std::optional<std::int64_t>
CycleFinancialIntervalResolver::startEpochDay(const FundPositionCycle& cycle,
                                              const std::vector<FundTransaction>& transactions)
{
    TxList txs;
    for (const auto& tx : transactions)
        if (tx.positionCycleId == cycle.id && !tx.isDeleted())
            txs.push_back(&tx);
    const auto start = resolveStart(cycle, txs);
    if (!start)
        return std::nullopt;
    return start->epochDay;
}

} // namespace lkx::ledger
