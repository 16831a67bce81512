// Editing and deleting a fact while its cycle is open.
#include "app/models/StoreContext.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/StockLedgerRows.h"
#include "app/services/stockledger/StockLedgerService.h"
#include "core/common/Enum.h"

#include <algorithm>

namespace larkspur::services {

using namespace stockrows;

void StockLedgerService::requireOpenCycleForEdit(const models::StockPositionCycleDO& cycle) const
{
    if (cycle.closedAt)
        throw StockLedgerError(StockLedgerError::kCycleClosed,
                               "周期已关闭，事实只读；请通过校准修正：" + FundLedgerRules::upperId(cycle.id));
}

std::pair<models::StockTransactionDO, models::StockPositionCycleDO>
StockLedgerService::editableFact(const std::string& factId, const Facts& facts)
{
    const std::string id = FundLedgerRules::lowerId(factId);
    const auto fact =
        std::find_if(facts.begin(), facts.end(), [&](const auto& f) { return f.id == id && !f.deletedAt; });
    if (fact == facts.end())
        throw StockLedgerError(StockLedgerError::kInvalidInput, "股票事实不存在：" + FundLedgerRules::upperId(factId));
    const auto cycle = adapter_.stockCycle(fact->positionCycleId);
    if (!cycle || cycle->deletedAt)
        throw StockLedgerError(StockLedgerError::kInvalidInput,
                               "股票事实归属周期不存在：" + FundLedgerRules::upperId(fact->positionCycleId));
    requireOpenCycleForEdit(*cycle);
    return {*fact, *cycle};
}

namespace {

// The list with the row of the same id replaced.
Facts replacing(Facts facts, const models::StockTransactionDO& row)
{
    std::replace_if(
        facts.begin(), facts.end(), [&](const auto& f) { return f.id == row.id; }, row);
    return facts;
}

Facts without(const Facts& facts, const std::string& id)
{
    Facts out;
    for (const auto& f : facts)
        if (f.id != id)
            out.push_back(f);
    return out;
}

} // namespace

models::StockTransactionDO
StockLedgerService::editFact(const std::string& factId, lkx::ledger::stock::StockTransactionType type,
                             std::int64_t tradeDate, std::optional<double> quantity, std::optional<double> price,
                             std::optional<double> cashAmount, std::optional<double> perShare,
                             std::optional<std::int64_t> recordDate, std::optional<std::int64_t> paymentDate,
                             const std::optional<std::string>& memo)
{
    const Facts facts = adapter_.stockTransactions();
    const Cycles cycles = adapter_.stockCycles();
    const auto [stored, cycle] = editableFact(factId, facts);

    auto edited = stored;
    edited.typeRaw = std::string(lkx::common::enumName(type));
    edited.tradeDate = tradeDate;
    edited.quantity = quantity;
    edited.price = price;
    edited.cashAmount = cashAmount;
    edited.perShare = perShare;
    edited.recordDate = recordDate;
    edited.paymentDate = paymentDate;
    edited.memo = keptMemo(memo);
    edited.updatedAt = nowMs();
    edited.syncDirty = true;
    edited.lastSyncedAt.reset();

    const Facts others = without(factsOfCycle(cycle.id, facts), stored.id);
    validateOrThrow(cycle, edited, others);
    Facts liveAfter = others;
    liveAfter.push_back(edited);
    requireNoOversell(cycle, liveAfter);

    const Facts factsAfter = replacing(facts, edited);
    guarded([&] {
        applyDerivedStockShares(cycles, coreFactsByCycle(factsAfter));
        adapter_.commit({.stockTransactions = {edited}});
    });

    // From the earliest of the fact's old and new days and its cycle's other facts: every day
    // whose figures the fact counted in, or now counts in, is rebuilt.
    std::int64_t from = std::min(stored.tradeDate, tradeDate);
    if (auto earliest = earliestTradeDay(others))
        from = std::min(from, *earliest);
    const bool dividendOnly = stored.typeRaw == "CASH_DIVIDEND" && edited.typeRaw == "CASH_DIVIDEND";
    finishMutation("edit", cycle.walletId, cycle.secid, from, !dividendOnly);
    return edited;
}

models::StockTransactionDO StockLedgerService::deleteFact(const std::string& factId)
{
    const Facts facts = adapter_.stockTransactions();
    const Cycles cycles = adapter_.stockCycles();
    const auto [stored, cycle] = editableFact(factId, facts);

    auto deleted = stored;
    const std::int64_t now = nowMs();
    deleted.updatedAt = now;
    deleted.deletedAt = now;
    deleted.syncDirty = true;
    deleted.lastSyncedAt.reset();

    const Facts remaining = without(factsOfCycle(cycle.id, facts), stored.id);
    requireNoOversell(cycle, remaining);

    const Facts factsAfter = replacing(facts, deleted);
    guarded([&] {
        applyDerivedStockShares(cycles, coreFactsByCycle(factsAfter));
        adapter_.commit({.stockTransactions = {deleted}});
    });

    // The deleted fact's own day counts too, so figures it was part of are rebuilt.
    std::int64_t from = stored.tradeDate;
    if (auto earliest = earliestTradeDay(remaining))
        from = std::min(from, *earliest);
    finishMutation("delete", cycle.walletId, cycle.secid, from, stored.typeRaw != "CASH_DIVIDEND");
    return deleted;
}

} // namespace larkspur::services
