#include "core/ledger/stock/StockCycleIntervalResolver.h"

#include "core/common/Days.h"
#include "core/ledger/stock/StockFactOrder.h"

#include <algorithm>
#include <unordered_map>

namespace lkx::ledger::stock {

namespace {

using Resolver = StockCycleIntervalResolver;
using FactList = std::vector<const StockTransaction*>;

constexpr double kTolerance = Resolver::kShareTolerance;

double shareDelta(const StockTransaction& f)
{
    switch (f.type) {
    case StockTransactionType::BUY:
        return f.quantity.value_or(0.0);
    case StockTransactionType::SELL:
        return -f.quantity.value_or(0.0);
    case StockTransactionType::CASH_DIVIDEND:
        break;
    }
    return 0.0;
}

// Both take live facts already in replay order.
double terminalOf(const StockPositionCycle& cycle, const FactList& ordered)
{
    double balance = cycle.openingShares;
    for (const auto* f : ordered)
        balance += shareDelta(*f);
    return balance;
}

std::optional<std::int64_t> clearingOf(const StockPositionCycle& cycle, const FactList& ordered)
{
    double balance = cycle.openingShares;
    std::optional<std::int64_t> candidate;
    std::size_t i = 0;
    while (i < ordered.size()) {
        const std::int64_t day = ordered[i]->tradeDate;
        const double before = balance;
        for (; i < ordered.size() && ordered[i]->tradeDate == day; ++i)
            balance += shareDelta(*ordered[i]);
        if (before > kTolerance && balance <= kTolerance)
            candidate = day;
    }
    return candidate;
}

struct Draft {
    const StockPositionCycle* cycle = nullptr;
    std::int64_t start = 0;
    StartKind startKind{};
    std::optional<std::int64_t> end;
};

Resolver::Failed failed(std::vector<std::string> ids, Issue issue) { return Resolver::Failed{std::move(ids), issue}; }

struct Start {
    std::int64_t day;
    StartKind kind;
};

std::optional<Start> startOf(const StockPositionCycle& cycle, const FactList& facts)
{
    if (cycle.openingDate)
        return Start{*cycle.openingDate, StartKind::OPENING_DATE};
    switch (cycle.openingType) {
    case LedgerOpeningType::NONE: {
        std::optional<std::int64_t> first;
        for (const auto* f : facts)
            if (f->type == StockTransactionType::BUY && (!first || f->tradeDate < *first))
                first = f->tradeDate;
        if (first)
            return Start{*first, StartKind::FIRST_BUY_DATE};
        return std::nullopt;
    }
    case LedgerOpeningType::EXISTING_HOLDING:
    case LedgerOpeningType::MIGRATED:
        if (cycle.approximationStartEpochDay)
            return Start{*cycle.approximationStartEpochDay, StartKind::APPROXIMATION_ANCHOR};
        return std::nullopt;
    case LedgerOpeningType::CALIBRATED:
        // A calibrated successor starts on the market day it was entered, never on its anchor.
        if (cycle.openedAt > 0)
            return Start{common::chinaEpochDay(cycle.openedAt), StartKind::CALIBRATION_DAY};
        return std::nullopt;
    }
    return std::nullopt;
}

// Own end day: nothing for an open cycle, an issue when a closed cycle has none.
std::variant<std::optional<std::int64_t>, Issue> ownEndOf(const StockPositionCycle& cycle, const FactList& facts)
{
    if (!cycle.closeReason)
        return std::optional<std::int64_t>{};
    switch (*cycle.closeReason) {
    case LedgerCloseReason::CLEARED: {
        const FactList ordered = StockFactOrder::live(facts);
        if (auto day = clearingOf(cycle, ordered))
            return std::optional<std::int64_t>{day};
        return terminalOf(cycle, ordered) > kTolerance ? Issue::POSITIVE_SHARES_AFTER_CLEAR
                                                       : Issue::MISSING_END_DATE;
    }
    case LedgerCloseReason::CALIBRATED:
    case LedgerCloseReason::MANUAL:
        if (cycle.closedAt)
            return std::optional<std::int64_t>{common::chinaEpochDay(*cycle.closedAt)};
        return Issue::MISSING_END_DATE;
    }
    return Issue::MISSING_END_DATE;
}

EndKind endKindOf(const Draft& d)
{
    if (!d.end || !d.cycle->closeReason)
        return EndKind::OPEN;
    switch (*d.cycle->closeReason) {
    case LedgerCloseReason::MANUAL:
        return EndKind::MANUAL_APPROX_END;
    case LedgerCloseReason::CALIBRATED:
        return EndKind::CALIBRATION_CUTOFF;
    case LedgerCloseReason::CLEARED:
        return EndKind::CLEARED_SELL_DATE;
    }
    return EndKind::OPEN;
}

void resolveSecurity(std::string_view walletId, std::string_view secid,
                     const std::vector<const StockPositionCycle*>& group,
                     const std::unordered_map<std::string_view, FactList>& factsByCycle,
                     std::vector<Resolver::Outcome>& out)
{
    static const FactList kNoFacts;
    std::vector<Draft> drafts;
    drafts.reserve(group.size());
    for (const auto* cycle : group) {
        const auto it = factsByCycle.find(cycle->id);
        const FactList& facts = it == factsByCycle.end() ? kNoFacts : it->second;
        const auto start = startOf(*cycle, facts);
        if (!start) {
            out.emplace_back(failed({cycle->id}, Issue::MISSING_START_DATE));
            return;
        }
        auto end = ownEndOf(*cycle, facts);
        if (const auto* issue = std::get_if<Issue>(&end)) {
            out.emplace_back(failed({cycle->id}, *issue));
            return;
        }
        drafts.push_back(Draft{cycle, start->day, start->kind, std::get<std::optional<std::int64_t>>(end)});
    }

    std::vector<std::string> openIds;
    for (const auto& d : drafts)
        if (!d.end)
            openIds.push_back(d.cycle->id);
    if (openIds.size() >= 2) {
        out.emplace_back(failed(std::move(openIds), Issue::CYCLE_OVERLAP));
        return;
    }

    std::stable_sort(drafts.begin(), drafts.end(), [](const Draft& a, const Draft& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.cycle->openedAt != b.cycle->openedAt)
            return a.cycle->openedAt < b.cycle->openedAt;
        return a.cycle->id < b.cycle->id;
    });

    // A calibration ends the old cycle on the day before its calibrated successor starts.
    for (std::size_t i = 0; i + 1 < drafts.size(); ++i) {
        Draft& d = drafts[i];
        const Draft& next = drafts[i + 1];
        if (d.cycle->closeReason == LedgerCloseReason::CALIBRATED && d.end &&
            next.cycle->openingType == LedgerOpeningType::CALIBRATED && *d.end == next.start)
            d.end = *d.end - 1;
    }

    std::vector<Resolver::Outcome> resolved;
    resolved.reserve(drafts.size());
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        const Draft& d = drafts[i];
        if (i > 0) {
            // An open cycle runs to the present, so any cycle sorted after it overlaps it.
            const Draft& prev = drafts[i - 1];
            if (!prev.end || d.start <= *prev.end) {
                out.emplace_back(failed({prev.cycle->id, d.cycle->id}, Issue::CYCLE_OVERLAP));
                return;
            }
        }
        resolved.emplace_back(Resolver::Resolved{CycleInterval{d.cycle->id, std::string(walletId),
                                                               std::string(secid), d.start, d.end, d.startKind,
                                                               endKindOf(d)}});
    }
    for (auto& o : resolved)
        out.push_back(std::move(o));
}

FactList liveFacts(std::span<const StockTransaction> facts) { return StockFactOrder::live(facts); }

} // namespace

std::vector<Resolver::Outcome> StockCycleIntervalResolver::resolveWallet(std::string_view walletId,
                                                                        std::span<const StockPositionCycle> cycles,
                                                                        std::span<const StockTransaction> facts)
{
    std::vector<const StockPositionCycle*> kept;
    for (const auto& c : cycles)
        if (c.walletId == walletId && !c.isDeleted())
            kept.push_back(&c);
    if (kept.empty())
        return {};

    // One pass over the facts: each live fact goes to the kept cycle it names, in input order.
    std::unordered_map<std::string_view, FactList> factsByCycle;
    factsByCycle.reserve(kept.size());
    for (const auto* c : kept)
        factsByCycle.try_emplace(c->id);
    for (const auto& f : facts) {
        if (f.isDeleted())
            continue;
        const auto it = factsByCycle.find(f.positionCycleId);
        if (it != factsByCycle.end())
            it->second.push_back(&f);
    }

    std::vector<std::pair<std::string_view, std::vector<const StockPositionCycle*>>> groups;
    std::unordered_map<std::string_view, std::size_t> groupIndex;
    for (const auto* c : kept) {
        const auto [it, inserted] = groupIndex.try_emplace(c->secid, groups.size());
        if (inserted)
            groups.emplace_back(c->secid, std::vector<const StockPositionCycle*>{});
        groups[it->second].second.push_back(c);
    }

    std::vector<Outcome> out;
    out.reserve(kept.size());
    for (const auto& [secid, group] : groups)
        resolveSecurity(walletId, secid, group, factsByCycle, out);
    return out;
}

std::optional<std::int64_t> StockCycleIntervalResolver::clearingEpochDay(const StockPositionCycle& cycle,
                                                                         std::span<const StockTransaction> cycleFacts)
{
    return clearingOf(cycle, liveFacts(cycleFacts));
}

double StockCycleIntervalResolver::terminalShares(const StockPositionCycle& cycle,
                                                  std::span<const StockTransaction> cycleFacts)
{
    return terminalOf(cycle, liveFacts(cycleFacts));
}

} // namespace lkx::ledger::stock
