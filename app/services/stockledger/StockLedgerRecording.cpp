// Recording buys, sells and cash dividends: the cycle a fact goes to, its validation, the
// clearing of an emptied cycle, and the holding shares that follow the ledger.
#include "app/models/StoreContext.h"
#include "app/models/WatchedFund.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/StockLedgerRows.h"
#include "app/services/stockledger/StockLedgerService.h"
#include "core/common/Enum.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockFactValidator.h"
#include "core/ledger/stock/StockLedgerLifecycle.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

namespace larkspur::services {

using namespace stockrows;
namespace stock = lkx::ledger::stock;
using stock::StockTransactionType;

struct StockLedgerService::FactInput {
    std::string walletId;
    std::string secid;
    StockTransactionType type = StockTransactionType::BUY;
    std::int64_t tradeDate = 0;
    std::optional<double> quantity{};
    std::optional<double> price{};
    std::optional<double> cashAmount{};
    std::optional<double> perShare{};
    std::optional<std::int64_t> recordDate{};
    std::optional<std::int64_t> paymentDate{};
    std::optional<std::string> memo{};
    std::string recordType;
    std::optional<std::string> targetCycleId{};
};

models::StockTransactionDO StockLedgerService::recordBuy(const std::string& walletId, const std::string& secid,
                                                         std::int64_t tradeDate, double quantity, double price,
                                                         const std::optional<std::string>& memo)
{
    return recordFact({.walletId = walletId,
                       .secid = secid,
                       .type = StockTransactionType::BUY,
                       .tradeDate = tradeDate,
                       .quantity = quantity,
                       .price = price,
                       .memo = memo,
                       .recordType = "buy"});
}

models::StockTransactionDO StockLedgerService::recordSell(const std::string& walletId, const std::string& secid,
                                                          std::int64_t tradeDate, double quantity, double price,
                                                          const std::optional<std::string>& memo)
{
    return recordFact({.walletId = walletId,
                       .secid = secid,
                       .type = StockTransactionType::SELL,
                       .tradeDate = tradeDate,
                       .quantity = quantity,
                       .price = price,
                       .memo = memo,
                       .recordType = "sell"});
}

models::StockTransactionDO StockLedgerService::recordCashDividend(
    const std::string& walletId, const std::string& secid, std::int64_t tradeDate, double cashAmount,
    std::optional<double> perShare, std::optional<std::int64_t> recordDate, std::optional<std::int64_t> paymentDate,
    const std::optional<std::string>& memo, const std::optional<std::string>& targetCycleId)
{
    return recordFact({.walletId = walletId,
                       .secid = secid,
                       .type = StockTransactionType::CASH_DIVIDEND,
                       .tradeDate = tradeDate,
                       .cashAmount = cashAmount,
                       .perShare = perShare,
                       .recordDate = recordDate,
                       .paymentDate = paymentDate,
                       .memo = memo,
                       .recordType = "cash_dividend",
                       .targetCycleId = targetCycleId});
}

models::StockTransactionDO StockLedgerService::recordFact(const FactInput& input)
{
    const std::string secid = requireNormalized(input.secid);
    const std::string walletId = FundLedgerRules::lowerId(input.walletId);
    const Cycles cycles = adapter_.stockCycles();
    const Facts facts = adapter_.stockTransactions();
    const auto holding = findStock(walletId, secid);
    const auto [cycle, isNew] =
        resolveTargetCycle(cycles, walletId, secid, holding, input.tradeDate, input.targetCycleId,
                           input.type != StockTransactionType::CASH_DIVIDEND);
    const Facts cycleFacts = factsOfCycle(cycle.id, facts);
    const auto startDay = cycleStartEpochDay(cycle, cycleFacts);

    // Deleted facts keep their numbers, so a number is never given twice on a day.
    std::int64_t sequenceBase = 0;
    for (const auto& f : facts)
        if (f.positionCycleId == cycle.id && f.tradeDate == input.tradeDate)
            sequenceBase = std::max(sequenceBase, f.eventSequence);

    const std::int64_t now = nowMs();
    const models::StockTransactionDO fact{
        .id = lkx::common::randomUuidV4(),
        .operationId = lkx::common::randomUuidV4(),
        .walletId = walletId,
        .secid = secid,
        .stockId = cycle.stockId ? cycle.stockId : (holding ? std::optional(holding->id) : std::nullopt),
        .positionCycleId = cycle.id,
        .typeRaw = std::string(lkx::common::enumName(input.type)),
        .tradeDate = input.tradeDate,
        .eventSequence = sequenceBase + 1,
        .quantity = input.quantity,
        .price = input.price,
        .priceBasisRaw = "RAW_EXECUTION",
        .cashAmount = input.cashAmount,
        .perShare = input.perShare,
        .recordDate = input.recordDate,
        .paymentDate = input.paymentDate,
        .memo = keptMemo(input.memo),
        .createdAt = now,
        .updatedAt = now,
        .syncRevision = 0,
        .syncDirty = true};

    validateOrThrow(cycle, fact, cycleFacts);

    Facts factsAfter = facts;
    factsAfter.push_back(fact);
    const auto factsByCycleAfter = coreFactsByCycle(factsAfter);
    std::optional<models::StockPositionCycleDO> closed;
    if (fact.typeRaw == "SELL") {
        const std::vector<stock::StockPositionCycle> chosen{core(cycle)};
        if (stock::StockLedgerLifecycle::terminalShares(chosen, factsByCycleAfter) <= lkx::ledger::kShareEpsilon)
            closed = makeClosedCycle(cycle, now);
    }

    Cycles toCommit;
    if (closed)
        toCommit.push_back(*closed);
    else if (isNew)
        toCommit.push_back(cycle);
    Cycles cyclesAfter = cycles;
    if (isNew) {
        cyclesAfter.push_back(closed ? *closed : cycle);
    } else if (closed) {
        std::replace_if(
            cyclesAfter.begin(), cyclesAfter.end(), [&](const auto& c) { return c.id == cycle.id; }, *closed);
    }

    guarded([&] {
        if (closed) {
            if (holding)
                addToWatchlistIfNeeded(holding->secid, holding->name);
            else
                addToWatchlistIfNeeded(secid, input.secid);
        }
        applyDerivedStockShares(cyclesAfter, factsByCycleAfter);
        adapter_.commit({.stockCycles = toCommit, .stockTransactions = {fact}});
    });

    const std::int64_t from = startDay ? std::min(input.tradeDate, *startDay) : input.tradeDate;
    finishMutation(input.recordType, walletId, secid, from, input.type != StockTransactionType::CASH_DIVIDEND);
    return fact;
}

std::pair<models::StockPositionCycleDO, bool>
StockLedgerService::resolveTargetCycle(const Cycles& cycles, const std::string& walletId, const std::string& secid,
                                       const std::optional<models::Stock>& stock, std::int64_t tradeDate,
                                       const std::optional<std::string>& targetCycleId, bool allowNewCycle) const
{
    if (targetCycleId) {
        const std::string id = FundLedgerRules::lowerId(*targetCycleId);
        // A cycle of another account or security is no target: the fact would be listed in one
        // ledger and counted in another.
        const auto target = std::find_if(cycles.begin(), cycles.end(), [&](const auto& c) {
            return c.id == id && !c.deletedAt && c.walletId == walletId && c.secid == secid;
        });
        if (target == cycles.end())
            throw StockLedgerError(StockLedgerError::kInvalidInput,
                                   "目标周期不存在：" + FundLedgerRules::upperId(*targetCycleId));
        // Only a dividend names a target: ask the core whether a dividend of that day may join it.
        stock::StockTransaction probe;
        probe.walletId = walletId;
        probe.secid = secid;
        probe.stockId = target->stockId;
        probe.positionCycleId = target->id;
        probe.type = StockTransactionType::CASH_DIVIDEND;
        probe.tradeDate = tradeDate;
        probe.eventSequence = 1;
        probe.cashAmount = 1.0;
        const auto refusal = stock::StockLedgerLifecycle::factAttributionError(probe, core(*target), closeDay(*target));
        if (refusal)
            std::visit([](const auto& error) { throw StockLedgerError(error); }, *refusal);
        return {*target, false};
    }

    const auto ofRequest = [&](const models::StockPositionCycleDO& c) {
        return c.walletId == walletId && c.secid == secid;
    };
    if (auto open = openCycle(cycles, walletId, secid))
        return {*open, false};
    const bool anyCycle = std::any_of(cycles.begin(), cycles.end(), ofRequest);
    if (!allowNewCycle && anyCycle)
        throw StockLedgerError(StockLedgerError::kInvalidInput, "该持仓已清仓，请从历史周期补录分红");

    models::StockPositionCycleDO fresh{.id = lkx::common::randomUuidV4(),
                                       .walletId = walletId,
                                       .secid = secid,
                                       .openingTypeRaw = "NONE",
                                       .openingShares = 0,
                                       .openedAt = nowMs(),
                                       .historyCompletenessRaw = "COMPLETE",
                                       .syncRevision = 0,
                                       .syncDirty = true};
    if (stock)
        fresh.stockId = stock->id;
    // A holding that was kept before the ledger existed starts the ledger from its own figures.
    if (stock && !anyCycle && stock->shares > 0 && stock->costPrice) {
        fresh.openingTypeRaw = "MIGRATED";
        fresh.openingShares = stock->shares;
        fresh.openingCostPrice = stock->costPrice;
        fresh.openingCostAmount = stock::StockFactValidator::openingCostAmount(stock->shares, stock->costPrice);
        fresh.openingDate = stock->openingDate;
        fresh.approximationStartEpochDay = stock->approximationStartEpochDay;
    }
    return {fresh, true};
}

void StockLedgerService::validateOrThrow(const models::StockPositionCycleDO& cycle,
                                         const models::StockTransactionDO& fact, const Facts& cycleFactsBefore) const
{
    const auto coreFact = core(fact);
    if (auto structural = stock::StockFactValidator::validateStructure(coreFact))
        throw StockLedgerError(*structural);
    const std::int64_t start = cycleStartEpochDay(cycle, cycleFactsBefore).value_or(fact.tradeDate);
    std::optional<double> sellable;
    if (fact.typeRaw == "SELL")
        sellable = sellableShares(cycle, cycleFactsBefore, fact);
    std::set<std::int64_t> taken;
    for (const auto& f : cycleFactsBefore)
        if (f.tradeDate == fact.tradeDate)
            taken.insert(f.eventSequence);
    taken.erase(fact.eventSequence);
    if (auto range = stock::StockFactValidator::validateRange(coreFact, start, todayEpochDay(), tradingCalendar_,
                                                              sellable, closeDay(cycle), taken))
        throw StockLedgerError(*range);
}

void StockLedgerService::requireNoOversell(const models::StockPositionCycleDO& cycle, const Facts& liveFactsAfter) const
{
    for (const auto& f : liveFactsAfter) {
        if (f.typeRaw != "SELL")
            continue;
        // Only facts strictly before the sell count, so the sell itself may stay in the list.
        const double sellable = sellableShares(cycle, liveFactsAfter, f);
        const double quantity = f.quantity.value_or(0.0);
        if (quantity > sellable + lkx::ledger::kShareEpsilon)
            throw StockLedgerError(stock::StockFactError(stock::StockFactOutOfRangeReason::OVERSELL,
                                                         "quantity(" + lkx::common::formatDouble(quantity) +
                                                             ") > sellable(" + lkx::common::formatDouble(sellable) +
                                                             ")"));
    }
}

void StockLedgerService::applyDerivedStockShares(const Cycles& cycles, const FactsByCycle& factsByCycle,
                                                 const std::optional<std::string>& rebased)
{
    std::map<std::string, std::vector<stock::StockPositionCycle>> byHolding;
    for (const auto& c : cycles)
        if (!c.deletedAt && c.stockId)
            byHolding[*c.stockId].push_back(core(c));
    const std::int64_t now = nowMs();
    for (const auto& [stockId, group] : byHolding) {
        auto holding = fetchStock(stockId);
        if (!holding)
            continue;
        // Holdings whose cycles carry no fact keep their shares, unless this change re-based them.
        const bool hasFacts =
            std::any_of(group.begin(), group.end(), [&](const auto& c) { return factsByCycle.contains(c.id); });
        if (!hasFacts && stockId != rebased)
            continue;
        const double shares =
            lkx::ledger::LedgerRounding::shares(stock::StockLedgerLifecycle::terminalShares(group, factsByCycle));
        if (shares == holding->shares)
            continue;
        holding->shares = shares;
        holding->updatedAt = now;
        context_.upsert(*holding);
    }
}

void StockLedgerService::addToWatchlistIfNeeded(const std::string& code, const std::string& name)
{
    const auto watched = context_.fetch<models::WatchedFund>({.orderBy = "rowid"});
    if (std::any_of(watched.begin(), watched.end(), [&](const auto& w) { return w.kind == "stock" && w.code == code; }))
        return;
    models::WatchedFund entry{.code = code, .name = name, .kind = "stock", .createdAt = nowMs()};
    context_.insert(entry);
}

} // namespace larkspur::services
