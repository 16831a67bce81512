// Read-only answers: the active holding period, the realised spread questions, a holding's
// history and the holdings that are closed.
#include "app/models/StoreContext.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/StockLedgerRows.h"
#include "app/services/stockledger/StockLedgerService.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockLedgerLifecycle.h"
#include "core/ledger/stock/StockPositionMetrics.h"
#include "marketdata/model/StockDailyHistory.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace larkspur::services {

using namespace stockrows;
namespace stock = lkx::ledger::stock;

std::optional<StockActiveHoldingPeriod> StockLedgerService::activeHoldingPeriod(const std::string& stockId)
{
    const auto holding = fetchStock(stockId);
    if (!holding)
        return std::nullopt;
    const auto cycle = activeCycle(*holding);
    if (!cycle)
        return std::nullopt;
    const Facts facts = factsOfCycle(cycle->id, adapter_.stockTransactionsOfCycle(cycle->id));
    const bool noneOpening = cycle->openingTypeRaw == "NONE";

    StockActiveHoldingPeriod period{.cycleId = cycle->id,
                                    .canEditOpeningDate = !noneOpening,
                                    .canCompleteOpeningDate = !noneOpening && !cycle->openingDate,
                                    .openingCostPrice = cycle->openingCostPrice,
                                    .isNoneOpening = noneOpening};
    if (noneOpening) {
        Facts buys;
        std::copy_if(facts.begin(), facts.end(), std::back_inserter(buys),
                     [](const auto& f) { return f.typeRaw == "BUY"; });
        period.openingDate = earliestTradeDay(buys);
    } else {
        period.openingDate = cycle->openingDate;
    }
    period.openingDateUpperBound = std::min(todayEpochDay(), earliestTradeDay(facts).value_or(todayEpochDay()));
    period.availableShares =
        lkx::ledger::LedgerRounding::shares(stock::StockPositionMetrics::terminalShares(core(*cycle), core(facts)));
    return period;
}

std::optional<StockSpreadQuery> StockLedgerService::realizedSpreadQuery(const std::string& stockId) const
{
    if (!stockRangeFetcher)
        return std::nullopt;
    const auto holding = fetchStock(stockId);
    if (!holding)
        return std::nullopt;
    const Cycles cycles = cyclesOf(*holding);
    if (cycles.empty())
        return std::nullopt;
    std::map<std::string, Facts> byCycle;
    for (auto& f : adapter_.stockTransactions())
        byCycle[f.positionCycleId].push_back(std::move(f));

    StockSpreadQuery query;
    query.fetch = stockRangeFetcher;
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    for (const auto& c : cycles) {
        const Facts& facts = byCycle[c.id];
        for (const auto& f : facts) {
            if (f.deletedAt)
                continue;
            first = first ? std::min(*first, f.tradeDate) : f.tradeDate;
            last = last ? std::max(*last, f.tradeDate) : f.tradeDate;
        }
        // Soft-deleted facts stay in: the core metric skips them.
        query.cycles.emplace_back(core(c), core(facts));
    }
    if (!first)
        return std::nullopt;
    auto normalized = lkx::marketdata::model::normalizeReplayStockSecid(holding->secid);
    if (!normalized)
        return std::nullopt;
    query.normalizedSecid = std::move(*normalized);
    query.fromEpochDay = *first;
    query.toEpochDay = *last;
    return query;
}

std::optional<ExchangeFundQfqPayload> StockLedgerService::exchangeFundQfqPayload(const std::string& secid,
                                                                                 std::int64_t fromEpochDay,
                                                                                 std::int64_t toEpochDay,
                                                                                 std::stop_token stop) const
{
    const auto fetch = stockRangeFetcher;
    if (!fetch)
        return std::nullopt;
    const auto normalized = lkx::marketdata::model::normalizeReplayStockSecid(secid);
    if (!normalized)
        return std::nullopt;
    const auto payload = fetchNormalizableRange(fetch, *normalized, fromEpochDay, toEpochDay, stop);
    if (!payload)
        return std::nullopt;
    ExchangeFundQfqPayload result;
    result.normalize = payload->normalizeExecutionPrice;
    for (const auto& point : payload->range.points)
        result.pricedDays.push_back(point.epochDay);
    return result;
}

namespace {

// `clearing` is the cycle's clearing day over the same facts.
StockClosedCycleSummary closedSummary(const models::StockPositionCycleDO& cycle, const Facts& facts,
                                      std::optional<std::int64_t> clearing)
{
    const Facts live = factsOfCycle(cycle.id, facts);
    StockClosedCycleSummary summary{
        .cycleId = cycle.id,
        .walletId = cycle.walletId,
        .secid = cycle.secid,
        .closeReason = closeReason(cycle.closeReasonRaw).value_or(lkx::ledger::LedgerCloseReason::CLEARED),
        .closedAt = cycle.closedAt.value_or(0),
        .openingDate = cycle.openingDate,
        .approximationStartEpochDay = cycle.approximationStartEpochDay,
        .clearingDate = clearing,
        .openingShares = cycle.openingShares,
        .openingCostPrice = cycle.openingCostPrice,
        .transactionCount = static_cast<std::int64_t>(live.size()),
        .costUnknown = cycle.openingTypeRaw != "NONE" && !cycle.openingCostPrice};
    for (const auto& f : live)
        summary.transactionIds.push_back(f.id);
    const auto start = cycle.openingDate ? cycle.openingDate : cycle.approximationStartEpochDay;
    summary.holdingDays = FundLedgerRules::inclusiveHoldingDays(start, clearing ? clearing : closeDay(cycle));
    return summary;
}

} // namespace

StockTransactionHistory StockLedgerService::transactionHistory(const std::string& stockId)
{
    StockTransactionHistory history;
    const auto holding = fetchStock(stockId);
    if (!holding)
        return history;
    const Cycles cycles = cyclesOf(*holding);
    if (cycles.empty())
        return history;
    std::map<std::string, Facts> byCycle;
    for (auto& f : adapter_.stockTransactions())
        byCycle[f.positionCycleId].push_back(std::move(f));

    const models::StockPositionCycleDO* active = earliestOpenCycle(cycles);

    Facts all;
    for (const auto& c : cycles) {
        const Facts& facts = byCycle[c.id];
        all.insert(all.end(), facts.begin(), facts.end());
        const auto clearing = stock::StockPositionMetrics::clearingEpochDay(core(c), core(facts));
        const auto reason = closeReason(c.closeReasonRaw);
        for (const auto& f : facts) {
            if (f.deletedAt)
                continue;
            history.entries.push_back(
                {.transaction = f,
                 .cycleId = c.id,
                 .isClosedCycle = c.closedAt.has_value(),
                 .isFullExit = c.closeReasonRaw == "CLEARED" && f.typeRaw == "SELL" && clearing == f.tradeDate,
                 .closeReason = reason});
        }
        if (c.closedAt && c.closeReasonRaw)
            history.closedCycles.push_back(closedSummary(c, facts, clearing));
    }
    std::stable_sort(history.entries.begin(), history.entries.end(), [](const auto& a, const auto& b) {
        const auto& x = a.transaction;
        const auto& y = b.transaction;
        return std::tuple(x.tradeDate, x.eventSequence, FundLedgerRules::upperId(x.id)) >
               std::tuple(y.tradeDate, y.eventSequence, FundLedgerRules::upperId(y.id));
    });
    std::stable_sort(history.closedCycles.begin(), history.closedCycles.end(), [](const auto& a, const auto& b) {
        return std::pair(a.clearingDate.value_or(0), a.closedAt) > std::pair(b.clearingDate.value_or(0), b.closedAt);
    });
    if (active) {
        history.activeCycleId = active->id;
        history.activeOpeningDate = cycleStartEpochDay(*active, byCycle[active->id]);
    }
    history.cumulativeDividend = stock::StockPositionMetrics::cumulativeDividend(core(all));
    history.dividendCount = std::count_if(all.begin(), all.end(),
                                          [](const auto& f) { return !f.deletedAt && f.typeRaw == "CASH_DIVIDEND"; });
    return history;
}

std::set<std::string> StockLedgerService::closedHoldingStockIds()
{
    std::map<std::string, bool> allClosed;
    for (const auto& c : adapter_.stockCycles()) {
        if (c.deletedAt || !c.stockId)
            continue;
        auto [it, fresh] = allClosed.try_emplace(*c.stockId, true);
        it->second = it->second && c.closedAt.has_value();
    }
    std::set<std::string> ids;
    for (const auto& [id, closed] : allClosed)
        if (closed)
            ids.insert(id);
    return ids;
}

} // namespace larkspur::services
