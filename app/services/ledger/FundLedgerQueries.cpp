// Read-only answers over the fund ledger: closed holdings, display kinds, historical positions,
// the open holding period and lifetime return, and the drafts that wait too long.
#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/FundLedgerViews.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/performance/FundLifetimeReturnCalculator.h"

#include <algorithm>
#include <unordered_map>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

namespace {

bool allowsOpeningDateEdit(const models::FundPositionCycle& cycle)
{
    return cycle.openingTypeRaw == "EXISTING_HOLDING" || cycle.openingTypeRaw == "MIGRATED";
}

} // namespace

std::optional<ClearedCycleFacts> ClearedCycleFacts::of(const models::FundPositionCycle& cycle,
                                                       std::span<const models::FundTransaction> transactions)
{
    std::vector<const models::FundTransaction*> picked;
    picked.reserve(transactions.size());
    for (const auto& t : transactions)
        picked.push_back(&t);
    return of(cycle, picked);
}

std::optional<ClearedCycleFacts> ClearedCycleFacts::of(const models::FundPositionCycle& cycle,
                                                       std::span<const models::FundTransaction* const> transactions)
{
    if (cycle.closeReasonRaw != "CLEARED")
        return std::nullopt;
    std::vector<ledger::FundTransaction> facts;
    facts.reserve(transactions.size());
    for (const auto* t : transactions)
        facts.push_back(StoredLedgerConversion::coreTransaction(*t));
    ledger::CycleProjection projection;
    try {
        projection = ledger::LedgerReplayEngine::replay(StoredLedgerConversion::coreCycle(cycle), facts);
    } catch (const ledger::LedgerError&) {
        return std::nullopt;
    }
    if (projection.currentShares > ledger::kShareEpsilon)
        return std::nullopt;
    const models::FundTransaction* clearing = nullptr;
    for (const auto* t : transactions)
        if (t->typeRaw == "SELL" && (!clearing || FundLedgerRules::transactionPrecedes(*clearing, *t)))
            clearing = t;
    if (!clearing)
        return std::nullopt;
    return ClearedCycleFacts{std::move(projection), *clearing};
}

std::set<std::string> FundLedgerService::closedHoldingFundIds()
{
    std::unordered_map<std::string, std::vector<bool>> byFund;
    std::unordered_map<std::string, std::vector<bool>> byAccountAndCode;
    bool anyLive = false;
    for (const auto& c : adapter_.cycles()) {
        if (c.deletedAt)
            continue;
        anyLive = true;
        const bool closed = c.closedAt.has_value();
        if (c.fundId)
            byFund[FundLedgerRules::lowerId(*c.fundId)].push_back(closed);
        else
            byAccountAndCode[FundLedgerRules::upperId(c.walletId) + "|" + c.fundCode].push_back(closed);
    }
    std::set<std::string> closedIds;
    if (!anyLive)
        return closedIds;
    for (const auto& fund : context_.fetch<models::Fund>()) {
        std::vector<bool> states;
        if (auto it = byFund.find(FundLedgerRules::lowerId(fund.id)); it != byFund.end())
            states = it->second;
        const std::string key = FundLedgerRules::upperId(fund.walletId.value_or("")) + "|" + fund.code;
        if (auto it = byAccountAndCode.find(key); it != byAccountAndCode.end())
            states.insert(states.end(), it->second.begin(), it->second.end());
        if (!states.empty() && std::ranges::all_of(states, [](bool closed) { return closed; }))
            closedIds.insert(fund.id);
    }
    return closedIds;
}

std::map<std::string, FundTransactionDisplayKind> FundLedgerService::transactionDisplayKinds()
{
    // One pass over the facts and one replay per cleared cycle: the grouping keeps it linear.
    std::map<std::string, FundTransactionDisplayKind> kinds;
    const auto rows = adapter_.transactions();
    std::unordered_map<std::string, std::vector<const models::FundTransaction*>> byCycle;
    for (const auto& t : rows) {
        if (t.deletedAt)
            continue;
        kinds.emplace(t.id, FundTransactionDisplayKind::fromTypeRaw(t.typeRaw));
        byCycle[FundLedgerRules::lowerId(t.positionCycleId)].push_back(&t);
    }
    for (const auto& cycle : adapter_.cycles()) {
        if (cycle.deletedAt || cycle.closeReasonRaw != "CLEARED")
            continue;
        const auto group = byCycle.find(cycle.id);
        if (group == byCycle.end())
            continue;
        if (auto cleared = ClearedCycleFacts::of(cycle, group->second))
            kinds[cleared->clearingTransaction.id] =
                FundTransactionDisplayKind::of(FundTransactionDisplayKind::Kind::fullExit);
    }
    return kinds;
}

std::vector<HistoricalFundPosition> FundLedgerService::historicalFundPositions(const std::string& walletId)
{
    const std::string wallet = FundLedgerRules::lowerId(walletId);
    std::vector<HistoricalFundPosition> positions;
    std::optional<std::unordered_map<std::string, std::string>> watchedNames;
    for (const auto& cycle : context_.fetch<models::FundPositionCycle>(
             {.where = "walletId = ? AND deletedAt IS NULL AND closeReasonRaw = 'CLEARED' AND closedAt IS NOT NULL",
           .params = {wallet},
           .orderBy = "rowid"})) {
        std::vector<models::FundTransaction> facts;
        for (auto& t : adapter_.transactionsOfCycle(cycle.id))
            if (!t.deletedAt)
                facts.push_back(std::move(t));
        std::ranges::stable_sort(facts, FundLedgerRules::transactionPrecedes);
        auto cleared = ClearedCycleFacts::of(cycle, facts);
        if (!cleared)
            continue;

        std::string name;
        for (auto it = facts.rbegin(); it != facts.rend() && name.empty(); ++it) {
            if (!it->sourceDraftId)
                continue;
            if (auto draft = adapter_.draft(FundLedgerRules::lowerId(*it->sourceDraftId)); draft && draft->fundName)
                name = std::string(lkx::common::trimLedgerWhiteSpace(*draft->fundName));
        }
        if (name.empty()) {
            if (!watchedNames) {
                watchedNames.emplace();
                for (const auto& w : fetchWatched())
                    if (w.kind == "fund")
                        watchedNames->emplace(w.code, w.name);
            }
            auto watched = watchedNames->find(cycle.fundCode);
            name = watched != watchedNames->end() ? watched->second : cycle.fundCode;
        }

        const auto& sell = cleared->clearingTransaction;
        const auto clearingDate = sell.confirmationDate ? sell.confirmationDate
                                  : sell.navDate        ? sell.navDate
                                                        : sell.orderDate;
        const auto openingDate = FundLedgerRules::resolvedOpeningDate(cycle, facts);
        HistoricalFundPosition position{.id = cycle.id,
                                        .walletId = cycle.walletId,
                                        .fundCode = cycle.fundCode,
                                        .fundName = std::move(name),
                                        .openingDate = openingDate,
                                        .clearingDate = clearingDate,
                                        .clearingShares = sell.shares,
                                        .netProceeds = sell.netProceeds,
                                        .realizedProfit = cleared->projection.realizedSellProfit,
                                        .holdingDays = FundLedgerRules::inclusiveHoldingDays(openingDate, clearingDate),
                                        .transactionCount = static_cast<std::int64_t>(facts.size()),
                                        .transactions = std::move(facts),
                                        .clearingTransactionId = sell.id,
                                        .closedAt = *cycle.closedAt};
        positions.push_back(std::move(position));
    }
    std::ranges::stable_sort(positions, [](const HistoricalFundPosition& a, const HistoricalFundPosition& b) {
        const auto dayA = a.clearingDate.value_or(FundLedgerRules::kNoDayEarliest);
        const auto dayB = b.clearingDate.value_or(FundLedgerRules::kNoDayEarliest);
        if (dayA != dayB)
            return dayA > dayB;
        if (a.closedAt != b.closedAt)
            return a.closedAt > b.closedAt;
        return FundLedgerRules::upperId(a.id) > FundLedgerRules::upperId(b.id);
    });
    return positions;
}

std::optional<FundHoldingPeriod> FundLedgerService::activeHoldingPeriod(const std::string& fundId)
{
    const auto cycle = openCycleOfFund(fundId);
    if (!cycle)
        return std::nullopt;
    std::vector<models::FundTransaction> facts;
    for (auto& t : adapter_.transactionsOfCycle(cycle->id))
        if (!t.deletedAt)
            facts.push_back(std::move(t));
    const bool editable = allowsOpeningDateEdit(*cycle);
    return FundHoldingPeriod{.cycleId = cycle->id,
                             .openingDate = FundLedgerRules::resolvedOpeningDate(*cycle, facts),
                             .canCompleteOpeningDate = editable && !cycle->openingDate,
                             .canEditOpeningDate = editable,
                             .openingDateUpperBound = openingDateUpperBound(cycle->id)};
}

std::optional<std::int64_t> FundLedgerService::openingDateUpperBound(const std::string& cycleId)
{
    const auto cycle = liveCycle(cycleId);
    if (!cycle)
        return std::nullopt;
    // Soft-deleted facts go to the core as they are; it skips them itself.
    std::vector<ledger::FundTransaction> facts;
    for (const auto& t : adapter_.transactionsOfCycle(cycle->id))
        facts.push_back(StoredLedgerConversion::coreTransaction(t));
    return ledger::LedgerCommandPlanner::openingDateUpperBound(cycle->id, facts, todayEpochDay());
}

std::optional<std::int64_t> FundLedgerService::activeHoldingDays(const std::string& fundId, std::int64_t asOf)
{
    const auto period = activeHoldingPeriod(fundId);
    if (!period)
        return std::nullopt;
    return FundLedgerRules::inclusiveHoldingDays(period->openingDate, asOf);
}

std::optional<lkx::performance::FundLifetimeReturnSummary>
FundLedgerService::fundLifetimeReturnSummary(const std::string& fundId, std::optional<double> latestNav,
                                             std::optional<std::int64_t> priceEpochDay)
{
    // The anchor may be a closed cycle: a fund sold out still has a lifetime return.
    const auto anchor = context_.fetchOne<models::FundPositionCycle>({.where = "fundId = ? AND deletedAt IS NULL",
                                                                      .params = {FundLedgerRules::lowerId(fundId)},
                                                                      .orderBy = "rowid"});
    if (!anchor)
        return std::nullopt;
    std::vector<models::FundPositionCycle> cycles;
    std::set<std::string> cycleIds;
    bool exchangePriced = false;
    for (auto& c : adapter_.cyclesOfFund(anchor->walletId, anchor->fundCode)) {
        if (c.deletedAt)
            continue;
        exchangePriced = exchangePriced || c.pricingVenueRaw == "EXCHANGE";
        cycleIds.insert(c.id);
        cycles.push_back(std::move(c));
    }
    std::vector<ledger::FundTransaction> facts;
    for (const auto& t :
         context_.fetch<models::FundTransaction>({.where = "walletId = ? AND fundCode = ? AND deletedAt IS NULL",
         .params = {anchor->walletId, anchor->fundCode},
         .orderBy = "rowid"}))
        if (cycleIds.contains(FundLedgerRules::lowerId(t.positionCycleId)))
            facts.push_back(StoredLedgerConversion::coreTransaction(t));
    const auto& calculator = lkx::performance::FundLifetimeReturnCalculator::shared();
    // A listed holding is priced by closes this calculator does not see; only its dividends count.
    if (exchangePriced)
        return calculator.dividendFacts(facts);
    std::vector<ledger::FundPositionCycle> coreCycles;
    for (const auto& c : cycles)
        coreCycles.push_back(StoredLedgerConversion::coreCycle(c));
    return calculator.forNavFund(FundLedgerRules::lowerId(anchor->walletId), anchor->fundCode, coreCycles, facts,
                                 latestNav, priceEpochDay);
}

std::vector<models::FundTransactionDraft> FundLedgerService::draftsNeedingStaleNotification(std::int64_t maxAgeMs)
{
    const std::int64_t now = nowMs();
    std::vector<models::FundTransactionDraft> stale;
    for (auto& d : context_.fetch<models::FundTransactionDraft>(
             {.where =
                  "statusRaw = 'READY_TO_CONFIRM' AND deletedAt IS NULL AND notifiedAt IS NULL AND readyAt IS NOT NULL",
           .orderBy = "rowid"}))
        if (now - *d.readyAt > maxAgeMs)
            stale.push_back(std::move(d));
    return stale;
}

void FundLedgerService::markDraftsNotified(const std::vector<std::string>& ids)
{
    std::set<std::string> seen;
    std::vector<models::FundTransactionDraft> marked;
    for (const auto& id : ids) {
        const std::string lower = FundLedgerRules::lowerId(id);
        if (!seen.insert(lower).second)
            continue;
        if (auto d = adapter_.draft(lower); d && !d->notifiedAt)
            marked.push_back(std::move(*d));
    }
    if (marked.empty())
        return;
    const std::int64_t now = nowMs();
    for (auto& d : marked) {
        d.notifiedAt = now;
        d.updatedAt = now;
    }
    commit({.drafts = std::move(marked)});
}

} // namespace larkspur::services
