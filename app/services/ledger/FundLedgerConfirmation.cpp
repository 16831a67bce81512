// Draft confirmation: the five entries, the regular-investment schedule check, and the one
// internal confirmation that turns the core's plan into stored rows.
#include "app/models/RegularInvestmentRows.h"
#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/RiPeriodTransitions.h"
#include "core/common/Days.h"
#include "core/common/DoubleText.h"
#include "core/common/Enum.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerEventOrder.h"
#include "core/ledger/LedgerSellFactsEnricher.h"
#include "marketdata/time/TradingSessionClock.h"

#include <algorithm>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

namespace {

constexpr const char* kInvalidInput = "LEDGER_INVALID_INPUT";

FundLedgerError draftNotFound(const std::string& draftId)
{
    return {kInvalidInput, "待确认记录不存在：" + FundLedgerRules::upperId(draftId)};
}

std::optional<std::string> uuidText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto lower = FundLedgerRules::lowerId(*text);
    return lkx::common::isUuid(lower) ? std::optional(lower) : std::nullopt;
}

// A confirmed sale's FIFO slices and profit drawn only from what precedes it in cost order, and
// the cycle's later sales re-derived after it: a back-dated fact changes the batches and the
// average cost every later sale drew on, and their stored slices and profits must stay those a
// fresh replay gives. `live` holds the cycle's live facts with the confirmed one among them.
struct RederivedFacts {
    ledger::FundTransaction confirmed;
    std::vector<ledger::FundTransaction> laterSells;
};

RederivedFacts rederivedFrom(const ledger::FundPositionCycle& cycle, std::vector<ledger::FundTransaction> live,
                             const ledger::FundTransaction& confirmed, std::int64_t nowMs)
{
    std::ranges::stable_sort(live, ledger::LedgerEventOrder::costOrderBefore);
    RederivedFacts out{confirmed, {}};
    std::vector<ledger::FundTransaction> prefix;
    bool after = false;
    for (const auto& t : live) {
        if (t.id == confirmed.id) {
            out.confirmed = ledger::LedgerSellFactsEnricher::enrich(confirmed, cycle, prefix);
            prefix.push_back(out.confirmed);
            after = true;
            continue;
        }
        if (after && t.type == ledger::LedgerTransactionType::SELL) {
            auto rederived = ledger::LedgerSellFactsEnricher::enrich(t, cycle, prefix);
            if (!(rederived == t)) {
                rederived.updatedAt = nowMs;
                out.laterSells.push_back(rederived);
            }
            prefix.push_back(std::move(rederived));
            continue;
        }
        prefix.push_back(t);
    }
    return out;
}

} // namespace

// ---- entries ------------------------------------------------------------------------------------

void FundLedgerService::confirmDraft(const std::string& draftId, const TransactionBuilder& buildTransaction)
{
    confirmDraftInternal(
        {.draftId = draftId,
         .confirmationLagTradingDays = lkx::marketdata::model::FundConfirmationTiming::STANDARD_LAG_TRADING_DAYS},
        buildTransaction);
}

void FundLedgerService::confirmRiDraft(const std::string& draftId, std::int64_t actualOrderDate,
                                       std::optional<bool> actualBefore1500,
                                       std::optional<std::int64_t> actualConfirmationDate,
                                       std::int32_t confirmationLagTradingDays,
                                       const TransactionBuilder& buildTransaction)
{
    confirmDraftInternal({.draftId = draftId,
                          .actualOrderDate = actualOrderDate,
                          .actualBefore1500 = actualBefore1500,
                          .confirmationDateOverride = actualConfirmationDate,
                          .confirmationLagTradingDays = confirmationLagTradingDays},
                         buildTransaction);
}

void FundLedgerService::confirmHkRiDraft(const std::string& draftId, std::int64_t actualOrderDate,
                                         std::optional<bool> actualBefore1500, std::int64_t actualPricingDateEpochDay,
                                         std::int64_t actualConfirmationDateEpochDay,
                                         const TransactionBuilder& buildTransaction)
{
    auto draft = liveDraft(draftId);
    std::optional<models::RegularInvestmentPeriodDO> period;
    if (draft)
        period = models::RegularInvestmentRows(context_).periodByDraftId(draft->id);
    if (!draft || !period)
        throw FundLedgerError(kInvalidInput, "定投待确认记录不存在：" + FundLedgerRules::upperId(draftId));
    if (!(actualOrderDate <= actualPricingDateEpochDay && actualPricingDateEpochDay <= actualConfirmationDateEpochDay &&
          actualConfirmationDateEpochDay <= todayEpochDay()))
        throw FundLedgerError(kInvalidInput, "日期顺序不合法：下单日 ≤ 实际定价日 ≤ 实际确认日 ≤ 今天");
    const bool before1500 = actualBefore1500.value_or(true);
    if (draft->navDate != actualPricingDateEpochDay) {
        rewaitDraft(*draft, period, actualPricingDateEpochDay, actualConfirmationDateEpochDay,
                    std::pair{actualOrderDate, before1500});
        throw RiCommandError::refreshRequired(actualPricingDateEpochDay);
    }
    confirmDraftInternal(
        {.draftId = draftId,
         .actualOrderDate = actualOrderDate,
         .actualBefore1500 = actualBefore1500,
         .confirmationDateOverride = actualConfirmationDateEpochDay,
         .confirmationLagTradingDays = lkx::marketdata::model::FundConfirmationTiming::STANDARD_LAG_TRADING_DAYS,
         .actualPricingDateOverride = actualPricingDateEpochDay,
         .skipRegularInvestmentSchedule = true},
        buildTransaction);
}

void FundLedgerService::confirmHkFundDraft(const std::string& draftId, std::int64_t actualPricingDateEpochDay,
                                           std::int64_t actualConfirmationDateEpochDay,
                                           const TransactionBuilder& buildTransaction)
{
    auto draft = liveDraft(draftId);
    if (!draft)
        throw draftNotFound(draftId);
    if (!draft->orderDate || !(*draft->orderDate <= actualPricingDateEpochDay &&
                               actualPricingDateEpochDay <= actualConfirmationDateEpochDay &&
                               actualConfirmationDateEpochDay <= todayEpochDay()))
        throw FundLedgerError(kInvalidInput, "日期顺序不合法：下单日 ≤ 实际定价日 ≤ 实际确认日 ≤ 今天");
    if (draft->navDate != actualPricingDateEpochDay) {
        rewaitDraft(*draft, std::nullopt, actualPricingDateEpochDay, actualConfirmationDateEpochDay, std::nullopt);
        throw RiCommandError::refreshRequired(actualPricingDateEpochDay);
    }
    confirmDraftInternal(
        {.draftId = draftId,
         .confirmationDateOverride = actualConfirmationDateEpochDay,
         .confirmationLagTradingDays = lkx::marketdata::model::FundConfirmationTiming::STANDARD_LAG_TRADING_DAYS,
         .actualPricingDateOverride = actualPricingDateEpochDay},
        buildTransaction);
}

void FundLedgerService::confirmNonStandardDraft(const std::string& draftId, std::int64_t actualPricingDateEpochDay,
                                                std::int64_t actualConfirmationDateEpochDay,
                                                const TransactionBuilder& buildTransaction)
{
    auto draft = liveDraft(draftId);
    if (!draft)
        throw draftNotFound(draftId);
    if (!draft->orderDate || !(*draft->orderDate <= actualPricingDateEpochDay &&
                               actualPricingDateEpochDay <= actualConfirmationDateEpochDay))
        throw FundLedgerError(kInvalidInput, "日期顺序不合法：下单日 ≤ 定价日 ≤ 确认日");
    if (draft->navDate != actualPricingDateEpochDay)
        throw FundLedgerError(kInvalidInput,
                              "实际定价日与待确认目标不一致：目标 " +
                                  (draft->navDate ? lkx::common::formatInt(*draft->navDate) : std::string("nil")));
    confirmDraftInternal(
        {.draftId = draftId,
         .confirmationDateOverride = actualConfirmationDateEpochDay,
         .confirmationLagTradingDays = lkx::marketdata::model::FundConfirmationTiming::STANDARD_LAG_TRADING_DAYS},
        buildTransaction);
}

// ---- re-wait ------------------------------------------------------------------------------------

void FundLedgerService::rewaitDraft(models::FundTransactionDraft draft,
                                    std::optional<models::RegularInvestmentPeriodDO> period, std::int64_t navDate,
                                    std::optional<std::int64_t> confirmationDate,
                                    std::optional<std::pair<std::int64_t, bool>> actualOrder)
{
    const std::int64_t now = nowMs();
    draft.statusRaw = "PENDING_NAV";
    draft.navDate = navDate;
    draft.confirmationDate = confirmationDate;
    if (actualOrder) {
        draft.orderDate = actualOrder->first;
        draft.before1500 = actualOrder->second;
    }
    draft.referenceOfficialNav.reset();
    draft.confirmedNav.reset();
    draft.navSourceRaw = "NONE";
    draft.updatedAt = now;
    LedgerChange change{.drafts = {draft}};
    if (period && actualOrder)
        change.riPeriods.push_back(
            RiPeriodTransitions::rewaitNav(*period, actualOrder->first, actualOrder->second, navDate, now));
    commit(change);
}

// ---- the confirmation ---------------------------------------------------------------------------

void FundLedgerService::confirmDraftInternal(const ConfirmationRequest& request,
                                             const TransactionBuilder& buildTransaction)
{
    auto draft = liveDraft(request.draftId);
    if (!draft)
        throw draftNotFound(request.draftId);
    auto period = models::RegularInvestmentRows(context_).periodByDraftId(draft->id);
    const bool before1500 = request.actualBefore1500.value_or(true);

    std::optional<lkx::marketdata::time::TradeDateSchedule> schedule;
    if (period && request.actualOrderDate && !request.skipRegularInvestmentSchedule) {
        const auto isOffDay = [this](std::int64_t day) { return !calendar_.isTradingDay(day); };
        schedule = lkx::marketdata::time::TradingSessionClock::shared().tradeDateSchedule(
            *request.actualOrderDate, before1500, isOffDay, std::max(1, request.confirmationLagTradingDays));
        if (draft->navDate != schedule->navDate) {
            rewaitDraft(*draft, period, schedule->navDate, schedule->confirmationDate,
                        std::pair{schedule->orderDate, before1500});
            throw RiCommandError::refreshRequired(schedule->navDate);
        }
        if (request.confirmationDateOverride && *request.confirmationDateOverride < schedule->navDate)
            throw FundLedgerError(kInvalidInput, "日期顺序不合法：定价日 ≤ 实际确认日");
    }

    // The builder may refuse (a value the user left out, a fee it cannot settle): nothing is
    // written then.
    BuiltTransaction built = buildTransaction(*draft, std::nullopt);
    if (const auto* refusal = std::get_if<FundLedgerError>(&built))
        throw *refusal;
    auto row = std::get<models::FundTransaction>(std::move(built));
    if (schedule) {
        row.orderDate = schedule->orderDate;
        row.before1500 = before1500;
        row.navDate = schedule->navDate;
        row.confirmationDate = request.confirmationDateOverride.value_or(schedule->confirmationDate);
    } else if (request.actualPricingDateOverride) {
        if (request.actualOrderDate) {
            row.orderDate = request.actualOrderDate;
            row.before1500 = before1500;
        }
        row.navDate = request.actualPricingDateOverride;
        row.confirmationDate = request.confirmationDateOverride;
    } else if (request.confirmationDateOverride) {
        row.confirmationDate = request.confirmationDateOverride;
    }

    guarded([&] {
        const auto coreFact = StoredLedgerConversion::coreTransaction(row);
        // What the plan can depend on: the fund's cycles in the account, the cycle the fact names,
        // its facts, and any fact of the same operation.
        auto cycleRows = adapter_.cyclesOfFund(coreFact.walletId, coreFact.fundCode);
        if (std::ranges::none_of(cycleRows, [&](const auto& c) { return c.id == coreFact.positionCycleId; }))
            if (auto named = adapter_.cycle(coreFact.positionCycleId))
                cycleRows.push_back(*named);
        auto transactionRows = adapter_.transactionsOfCycle(coreFact.positionCycleId);
        for (auto& t : adapter_.transactionsWithOperation(coreFact.operationId))
            if (t.positionCycleId != coreFact.positionCycleId)
                transactionRows.push_back(std::move(t));

        const std::int64_t now = nowMs();
        const std::string firstBuyFundId = lkx::common::randomUuidV4();
        std::vector<ledger::FundPositionCycle> cores;
        for (const auto& c : cycleRows)
            cores.push_back(StoredLedgerConversion::coreCycle(c));
        std::vector<ledger::FundTransaction> coreFacts;
        for (const auto& t : transactionRows)
            coreFacts.push_back(StoredLedgerConversion::coreTransaction(t));
        const auto plan = ledger::LedgerCommandPlanner::confirmDraft(
            StoredLedgerConversion::coreDraft(*draft), coreFact, cores, coreFacts, firstBuyFundId, now,
            period ? ledger::HoldingPricingVenue::OTC : ledger::HoldingPricingVenue::UNKNOWN);
        std::vector<ledger::FundTransaction> live;
        for (const auto& t : coreFacts)
            if (t.positionCycleId == plan.cycle.id && !t.isDeleted())
                live.push_back(t);
        live.push_back(plan.transaction);
        const auto rederived = rederivedFrom(plan.cycle, std::move(live), plan.transaction, now);
        auto stored = StoredLedgerConversion::storedTransaction(rederived.confirmed);

        models::FundPositionCycle cycle;
        models::Fund fund;
        if (plan.isFirstBuy) {
            cycle = models::FundPositionCycle{.id = uuidText(plan.cycle.id).value_or(stored.positionCycleId),
                                              .walletId = uuidText(plan.cycle.walletId).value_or(stored.walletId),
                                              .fundCode = plan.cycle.fundCode,
                                              .fundId = uuidText(plan.cycle.fundId).value_or(firstBuyFundId),
                                              .openingTypeRaw = "NONE",
                                              .openingShares = 0.0,
                                              .openingDate = plan.cycle.openingDate,
                                              .openedAt = plan.cycle.openedAt,
                                              .historyCompletenessRaw = "COMPLETE",
                                              .pricingVenueRaw = period ? "OTC" : "UNKNOWN"};
            const auto account = fetchWallet(stored.walletId);
            fund = models::Fund{.id = *cycle.fundId,
                                .code = stored.fundCode,
                                .name = FundLedgerRules::draftName(*draft),
                                .createdAt = now,
                                .updatedAt = now,
                                .walletId = account ? std::optional(account->id) : std::nullopt};
        } else {
            auto open = std::ranges::find_if(cycleRows, [&](const models::FundPositionCycle& c) {
                return c.id == stored.positionCycleId && !c.closedAt && !c.deletedAt;
            });
            std::optional<models::Fund> holding;
            if (open != cycleRows.end() && open->fundId)
                holding = fetchFund(*open->fundId);
            if (!holding)
                throw FundLedgerError("LEDGER_CYCLE_NOT_FOUND",
                                      "周期不存在：" + FundLedgerRules::upperId(stored.positionCycleId));
            cycle = *open;
            fund = *holding;
        }
        cycle.openingDate = plan.cycle.openingDate;
        cycle.closedAt = plan.cycle.closedAt;
        if (plan.closesCycle)
            cycle.closeReasonRaw = "CLEARED";
        fund.shares = plan.projection.currentShares;
        fund.costPrice = plan.projection.averageCostPrice;
        fund.updatedAt = now;

        HoldingRowChanges holdings;
        if (plan.closesCycle) {
            if (!plan.isFirstBuy)
                holdings.removals.push_back(fund);
            const auto watched = fetchWatched();
            if (std::ranges::none_of(watched, [&](const models::WatchedFund& w) {
                    return w.kind == "fund" && w.code == stored.fundCode;
                }))
                holdings.watchedInserts.push_back(models::WatchedFund{.code = stored.fundCode,
                                                                      .name = FundLedgerRules::draftName(*draft),
                                                                      .kind = "fund",
                                                                      .createdAt = now});
        } else {
            holdings.upserts.push_back(fund);
        }

        // The replay state the core decided, FAILED and NONE included.
        draft->deletedAt = plan.draft.deletedAt;
        draft->replayStatusRaw = std::string(lkx::common::enumName(plan.draft.replayStatus));
        draft->replayErrorCode = plan.draft.replayErrorCode;
        draft->updatedAt = plan.draft.updatedAt;

        LedgerChange change{.cycles = {cycle}, .transactions = {stored}, .drafts = {*draft}};
        for (const auto& sell : rederived.laterSells)
            change.transactions.push_back(StoredLedgerConversion::storedTransaction(sell));
        if (period && request.actualOrderDate)
            change.riPeriods.push_back(
                RiPeriodTransitions::confirm(*period, stored.id, *request.actualOrderDate, before1500, now));
        commit(change, holdings);
    });

    recordAnalytics("confirm_draft", {{"holdingType", "fund"},
                                      {"source", request.confirmationDateOverride ? "date_adjusted" : "date_derived"}});
    if (period)
        recordAnalytics("regular_investment", {{"recordType", "confirm"}});
}

} // namespace larkspur::services
