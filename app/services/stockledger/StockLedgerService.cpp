// The service frame: the hooks, construction, row lookups, the clock and the common ending of
// every change.
#include "app/services/stockledger/StockLedgerService.h"

#include "app/models/StoreContext.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/StockLedgerRows.h"
#include "core/common/Days.h"
#include "marketdata/model/StockDailyHistory.h"

namespace larkspur::services {

StockLedgerService::RebuildEnqueuer StockLedgerService::rebuildEnqueuer{};
StockLedgerService::FactChanged StockLedgerService::onFactChanged{};
StockRangeFetcher StockLedgerService::stockRangeFetcher{};

StockLedgerService::StockLedgerService(models::StoreContext& context,
                                       const lkx::ledger::stock::TradingCalendar& tradingCalendar, EpochMillis now)
    : context_(context), adapter_(context, now), tradingCalendar_(tradingCalendar), now_(std::move(now))
{
}

// ---- lookups ------------------------------------------------------------------------------------

std::optional<models::Stock> StockLedgerService::fetchStock(const std::string& id) const
{
    return context_.fetchOne<models::Stock>({.where = "id = ?", .params = {FundLedgerRules::lowerId(id)}});
}

std::optional<models::Wallet> StockLedgerService::fetchWallet(const std::string& id) const
{
    return context_.fetchOne<models::Wallet>({.where = "id = ?", .params = {FundLedgerRules::lowerId(id)}});
}

std::optional<models::Stock> StockLedgerService::findStock(const std::string& walletId,
                                                           const std::string& normalizedSecid) const
{
    const auto stocks =
        context_.fetch<models::Stock>({.where = "walletId = ?", .params = {walletId}, .orderBy = "rowid"});
    for (const auto& s : stocks)
        if (lkx::marketdata::model::normalizeReplayStockSecid(s.secid) == normalizedSecid)
            return s;
    return std::nullopt;
}

std::string StockLedgerService::requireNormalized(const std::string& secid) const
{
    if (auto normalized = lkx::marketdata::model::normalizeReplayStockSecid(secid))
        return *normalized;
    throw StockLedgerError(StockLedgerError::kInvalidInput, "非 A 股 secid：" + secid);
}

std::optional<models::StockPositionCycleDO>
StockLedgerService::openCycle(const Cycles& cycles, const std::string& walletId, const std::string& secid)
{
    for (const auto& c : cycles)
        if (!c.deletedAt && !c.closedAt && c.walletId == walletId && c.secid == secid)
            return c;
    return std::nullopt;
}

StockLedgerService::Cycles StockLedgerService::cyclesOf(const models::Stock& stock) const
{
    const std::string secid = lkx::marketdata::model::normalizeReplayStockSecid(stock.secid).value_or(stock.secid);
    Cycles out;
    for (auto& c : adapter_.stockCycles()) {
        if (c.deletedAt)
            continue;
        const bool linked = c.stockId == stock.id;
        const bool unlinkedMatch = !c.stockId && stock.walletId && c.walletId == *stock.walletId && c.secid == secid;
        if (linked || unlinkedMatch)
            out.push_back(std::move(c));
    }
    return out;
}

const models::StockPositionCycleDO* StockLedgerService::earliestOpenCycle(const Cycles& cycles)
{
    const models::StockPositionCycleDO* active = nullptr;
    for (const auto& c : cycles)
        if (!c.closedAt && (!active || c.openedAt < active->openedAt))
            active = &c;
    return active;
}

std::optional<models::StockPositionCycleDO> StockLedgerService::activeCycle(const models::Stock& stock)
{
    const Cycles cycles = cyclesOf(stock);
    if (const auto* active = earliestOpenCycle(cycles))
        return *active;
    return std::nullopt;
}

// ---- clock and the common ending ---------------------------------------------------------------

std::int64_t StockLedgerService::todayEpochDay() const
{
    return lkx::common::utcEpochDay(nowMs());
}

void StockLedgerService::guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        if (context_.hasChanges())
            context_.rollback();
        throw;
    }
}

void StockLedgerService::finishMutation(const std::string& recordType, const std::string& walletId,
                                        const std::string& secid, std::int64_t fromEpochDay, bool triggersRebuild) const
{
    if (triggersRebuild)
        triggerRebuild(walletId, secid, fromEpochDay);
    if (onFactChanged)
        onFactChanged(recordType, "success");
}

void StockLedgerService::triggerRebuild(const std::string& walletId, const std::string& secid,
                                        std::int64_t fromEpochDay) const
{
    if (rebuildEnqueuer)
        rebuildEnqueuer(walletId, secid, fromEpochDay, todayEpochDay());
}

} // namespace larkspur::services
