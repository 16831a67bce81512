// A holding's memo, its active cycle's opening date, and its move to another account.
#include "app/models/PortfolioSnapshot.h"
#include "app/models/StoreContext.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/stockledger/StockLedgerRows.h"
#include "app/services/stockledger/StockLedgerService.h"
#include "core/common/DoubleText.h"

#include <algorithm>

namespace larkspur::services {

using namespace stockrows;

bool StockLedgerService::hasAccountSnapshots(const std::string& walletId)
{
    return context_.count<models::PortfolioSnapshot>({.where = "scopeType = ? AND scopeID = ?",
                                                      .params = {"account", FundLedgerRules::lowerId(walletId)}}) > 0;
}

std::optional<StockLedgerError> StockLedgerService::snapshotHistoryDenial(const std::string& source,
                                                                          const std::string& target)
{
    if (source == target || !hasAccountSnapshots(source))
        return std::nullopt;
    return StockLedgerError(StockLedgerError::kAccountMoveDenied,
                            "该持仓已有历史收益快照，跨账户编辑会造成重复计算，暂不支持");
}

std::optional<StockLedgerError> StockLedgerService::accountMoveDenialReason(const std::string& stockId,
                                                                            const std::string& targetWalletId)
{
    const auto holding = fetchStock(stockId);
    if (!holding)
        return StockLedgerError(StockLedgerError::kInvalidInput, "股票持仓不存在");
    const auto cycle = activeCycle(*holding);
    if (!cycle)
        return StockLedgerError(StockLedgerError::kCycleNotFound, "股票活动周期不存在");
    const std::string target = FundLedgerRules::lowerId(targetWalletId);
    if (cycle->walletId == target)
        return std::nullopt;
    if (!fetchWallet(target))
        return StockLedgerError(StockLedgerError::kInvalidInput, "目标账户不存在");
    return snapshotHistoryDenial(cycle->walletId, target);
}

void StockLedgerService::updateHoldingInfo(const std::string& stockId, const std::string& targetWalletId,
                                           const std::optional<std::string>& memo,
                                           std::optional<std::int64_t> openingDate)
{
    if (openingDate && *openingDate > todayEpochDay())
        throw StockLedgerError(StockLedgerError::kInvalidInput, "起始日不能晚于今天");
    auto holding = fetchStock(stockId);
    if (!holding)
        throw StockLedgerError(StockLedgerError::kInvalidInput, "股票持仓不存在：" + FundLedgerRules::upperId(stockId));
    const auto cycle = activeCycle(*holding);
    if (!cycle)
        throw StockLedgerError(StockLedgerError::kCycleNotFound, "股票活动周期不存在");
    const std::string target = FundLedgerRules::lowerId(targetWalletId);
    if (!fetchWallet(target))
        throw StockLedgerError(StockLedgerError::kInvalidInput, "目标账户不存在");
    const std::string source = cycle->walletId;
    const bool moves = source != target;
    if (moves)
        if (auto denial = snapshotHistoryDenial(source, target))
            throw *denial;
    // Every fact of the cycle, soft-deleted ones too: a move takes them all along.
    const Facts cycleFacts = adapter_.stockTransactionsOfCycle(cycle->id);
    const Facts liveFacts = factsOfCycle(cycle->id, cycleFacts);
    if (openingDate) {
        if (cycle->openingTypeRaw == "NONE")
            throw StockLedgerError(StockLedgerError::kInvalidInput, "首笔买入建仓周期不支持手动修改起始日");
        if (auto earliest = earliestTradeDay(liveFacts); earliest && *earliest < *openingDate)
            throw StockLedgerError(StockLedgerError::kInvalidInput,
                                   "起始日不能晚于该周期最早交易（" + lkx::common::formatInt(*earliest) + "）");
    }

    const std::int64_t now = nowMs();
    const auto oldStart = cycleStartEpochDay(*cycle, liveFacts);
    auto changed = *cycle;
    changed.walletId = target;
    changed.openingDate = openingDate;
    changed.syncDirty = true;
    Facts moved;
    if (moves) {
        for (auto f : cycleFacts) {
            f.walletId = target;
            f.updatedAt = now;
            f.syncDirty = true;
            moved.push_back(std::move(f));
        }
    }
    holding->walletId = target;
    holding->memo = keptMemo(memo);
    holding->updatedAt = now;
    guarded([&] {
        context_.upsert(*holding);
        adapter_.commit({.stockCycles = {changed}, .stockTransactions = moved});
    });

    // The move changes no fact's day, so the facts read before it still hold.
    std::optional<std::int64_t> from = oldStart;
    for (auto day : {openingDate, earliestTradeDay(liveFacts)})
        if (day && (!from || *day < *from))
            from = day;
    const std::int64_t firstDay = from.value_or(todayEpochDay());
    finishMutation("edit_holding", target, changed.secid, firstDay, true);
    if (moves)
        triggerRebuild(source, changed.secid, firstDay);
}

} // namespace larkspur::services
