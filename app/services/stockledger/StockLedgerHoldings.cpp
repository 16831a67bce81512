// Holdings as a whole: entering one the user already has, re-basing its open cycle, and
// deleting it with its whole ledger.
#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/StockLedgerRows.h"
#include "app/services/stockledger/StockLedgerService.h"
#include "core/common/Days.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockFactValidator.h"
#include "core/ledger/stock/StockLedgerLifecycle.h"
#include "marketdata/model/FundType.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace larkspur::services {

using namespace stockrows;
namespace stock = lkx::ledger::stock;
using lkx::ledger::LedgerRounding;

models::Stock StockLedgerService::createHolding(const std::string& walletId, const std::string& secid,
                                                const std::string& name, double shares, std::optional<double> costPrice,
                                                std::optional<std::int64_t> openingDate,
                                                const std::optional<std::string>& memo)
{
    const std::string normalized = requireNormalized(secid);
    const std::string wallet = FundLedgerRules::lowerId(walletId);
    if (!std::isfinite(shares) || shares <= 0 || !LedgerRounding::hasAtMostDecimals(shares, 4))
        throw StockLedgerError(StockLedgerError::kInvalidInput, "持仓份额必须为正数且最多 4 位小数");
    if (costPrice &&
        (!std::isfinite(*costPrice) || *costPrice < 0 || !LedgerRounding::hasAtMostDecimals(*costPrice, 4)))
        throw StockLedgerError(StockLedgerError::kInvalidInput, "成本价必须为非负数且最多 4 位小数");
    if (openingDate && *openingDate > todayEpochDay())
        throw StockLedgerError(StockLedgerError::kInvalidInput, "持有起始日不能晚于今天");
    if (openCycle(adapter_.stockCycles(), wallet, normalized))
        throw StockLedgerError(StockLedgerError::kActiveCycleConflict, "该账户已有同一标的的持仓：" + secid);
    for (const auto& c : adapter_.cycles()) {
        if (c.walletId != wallet || c.deletedAt || c.closedAt)
            continue;
        if (lkx::marketdata::model::ListedFundClassifier::listedFundSecid(c.fundCode) == normalized)
            throw StockLedgerError(StockLedgerError::kActiveCycleConflict, "该账户已有同一标的的场内持仓：" + secid);
    }
    if (!fetchWallet(wallet))
        throw StockLedgerError(StockLedgerError::kInvalidInput, "目标账户不存在");

    const std::int64_t now = nowMs();
    const double rounded = LedgerRounding::shares(shares);
    const std::int64_t anchor = lkx::common::utcEpochDay(now) - 365;
    const models::Stock holding{.id = lkx::common::randomUuidV4(),
                                .secid = secid,
                                .name = name,
                                .shares = rounded,
                                .costPrice = costPrice,
                                .openingDate = openingDate,
                                .approximationStartEpochDay = anchor,
                                .memo = keptMemo(memo),
                                .createdAt = now,
                                .updatedAt = now,
                                .walletId = wallet};
    const models::StockPositionCycleDO cycle{.id = lkx::common::randomUuidV4(),
                                             .walletId = wallet,
                                             .secid = normalized,
                                             .stockId = holding.id,
                                             .openingTypeRaw = "EXISTING_HOLDING",
                                             .openingShares = rounded,
                                             .openingCostPrice = costPrice,
                                             .openingCostAmount =
                                                 stock::StockFactValidator::openingCostAmount(rounded, costPrice),
                                             .openingDate = openingDate,
                                             .approximationStartEpochDay = anchor,
                                             .openedAt = now,
                                             .historyCompletenessRaw = "COMPLETE",
                                             .syncRevision = 0,
                                             .syncDirty = true};
    if (auto refusal = stock::StockFactValidator::validateCycleBaseline(core(cycle)))
        throw StockLedgerError(*refusal);

    guarded([&] {
        context_.upsert(holding);
        adapter_.commit({.stockCycles = {cycle}});
    });
    if (onFactChanged)
        onFactChanged("create_holding", "success");
    // The anchor is always set, so the rebuild always follows.
    triggerRebuild(wallet, secid, openingDate.value_or(anchor));
    return holding;
}

void StockLedgerService::calibrate(const std::string& walletId, const std::string& secid, double shares,
                                   std::optional<double> costPrice, std::optional<std::int64_t> openingDate,
                                   std::optional<std::int64_t> anchorEpochDay)
{
    const std::string normalized = requireNormalized(secid);
    const std::string wallet = FundLedgerRules::lowerId(walletId);
    const Cycles cycles = adapter_.stockCycles();
    const auto open = openCycle(cycles, wallet, normalized);
    if (!open)
        throw StockLedgerError(StockLedgerError::kInvalidInput,
                               "股票无打开周期：" + FundLedgerRules::upperId(wallet) + "/" + normalized);

    const std::int64_t now = nowMs();
    // The core applies no bound; the commit's baseline check refuses a successor it cannot take.
    const auto [closedCore, successorCore] =
        stock::StockLedgerLifecycle::calibrate(core(*open), lkx::common::randomUuidV4(), LedgerRounding::shares(shares),
                                               costPrice, openingDate, anchorEpochDay, now, now);
    auto closed = models::StoredLedgerConversion::storedStockCycle(closedCore);
    closed.id = open->id;
    auto successor = models::StoredLedgerConversion::storedStockCycle(successorCore);
    // Both rows are changes still to be synced, like every other row this service writes.
    closed.syncDirty = true;
    successor.syncDirty = true;

    Cycles cyclesAfter = cycles;
    std::replace_if(
        cyclesAfter.begin(), cyclesAfter.end(), [&](const auto& c) { return c.id == open->id; }, closed);
    cyclesAfter.push_back(successor);
    // Calibration writes cycles only, so these facts are the ones stored after the commit too.
    Facts facts;
    guarded([&] {
        facts = adapter_.stockTransactions();
        applyDerivedStockShares(cyclesAfter, coreFactsByCycle(facts), open->stockId);
        adapter_.commit({.stockCycles = {closed, successor}});
    });

    const auto oldStart = cycleStartEpochDay(closed, factsOfCycle(open->id, facts));
    const std::int64_t from = oldStart      ? *oldStart
                              : openingDate ? *openingDate
                                            : anchorEpochDay.value_or(todayEpochDay());
    finishMutation("calibrate", wallet, normalized, from, true);
}

void StockLedgerService::deleteHolding(const std::string& stockId, const std::string& walletId)
{
    const auto holding = fetchStock(stockId);
    if (!holding)
        throw StockLedgerError(StockLedgerError::kInvalidInput, "股票持仓不存在：" + FundLedgerRules::upperId(stockId));
    const Cycles cycles = cyclesOf(*holding);
    std::set<std::string> cycleIds;
    for (const auto& c : cycles)
        cycleIds.insert(c.id);
    Facts facts;
    for (auto& f : adapter_.stockTransactions())
        if (cycleIds.contains(f.positionCycleId))
            facts.push_back(std::move(f));

    std::optional<std::int64_t> from;
    for (const auto& c : cycles) {
        Facts own;
        for (const auto& f : facts)
            if (f.positionCycleId == c.id)
                own.push_back(f);
        if (auto start = cycleStartEpochDay(c, own); start && (!from || *start < *from))
            from = start;
    }

    const std::int64_t now = nowMs();
    Cycles cycleTombstones;
    for (const auto& c : cycles)
        cycleTombstones.push_back(tombstoneCycle(c, now));
    Facts factTombstones;
    for (const auto& f : facts)
        factTombstones.push_back(tombstoneFact(f, now));
    guarded([&] {
        // The holding's alerts go with it; its watch-list entry stays.
        context_.remove(*holding);
        adapter_.commit({.stockCycles = cycleTombstones, .stockTransactions = factTombstones});
    });

    if (onFactChanged)
        onFactChanged("delete_holding", "success");
    triggerRebuild(FundLedgerRules::lowerId(walletId), holding->secid, from.value_or(todayEpochDay()));
}

} // namespace larkspur::services
