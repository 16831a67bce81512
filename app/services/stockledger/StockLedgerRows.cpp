#include "app/services/stockledger/StockLedgerRows.h"

#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "core/common/Days.h"
#include "core/common/Enum.h"
#include "core/common/Text.h"
#include "core/ledger/stock/StockLedgerLifecycle.h"

#include <algorithm>
#include <tuple>

namespace larkspur::services::stockrows {

using models::StoredLedgerConversion;
namespace stock = lkx::ledger::stock;

stock::StockPositionCycle core(const models::StockPositionCycleDO& row)
{
    return StoredLedgerConversion::coreStockCycle(row);
}

stock::StockTransaction core(const models::StockTransactionDO& row)
{
    return StoredLedgerConversion::coreStockTransaction(row);
}

CoreFacts core(const Facts& rows)
{
    CoreFacts out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(core(row));
    return out;
}

std::map<std::string, CoreFacts> coreFactsByCycle(const Facts& facts)
{
    std::map<std::string, CoreFacts> grouped;
    for (const auto& f : facts)
        grouped[FundLedgerRules::lowerId(f.positionCycleId)].push_back(core(f));
    return grouped;
}

Facts factsOfCycle(const std::string& cycleId, const Facts& facts)
{
    Facts out;
    for (const auto& f : facts)
        if (!f.deletedAt && f.positionCycleId == cycleId)
            out.push_back(f);
    return out;
}

std::optional<std::string> keptMemo(const std::optional<std::string>& memo)
{
    if (!memo || lkx::common::isLedgerBlank(*memo))
        return std::nullopt;
    return memo;
}

std::optional<std::int64_t> closeDay(const models::StockPositionCycleDO& cycle)
{
    if (!cycle.closedAt)
        return std::nullopt;
    return lkx::common::utcEpochDay(*cycle.closedAt);
}

std::optional<std::int64_t> cycleStartEpochDay(const models::StockPositionCycleDO& cycle, const Facts& facts)
{
    const auto coreFacts = core(facts);
    return stock::StockLedgerLifecycle::cycleStartEpochDay(core(cycle), coreFacts);
}

double sellableShares(const models::StockPositionCycleDO& cycle, const Facts& cycleFacts,
                      const models::StockTransactionDO& fact)
{
    std::vector<const models::StockTransactionDO*> ordered;
    ordered.reserve(cycleFacts.size());
    for (const auto& f : cycleFacts)
        ordered.push_back(&f);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        return std::tuple(a->tradeDate, a->eventSequence, FundLedgerRules::upperId(a->id)) <
               std::tuple(b->tradeDate, b->eventSequence, FundLedgerRules::upperId(b->id));
    });
    double shares = cycle.openingShares;
    for (const auto* f : ordered) {
        const bool before =
            f->tradeDate < fact.tradeDate || (f->tradeDate == fact.tradeDate && f->eventSequence < fact.eventSequence);
        if (!before)
            break;
        if (f->typeRaw == "BUY")
            shares += f->quantity.value_or(0.0);
        else if (f->typeRaw == "SELL")
            shares -= f->quantity.value_or(0.0);
    }
    return shares;
}

std::optional<std::int64_t> earliestTradeDay(const Facts& facts)
{
    std::optional<std::int64_t> earliest;
    for (const auto& f : facts)
        if (!earliest || f.tradeDate < *earliest)
            earliest = f.tradeDate;
    return earliest;
}

models::StockPositionCycleDO makeClosedCycle(const models::StockPositionCycleDO& cycle, std::int64_t closedAt)
{
    auto closed = cycle;
    closed.closedAt = closedAt;
    closed.closeReasonRaw = "CLEARED";
    closed.historyCompletenessRaw = "COMPLETE";
    closed.syncDirty = true;
    return closed;
}

models::StockPositionCycleDO tombstoneCycle(const models::StockPositionCycleDO& cycle, std::int64_t at)
{
    auto tombstone = cycle;
    tombstone.deletedAt = at;
    tombstone.syncDirty = true;
    return tombstone;
}

models::StockTransactionDO tombstoneFact(const models::StockTransactionDO& fact, std::int64_t at)
{
    auto tombstone = fact;
    tombstone.updatedAt = at;
    tombstone.deletedAt = fact.deletedAt.value_or(at);
    tombstone.syncDirty = true;
    return tombstone;
}

std::optional<lkx::ledger::LedgerCloseReason> closeReason(const std::optional<std::string>& raw)
{
    if (!raw)
        return std::nullopt;
    return lkx::common::enumFromName<lkx::ledger::LedgerCloseReason>(*raw);
}

} // namespace larkspur::services::stockrows
