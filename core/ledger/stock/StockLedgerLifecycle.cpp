#include "core/ledger/stock/StockLedgerLifecycle.h"

#include "core/common/Days.h"
#include "core/common/DoubleText.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockCycleIntervalResolver.h"

namespace lkx::ledger::stock {

namespace {

auto keyOfCycle = [](const StockPositionCycle& c) { return StockLedgerLifecycle::keyOf(c); };

} // namespace

StockLedgerLifecycle::Key StockLedgerLifecycle::key(std::string_view walletId, std::string_view secid)
{
    return Key{std::string(walletId), std::string(secid)};
}

StockLedgerLifecycle::Key StockLedgerLifecycle::keyOf(const StockPositionCycle& cycle)
{
    return Key{cycle.walletId, cycle.secid};
}

std::vector<StockPositionCycle> StockLedgerLifecycle::findOpenCycles(std::span<const StockPositionCycle> cycles,
                                                                     std::string_view walletId, std::string_view secid)
{
    return AssetLedgerLifecycle::findOpenCycles(cycles, key(walletId, secid), keyOfCycle);
}

std::optional<StockPositionCycle> StockLedgerLifecycle::findOpenCycle(std::span<const StockPositionCycle> cycles,
                                                                      std::string_view walletId, std::string_view secid)
{
    return AssetLedgerLifecycle::findOpenCycle(cycles, key(walletId, secid), keyOfCycle);
}

std::vector<StockTransaction> StockLedgerLifecycle::factsOf(std::span<const StockTransaction> facts,
                                                            std::string_view cycleId)
{
    return AssetLedgerLifecycle::factsOf(facts, cycleId);
}

std::optional<std::int64_t> StockLedgerLifecycle::cycleStartEpochDay(const StockPositionCycle& cycle,
                                                                     std::span<const StockTransaction> cycleFacts)
{
    switch (cycle.openingType) {
    case LedgerOpeningType::CALIBRATED:
        if (cycle.openingDate)
            return cycle.openingDate;
        if (cycle.approximationStartEpochDay)
            return cycle.approximationStartEpochDay;
        if (cycle.openedAt > 0)
            return common::chinaEpochDay(cycle.openedAt);
        return std::nullopt;
    case LedgerOpeningType::EXISTING_HOLDING:
    case LedgerOpeningType::MIGRATED:
        return cycle.openingDate ? cycle.openingDate : cycle.approximationStartEpochDay;
    case LedgerOpeningType::NONE: {
        // Built from its facts: the first live buy of this cycle, whatever its opening date says.
        std::optional<std::int64_t> first;
        for (const auto& f : AssetLedgerLifecycle::factsOf(cycleFacts, cycle.id))
            if (f.type == StockTransactionType::BUY && (!first || f.tradeDate < *first))
                first = f.tradeDate;
        return first;
    }
    }
    return std::nullopt;
}

std::pair<StockPositionCycle, StockPositionCycle>
StockLedgerLifecycle::calibrate(const StockPositionCycle& old, std::string newCycleId, double newShares,
                                std::optional<double> newCostPrice, std::optional<std::int64_t> newOpeningDate,
                                std::optional<std::int64_t> anchor, std::int64_t openedAt, std::int64_t closedAt)
{
    auto closeOld = [](const StockPositionCycle& cycle, std::int64_t closedAtMillis, LedgerCloseReason reason,
                       LedgerHistoryCompleteness completeness) {
        StockPositionCycle closed = cycle;
        closed.closedAt = closedAtMillis;
        closed.closeReason = reason;
        closed.historyCompleteness = completeness;
        return closed;
    };
    auto buildNew = [&](LedgerOpeningType openingType) {
        StockPositionCycle fresh;
        fresh.id = std::move(newCycleId);
        fresh.walletId = old.walletId;
        fresh.secid = old.secid;
        fresh.stockId = old.stockId;
        fresh.openingType = openingType;
        fresh.openingShares = newShares;
        fresh.openingCostPrice = newCostPrice;
        if (newCostPrice)
            fresh.openingCostAmount = LedgerRounding::money(newShares * *newCostPrice);
        fresh.openingDate = newOpeningDate;
        fresh.approximationStartEpochDay = anchor;
        fresh.openedAt = openedAt;
        fresh.historyCompleteness = LedgerHistoryCompleteness::COMPLETE;
        return fresh;
    };
    return AssetLedgerLifecycle::calibrate(old, closedAt, closeOld, buildNew);
}

std::optional<StockLedgerLifecycle::AttributionError>
StockLedgerLifecycle::factAttributionError(const StockTransaction& fact, const StockPositionCycle& targetCycle,
                                           std::optional<std::int64_t> closeDateEpochDay)
{
    const bool dividend = fact.type == StockTransactionType::CASH_DIVIDEND;
    if (AssetLedgerLifecycle::canAttachFact(targetCycle, dividend, fact.tradeDate, closeDateEpochDay))
        return std::nullopt;
    if (dividend)
        return AttributionError{
            StockFactError(StockFactOutOfRangeReason::DIVIDEND_AFTER_CLOSE,
                           "dividend tradeDate(" + common::formatInt(fact.tradeDate) + ") after closeDate(" +
                               (closeDateEpochDay ? common::formatInt(*closeDateEpochDay) : std::string("null")) +
                               ") of cycle(" + targetCycle.id + ")")};
    return AttributionError{
        LedgerError::cycleClosed("cycle(" + targetCycle.id + ") is closed; BUY/SELL must attach to an open cycle")};
}

double StockLedgerLifecycle::terminalShares(std::span<const StockPositionCycle> cycles,
                                            const std::map<std::string, std::vector<StockTransaction>>& factsByCycle)
{
    double total = 0.0;
    for (const auto& cycle : cycles) {
        if (cycle.isDeleted() || cycle.closeReason == LedgerCloseReason::CALIBRATED)
            continue;
        const auto it = factsByCycle.find(cycle.id);
        if (it == factsByCycle.end()) {
            total += StockCycleIntervalResolver::terminalShares(cycle, {});
            continue;
        }
        total += StockCycleIntervalResolver::terminalShares(cycle, factsOf(it->second, cycle.id));
    }
    return total;
}

bool StockLedgerLifecycle::migrationNeeded(std::span<const StockPositionCycle> cycles, std::string_view walletId,
                                           std::string_view secid)
{
    return AssetLedgerLifecycle::migrationNeeded(cycles, key(walletId, secid), keyOfCycle);
}

} // namespace lkx::ledger::stock
