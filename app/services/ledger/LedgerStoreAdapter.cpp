#include "app/services/ledger/LedgerStoreAdapter.h"

#include "app/models/RegularInvestmentConversion.h"
#include "app/models/RegularInvestmentRows.h"
#include "app/models/StoreContext.h"
#include "app/models/StoreErrors.h"
#include "app/models/StoredLedgerConversion.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerValidator.h"
#include "core/ledger/stock/StockFactValidator.h"
#include "core/regularinvestment/RiPlanValidator.h"

namespace larkspur::services {

using models::RegularInvestmentConversion;
using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;
namespace ri = lkx::regularinvestment;

namespace {

template <class R> std::optional<R> byId(models::StoreContext& context, const std::string& id)
{
    return context.fetchOne<R>({.where = "id = ?", .params = {id}});
}

template <class R> std::vector<R> ofCycle(models::StoreContext& context, const std::string& cycleId)
{
    return context.fetch<R>({.where = "positionCycleId = ?", .params = {cycleId}, .orderBy = "rowid"});
}

// Row faults first: the core must not judge a row whose texts it would only see as fallbacks.
template <class R, class Convert, class Validate>
void check(const std::vector<R>& rows, Convert convert, Validate validate)
{
    for (const auto& row : rows) {
        auto fault = StoredLedgerConversion::rowFault(row);
        if (!fault)
            fault = validate(convert(row));
        if (fault)
            throw LedgerStoreError::validation(fault->message());
    }
}

// Plans, then periods, then revisions: the first refusal is reported by its message, or by its
// code when it has none.
template <class R, class Convert, class Validate>
void checkRegularInvestment(const std::vector<R>& rows, Convert convert, Validate validate)
{
    for (const auto& row : rows) {
        if (auto fault = models::RegularInvestmentConversion::rowFault(row))
            throw LedgerStoreError::validation(fault->message());
        if (auto refusal = validate(convert(row))) {
            const std::string message = refusal->message();
            throw LedgerStoreError::validation(lkx::common::isAsciiBlank(message) ? std::string(refusal->code())
                                                                                  : message);
        }
    }
}

// The settlement account is set by the account screens only; a ledger write never moves it.
template <class R> void upsertKeepingSettlement(models::StoreContext& context, const R& incoming)
{
    auto stored = byId<R>(context, incoming.id);
    if (!stored || stored->settlementAccountId == incoming.settlementAccountId) {
        context.upsert(incoming);
        return;
    }
    R row = incoming;
    row.settlementAccountId = stored->settlementAccountId;
    context.upsert(row);
}

} // namespace

std::vector<models::FundPositionCycle> LedgerStoreAdapter::cycles() const
{
    return context_.fetch<models::FundPositionCycle>({.orderBy = "rowid"});
}

std::vector<models::FundTransaction> LedgerStoreAdapter::transactions() const
{
    return context_.fetch<models::FundTransaction>({.orderBy = "rowid"});
}

std::vector<models::FundTransactionDraft> LedgerStoreAdapter::drafts() const
{
    return context_.fetch<models::FundTransactionDraft>({.orderBy = "rowid"});
}

std::vector<models::StockPositionCycleDO> LedgerStoreAdapter::stockCycles() const
{
    return context_.fetch<models::StockPositionCycleDO>({.orderBy = "rowid"});
}

std::vector<models::StockTransactionDO> LedgerStoreAdapter::stockTransactions() const
{
    return context_.fetch<models::StockTransactionDO>({.orderBy = "rowid"});
}

std::vector<models::FundTransaction> LedgerStoreAdapter::transactionsOfCycle(const std::string& cycleId) const
{
    return ofCycle<models::FundTransaction>(context_, cycleId);
}

std::vector<models::FundPositionCycle> LedgerStoreAdapter::cyclesOfFund(const std::string& walletId,
                                                                        const std::string& fundCode) const
{
    return context_.fetch<models::FundPositionCycle>(
        {.where = "walletId = ? AND fundCode = ?", .params = {walletId, fundCode}, .orderBy = "rowid"});
}

std::vector<models::FundTransactionDraft> LedgerStoreAdapter::draftsOfFund(const std::string& walletId,
                                                                           const std::string& fundCode) const
{
    return context_.fetch<models::FundTransactionDraft>(
        {.where = "walletId = ? AND fundCode = ?", .params = {walletId, fundCode}, .orderBy = "rowid"});
}

std::vector<models::FundTransactionDraft> LedgerStoreAdapter::draftsWithOperation(const std::string& operationId) const
{
    return context_.fetch<models::FundTransactionDraft>(
        {.where = "operationId = ?", .params = {operationId}, .orderBy = "rowid"});
}

std::vector<models::FundTransaction> LedgerStoreAdapter::transactionsWithOperation(const std::string& operationId) const
{
    return context_.fetch<models::FundTransaction>(
        {.where = "operationId = ?", .params = {operationId}, .orderBy = "rowid"});
}

std::vector<models::StockTransactionDO> LedgerStoreAdapter::stockTransactionsOfCycle(const std::string& cycleId) const
{
    return ofCycle<models::StockTransactionDO>(context_, cycleId);
}

std::optional<models::FundPositionCycle> LedgerStoreAdapter::cycle(const std::string& id) const
{
    return byId<models::FundPositionCycle>(context_, id);
}

std::optional<models::FundTransaction> LedgerStoreAdapter::transaction(const std::string& id) const
{
    return byId<models::FundTransaction>(context_, id);
}

std::optional<models::FundTransactionDraft> LedgerStoreAdapter::draft(const std::string& id) const
{
    return byId<models::FundTransactionDraft>(context_, id);
}

std::optional<models::StockPositionCycleDO> LedgerStoreAdapter::stockCycle(const std::string& id) const
{
    return byId<models::StockPositionCycleDO>(context_, id);
}

std::optional<models::StockTransactionDO> LedgerStoreAdapter::stockTransaction(const std::string& id) const
{
    return byId<models::StockTransactionDO>(context_, id);
}

void LedgerStoreAdapter::commit(const LedgerChange& change)
{
    try {
        check(change.transactions, StoredLedgerConversion::coreTransaction,
              [](const auto& tx) { return ledger::LedgerValidator::validateTransaction(tx); });
        check(change.drafts, StoredLedgerConversion::coreDraft,
              [](const auto& draft) { return ledger::LedgerValidator::validateDraft(draft); });
        check(change.stockCycles, StoredLedgerConversion::coreStockCycle,
              [](const auto& cycle) { return ledger::stock::StockFactValidator::validateCycleBaseline(cycle); });
        check(change.stockTransactions, StoredLedgerConversion::coreStockTransaction,
              [](const auto& fact) { return ledger::stock::StockFactValidator::validateStructure(fact); });
        checkRegularInvestment(change.riPlans, RegularInvestmentConversion::corePlan,
                               [](const auto& plan) { return ri::RiPlanValidator::validatePlan(plan); });
        checkRegularInvestment(change.riPeriods, RegularInvestmentConversion::corePeriod,
                               [](const auto& period) { return ri::RiPlanValidator::validatePeriod(period); });
        // Only the revision's own fields: one that took effect in the past, or whose predecessor is
        // not in this change, is still written.
        checkRegularInvestment(change.riRevisions, RegularInvestmentConversion::coreRevision, [](const auto& revision) {
            return ri::RiPlanValidator::validateRevision(revision, std::nullopt, ri::RiPlanValidator::NO_TODAY_LIMIT);
        });
        // Fund cycles are not the core's to judge, but a bad id or raw text is still refused.
        check(
            change.cycles, [](const auto& row) { return row; },
            [](const auto&) { return std::optional<ledger::LedgerError>{}; });

        for (const auto& row : change.cycles)
            context_.upsert(row);
        for (const auto& row : change.transactions)
            upsertKeepingSettlement(context_, row);
        for (const auto& row : change.drafts)
            upsertKeepingSettlement(context_, row);
        for (const auto& row : change.stockCycles)
            context_.upsert(row);
        for (const auto& row : change.stockTransactions)
            context_.upsert(row);
        models::RegularInvestmentRows riRows(context_);
        for (const auto& planId : change.removedRiPlanIds)
            riRows.deletePlanRows(planId);
        for (const auto& plan : change.riPlans)
            riRows.stagePlan(plan);
        for (const auto& revision : change.riRevisions)
            riRows.stageRevision(revision);
        for (const auto& period : change.riPeriods)
            riRows.stagePeriod(period);
        context_.save();
    } catch (const LedgerStoreError&) {
        context_.rollback();
        throw;
    } catch (const models::StoreSaveError& e) {
        // The context has rolled back already.
        throw LedgerStoreError::saveFailed(e.what());
    } catch (const std::exception& e) {
        // A failed look-up must not pass for "not stored": that would write the row a second time.
        context_.rollback();
        throw LedgerStoreError::saveFailed(e.what());
    }
}

} // namespace larkspur::services
