// Transaction replacement and the deletion checks of holdings and accounts.
#include "app/models/StoreContext.h"
#include "app/models/StoreErrors.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "core/common/Enum.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerCommandPlanner.h"

#include <algorithm>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

namespace {

template <class Row, class Convert> auto converted(const std::vector<Row>& rows, Convert convert)
{
    std::vector<decltype(convert(rows.front()))> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(convert(row));
    return out;
}

template <class Row> void addOnce(std::vector<Row>& rows, Row row)
{
    if (std::ranges::none_of(rows, [&](const Row& r) { return r.id == row.id; }))
        rows.push_back(std::move(row));
}

} // namespace

// ---- replacement ----------------------------------------------------------------------------------

void FundLedgerService::replaceTransaction(const std::string& oldTransactionId, models::FundTransaction replacement)
{
    const std::int64_t now = nowMs();
    const std::string oldId = FundLedgerRules::lowerId(oldTransactionId);
    // The correction touches one cycle: its facts, its fund's cycles in the account (a reopened
    // cycle must not stand beside another open one) and the source draft.
    std::vector<models::FundPositionCycle> cycleRows;
    std::vector<models::FundTransaction> transactionRows;
    std::vector<models::FundTransactionDraft> draftRows;
    if (auto old = adapter_.transaction(oldId)) {
        for (const auto& cycleId : {old->positionCycleId, FundLedgerRules::lowerId(replacement.positionCycleId)}) {
            if (auto cycle = adapter_.cycle(cycleId)) {
                for (auto& c : adapter_.cyclesOfFund(cycle->walletId, cycle->fundCode))
                    addOnce(cycleRows, std::move(c));
                addOnce(cycleRows, *cycle);
            }
            for (auto& t : adapter_.transactionsOfCycle(cycleId))
                addOnce(transactionRows, std::move(t));
        }
        addOnce(transactionRows, *old);
    }
    if (replacement.sourceDraftId)
        if (auto draft = adapter_.draft(FundLedgerRules::lowerId(*replacement.sourceDraftId)))
            draftRows.push_back(*draft);

    const auto plan = ledger::LedgerCommandPlanner::planReplacement(
        oldId, StoredLedgerConversion::coreTransaction(replacement),
        converted(cycleRows, StoredLedgerConversion::coreCycle),
        converted(transactionRows, StoredLedgerConversion::coreTransaction),
        converted(draftRows, StoredLedgerConversion::coreDraft), now);

    const auto byId = [](auto& rows, const std::string& id) {
        const auto lower = FundLedgerRules::lowerId(id);
        auto it = std::ranges::find_if(rows, [&](const auto& r) { return r.id == lower; });
        return lkx::common::isUuid(lower) && it != rows.end() ? &*it : nullptr;
    };
    auto* cycle = byId(cycleRows, plan.cycle.id);
    auto* draft = byId(draftRows, plan.sourceDraft.id);
    if (!cycle || !draft)
        throw FundLedgerError("LEDGER_INVALID_INPUT", "Core 修正规划结果无法映射到本地记录");

    LedgerChange change;
    change.transactions.push_back(StoredLedgerConversion::storedTransaction(plan.deletedOriginal));
    change.transactions.push_back(StoredLedgerConversion::storedTransaction(plan.replacement));
    for (const auto& t : plan.downstreamTransactions)
        change.transactions.push_back(StoredLedgerConversion::storedTransaction(t));

    const auto planFundId = FundLedgerRules::lowerId(plan.cycle.fundId.value_or(""));
    cycle->fundId = lkx::common::isUuid(planFundId) ? std::optional(planFundId) : std::nullopt;
    cycle->openingDate = plan.cycle.openingDate;
    cycle->closedAt = plan.cycle.closedAt;
    if (plan.closesCycle)
        cycle->closeReasonRaw = "CLEARED";
    else if (plan.reopensCycle)
        cycle->closeReasonRaw.reset();

    draft->navDate = plan.sourceDraft.navDate;
    // The replay state the core decided, FAILED and NONE included.
    draft->replayStatusRaw = std::string(lkx::common::enumName(plan.sourceDraft.replayStatus));
    draft->replayErrorCode = plan.sourceDraft.replayErrorCode;
    draft->updatedAt = plan.sourceDraft.updatedAt;

    HoldingRowChanges holdings;
    const auto updateFigures = [&](models::Fund& fund) {
        fund.shares = plan.projection.currentShares;
        fund.costPrice = plan.projection.averageCostPrice;
        fund.updatedAt = now;
    };
    std::optional<models::Fund> holding;
    if (cycle->fundId)
        holding = fetchFund(*cycle->fundId);
    if (plan.closesCycle) {
        if (holding)
            holdings.removals.push_back(*holding);
        const auto watched = fetchWatched();
        if (std::ranges::none_of(watched, [&](const auto& w) { return w.kind == "fund" && w.code == cycle->fundCode; }))
            holdings.watchedInserts.push_back(models::WatchedFund{
                .code = cycle->fundCode, .name = FundLedgerRules::draftName(*draft), .kind = "fund", .createdAt = now});
    } else if (plan.reopensCycle) {
        cycle->closedAt.reset();
        cycle->closeReasonRaw.reset();
        if (!holding) {
            if (!cycle->fundId)
                cycle->fundId = lkx::common::randomUuidV4();
            const auto account = fetchWallet(cycle->walletId);
            holding = models::Fund{.id = *cycle->fundId,
                                   .code = cycle->fundCode,
                                   .name = FundLedgerRules::draftName(*draft),
                                   .createdAt = cycle->openedAt,
                                   .walletId = account ? std::optional(account->id) : std::nullopt};
        }
        updateFigures(*holding);
        holdings.upserts.push_back(*holding);
    } else if (holding && !cycle->closedAt) {
        updateFigures(*holding);
        holdings.upserts.push_back(*holding);
    }
    change.cycles = {*cycle};
    change.drafts = {*draft};
    commit(change, holdings);
    recordAnalytics("replace_transaction", {{"holdingType", "fund"}});
}

// ---- deletion checks --------------------------------------------------------------------------------

namespace {

} // namespace

std::optional<FundLedgerError> FundLedgerService::emptyHoldingDeletionDenial(const std::string& fundId)
{
    const auto fund = fetchFund(fundId);
    if (!fund)
        return FundLedgerError("LEDGER_INVALID_INPUT", "基金持仓不存在：" + FundLedgerRules::upperId(fundId));
    try {
        const auto cycles = context_.fetch<models::FundPositionCycle>(
            {.where = "fundId = ?", .params = {fund->id}, .orderBy = "rowid"});
        std::vector<models::FundTransaction> transactions;
        std::vector<models::FundTransactionDraft> drafts;
        if (fund->walletId)
            drafts = adapter_.draftsOfFund(*fund->walletId, fund->code);
        for (const auto& c : cycles) {
            for (auto& t : adapter_.transactionsOfCycle(c.id))
                addOnce(transactions, std::move(t));
            for (auto& d : adapter_.draftsOfFund(c.walletId, c.fundCode))
                addOnce(drafts, std::move(d));
        }
        ledger::LedgerCommandPlanner::validateEmptyHoldingDeletion(
            fund->id, fund->walletId.value_or(""), fund->code, fund->shares,
            converted(cycles, StoredLedgerConversion::coreCycle),
            converted(transactions, StoredLedgerConversion::coreTransaction),
            converted(drafts, StoredLedgerConversion::coreDraft));
        return std::nullopt;
    } catch (const ledger::LedgerError& e) {
        return FundLedgerError::from(e);
    } catch (const std::exception& e) {
        return FundLedgerError("LEDGER_UNKNOWN", e.what());
    }
}

void FundLedgerService::deleteEmptyUntrackedFund(const std::string& fundId)
{
    const auto fund = fetchFund(fundId);
    if (!fund)
        throw FundLedgerError("LEDGER_INVALID_INPUT", "基金持仓不存在：" + FundLedgerRules::upperId(fundId));
    const auto cycles =
        context_.fetch<models::FundPositionCycle>({.where = "fundId = ?", .params = {fund->id}, .orderBy = "rowid"});
    // The rule is asked again here: an earlier denial check may be stale.
    if (auto denial = emptyHoldingDeletionDenial(fundId))
        throw *denial;
    guarded([&] {
        try {
            for (const auto& c : cycles)
                context_.remove(c);
            context_.remove(*fund);
        } catch (const models::StoreSaveError& e) {
            throw FundLedgerError("LEDGER_SAVE_FAILED", e.what());
        }
        saveDirect();
    });
}

std::optional<FundLedgerError> FundLedgerService::validateWalletDeletion(const std::string& walletId)
{
    const std::string wallet = FundLedgerRules::lowerId(walletId);
    const auto cycles =
        context_.fetch<models::FundPositionCycle>({.where = "walletId = ?", .params = {wallet}, .orderBy = "rowid"});
    const auto drafts =
        context_.fetch<models::FundTransactionDraft>({.where = "walletId = ?", .params = {wallet}, .orderBy = "rowid"});
    if (auto denial = ledger::LedgerCommandPlanner::walletDeletionDenial(
            wallet, converted(cycles, StoredLedgerConversion::coreCycle),
            converted(drafts, StoredLedgerConversion::coreDraft)))
        return FundLedgerError::from(*denial);
    return std::nullopt;
}

} // namespace larkspur::services
