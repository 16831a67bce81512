// The service frame: construction, the commit path every command shares, row lookups, the
// clock, rebuild notices, and the two commands that start a ledger.
#include "app/services/ledger/FundLedgerService.h"

#include "app/models/StoreContext.h"
#include "app/models/StoreErrors.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "core/common/Days.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerCommandPlanner.h"

#include <algorithm>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

FundLedgerService::FundLedgerService(models::StoreContext& context, const PlatformTradingCalendar& calendar,
                                     ServiceNotifier& notifier, FundLedgerHooks hooks, EpochMillis now)
    : context_(context), adapter_(context, now), calendar_(calendar), notifier_(notifier), hooks_(std::move(hooks)),
      now_(std::move(now))
{
}

// ---- commit path --------------------------------------------------------------------------------

void FundLedgerService::guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        if (context_.hasChanges())
            context_.rollback();
        throw;
    }
}

void FundLedgerService::commit(const LedgerChange& change, const HoldingRowChanges& holdings)
{
    guarded([&] {
        for (const auto& fund : holdings.upserts)
            context_.upsert(fund);
        for (const auto& fund : holdings.removals)
            context_.remove(fund);
        for (auto watched : holdings.watchedInserts)
            context_.insert(watched);
        // The adapter saves once; its refusal or a failed save rolls all of the above back too.
        adapter_.commit(change);
    });
}

void FundLedgerService::commit(const LedgerChange& change)
{
    commit(change, HoldingRowChanges{});
}

void FundLedgerService::saveDirect()
{
    try {
        context_.save();
    } catch (const models::StoreSaveError& e) {
        // The context rolls itself back on a failed save; this makes sure of it.
        if (context_.hasChanges())
            context_.rollback();
        throw FundLedgerError("LEDGER_SAVE_FAILED", e.what());
    }
}

// ---- lookups ------------------------------------------------------------------------------------

std::optional<models::Fund> FundLedgerService::fetchFund(const std::string& id)
{
    return context_.fetchOne<models::Fund>({.where = "id = ?", .params = {FundLedgerRules::lowerId(id)}});
}

std::optional<models::Wallet> FundLedgerService::fetchWallet(const std::string& id)
{
    return context_.fetchOne<models::Wallet>({.where = "id = ?", .params = {FundLedgerRules::lowerId(id)}});
}

std::vector<models::WatchedFund> FundLedgerService::fetchWatched()
{
    return context_.fetch<models::WatchedFund>({.orderBy = "rowid"});
}

std::optional<models::FundPositionCycle> FundLedgerService::openCycleOfFund(const std::string& fundId)
{
    return context_.fetchOne<models::FundPositionCycle>(
        {.where = "fundId = ? AND closedAt IS NULL AND deletedAt IS NULL",
         .params = {FundLedgerRules::lowerId(fundId)},
         .orderBy = "rowid"});
}

std::optional<models::FundPositionCycle> FundLedgerService::liveCycle(const std::string& cycleId)
{
    return context_.fetchOne<models::FundPositionCycle>(
        {.where = "id = ? AND deletedAt IS NULL", .params = {FundLedgerRules::lowerId(cycleId)}});
}

std::optional<models::FundTransactionDraft> FundLedgerService::liveDraft(const std::string& draftId)
{
    return context_.fetchOne<models::FundTransactionDraft>(
        {.where = "id = ? AND deletedAt IS NULL", .params = {FundLedgerRules::lowerId(draftId)}});
}

// ---- clock, notices, analytics --------------------------------------------------------------------

std::int64_t FundLedgerService::todayEpochDay() const
{
    return lkx::common::chinaEpochDay(nowMs());
}

void FundLedgerService::postRebuildNotice(const std::string& walletId, std::int64_t fromEpochDay)
{
    notifier_.ledgerAccountRebuildNeeded(FundLedgerRules::lowerId(walletId), fromEpochDay);
}

void FundLedgerService::recordAnalytics(std::string_view feature, FundLedgerHooks::AnalyticsProperties properties) const
{
    if (hooks_.analytics)
        hooks_.analytics(feature, properties);
}

namespace {

const FundLedgerHooks::AnalyticsProperties kFundHolding{{"holdingType", "fund"}};

std::vector<ledger::FundPositionCycle> coreCycles(const std::vector<models::FundPositionCycle>& rows)
{
    std::vector<ledger::FundPositionCycle> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(StoredLedgerConversion::coreCycle(row));
    return out;
}

std::vector<ledger::FundTransaction> coreTransactions(const std::vector<models::FundTransaction>& rows)
{
    std::vector<ledger::FundTransaction> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(StoredLedgerConversion::coreTransaction(row));
    return out;
}

std::vector<ledger::FundTransactionDraft> coreDrafts(const std::vector<models::FundTransactionDraft>& rows)
{
    std::vector<ledger::FundTransactionDraft> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(StoredLedgerConversion::coreDraft(row));
    return out;
}

} // namespace

// ---- existing holdings ------------------------------------------------------------------------------

void FundLedgerService::recordExistingHolding(const std::string& walletId, const std::string& code,
                                              const std::string& name, double shares, std::optional<double> costPrice,
                                              std::optional<std::string> memo, models::FundPricingVenue pricingVenue)
{
    const std::int64_t now = nowMs();
    const std::string wallet = FundLedgerRules::lowerId(walletId);
    if (auto secid = lkx::marketdata::model::ListedFundClassifier::listedFundSecid(code)) {
        const auto stockCycles = context_.fetch<models::StockPositionCycleDO>(
            {.where = "walletId = ? AND secid = ? AND deletedAt IS NULL AND closedAt IS NULL",
             .params = {wallet, *secid},
             .limit = 1});
        if (!stockCycles.empty())
            throw LedgerStoreError::validation("该账户已有同一标的的场内持仓：" + code);
    }
    const std::string cycleId = lkx::common::randomUuidV4();
    const std::string fundId = lkx::common::randomUuidV4();
    // The planner refuses a second active cycle of the fund in the account; only those rows matter.
    const auto cycle = ledger::LedgerCommandPlanner::recordExistingHolding(
        wallet, code, shares, costPrice, coreCycles(adapter_.cyclesOfFund(wallet, code)), cycleId, fundId, now,
        std::nullopt, std::nullopt, FundLedgerRules::corePricingVenue(pricingVenue));

    models::FundPositionCycle row{.id = cycleId,
                                  .walletId = wallet,
                                  .fundCode = code,
                                  .fundId = fundId,
                                  .openingTypeRaw = "EXISTING_HOLDING",
                                  .openingShares = cycle.openingShares,
                                  .openingCostPrice = cycle.openingCostPrice,
                                  .openingCostAmount = cycle.openingCostAmount,
                                  .approximationStartEpochDay = cycle.approximationStartEpochDay,
                                  .openedAt = cycle.openedAt,
                                  .historyCompletenessRaw = "COMPLETE"};
    row.setPricingVenue(pricingVenue);
    const auto account = fetchWallet(wallet);
    models::Fund fund{.id = fundId,
                      .code = code,
                      .name = name,
                      .shares = cycle.openingShares,
                      .costPrice = cycle.openingCostPrice,
                      .memo = memo && !memo->empty() ? memo : std::nullopt,
                      .createdAt = now,
                      .updatedAt = now,
                      .walletId = account ? std::optional(account->id) : std::nullopt};
    commit({.cycles = {row}}, {.upserts = {fund}});
    recordAnalytics("record_existing_holding", kFundHolding);
    if (auto from = row.openingDate ? row.openingDate : row.approximationStartEpochDay)
        postRebuildNotice(wallet, *from);
}

// ---- draft submission -------------------------------------------------------------------------------

models::FundTransactionDraft FundLedgerService::submitDraft(models::FundTransactionDraft draft)
{
    draft.walletId = FundLedgerRules::lowerId(draft.walletId);
    // Only the rows of the draft's own fund in its account (and any draft of the same operation)
    // can change the plan; reading the whole ledger would make every submission linear in it.
    const auto cycleRows = adapter_.cyclesOfFund(draft.walletId, draft.fundCode);
    std::vector<models::FundPositionCycle> scopedCycles = cycleRows;
    if (draft.positionCycleId)
        if (auto named = adapter_.cycle(FundLedgerRules::lowerId(*draft.positionCycleId)))
            scopedCycles.push_back(*named);
    std::string futureCycleId = lkx::common::randomUuidV4();
    while (adapter_.cycle(futureCycleId))
        futureCycleId = lkx::common::randomUuidV4();

    auto draftRows = adapter_.draftsWithOperation(FundLedgerRules::lowerId(draft.operationId));
    for (auto& row : adapter_.draftsOfFund(draft.walletId, draft.fundCode))
        if (std::ranges::none_of(draftRows, [&](const auto& d) { return d.id == row.id; }))
            draftRows.push_back(std::move(row));
    std::vector<models::FundTransaction> transactionRows;
    for (const auto& c : scopedCycles)
        for (auto& t : adapter_.transactionsOfCycle(c.id))
            transactionRows.push_back(std::move(t));

    const auto plan = ledger::LedgerCommandPlanner::submitDraft(
        StoredLedgerConversion::coreDraft(draft), coreCycles(scopedCycles), coreTransactions(transactionRows),
        coreDrafts(draftRows), futureCycleId);
    if (plan.reusedExistingOperation) {
        for (const auto& stored : draftRows)
            if (FundLedgerRules::lowerId(stored.operationId) == plan.draft.operationId)
                return stored;
    }
    draft.positionCycleId.reset();
    if (plan.draft.positionCycleId && lkx::common::isUuid(FundLedgerRules::lowerId(*plan.draft.positionCycleId)))
        draft.positionCycleId = FundLedgerRules::lowerId(*plan.draft.positionCycleId);
    commit({.drafts = {draft}});
    recordAnalytics("submit_draft", kFundHolding);
    return draft;
}

} // namespace larkspur::services
