// Pricing venues of fund cycles: automatic convergence from the listing type and the recorded
// facts, the venue sheet's summary, and the user's confirm and change commands. Every write stores
// a rebuild task first, commits the venues at once and then runs the account's rebuilds.
#include "app/models/RegularInvestmentPlanDO.h"
#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/FundLedgerViews.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "core/ledger/CycleFinancialIntervalResolver.h"
#include "core/ledger/FundPricingVenueEvidence.h"
#include "marketdata/infrastructure/RequestBatchScheduler.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

namespace larkspur::services {

using models::FundPricingVenue;
using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;
namespace md = lkx::marketdata::model;

namespace {

using CycleFacts = std::unordered_map<std::string, std::vector<models::FundTransaction>>;

// Every fact of each cycle, soft-deleted ones included: the evidence skips those itself, and a
// rebuild from a deleted fact's day is the safe side.
CycleFacts factsByCycle(const LedgerStoreAdapter& adapter, const std::vector<models::FundPositionCycle>& cycles)
{
    CycleFacts facts;
    for (const auto& c : cycles)
        facts[c.id] = adapter.transactionsOfCycle(c.id);
    return facts;
}

std::vector<ledger::FundTransaction> coreFacts(const std::vector<models::FundTransaction>& rows, bool liveOnly)
{
    std::vector<ledger::FundTransaction> out;
    out.reserve(rows.size());
    for (const auto& t : rows)
        if (!liveOnly || !t.deletedAt)
            out.push_back(StoredLedgerConversion::coreTransaction(t));
    return out;
}

const std::vector<models::FundTransaction>& factsOf(const CycleFacts& facts, const std::string& cycleId)
{
    static const std::vector<models::FundTransaction> kNone;
    auto it = facts.find(cycleId);
    return it == facts.end() ? kNone : it->second;
}

std::optional<ledger::HoldingPricingVenue> evidenceOf(const std::vector<models::FundTransaction>& facts)
{
    return ledger::FundPricingVenueEvidence::forcedVenue(coreFacts(facts, false));
}

// The opening day, else the approximation start, else the earliest day of a fact (NAV day, else
// order day, else confirmation day).
std::optional<std::int64_t> fallbackStartDay(const models::FundPositionCycle& cycle,
                                             const std::vector<models::FundTransaction>& facts)
{
    if (cycle.openingDate)
        return cycle.openingDate;
    if (cycle.approximationStartEpochDay)
        return cycle.approximationStartEpochDay;
    std::optional<std::int64_t> earliest;
    for (const auto& t : facts) {
        const auto day = t.navDate ? t.navDate : t.orderDate ? t.orderDate : t.confirmationDate;
        if (day && (!earliest || *day < *earliest))
            earliest = day;
    }
    return earliest;
}

std::optional<FundPricingVenue> convergedVenue(md::ListedFundType type, FundPricingVenue current,
                                               const std::optional<ledger::HoldingPricingVenue>& evidence)
{
    switch (type) {
    case md::ListedFundType::PURE_ETF:
        return FundPricingVenue::EXCHANGE;
    case md::ListedFundType::LOF:
        // A LOF trades on both venues; only the facts can tell which one this holding used.
        if (evidence)
            return FundLedgerRules::appPricingVenue(*evidence);
        return std::nullopt;
    case md::ListedFundType::OTHER:
        if (current == FundPricingVenue::UNKNOWN)
            return FundPricingVenue::OTC;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

FundLedgerError invalidInput(std::string message)
{
    return FundLedgerError("LEDGER_INVALID_INPUT", std::move(message));
}

// Closed cycles are live too.
std::vector<models::FundPositionCycle> liveCyclesOfFund(models::StoreContext& context, const std::string& fundId)
{
    return context.fetch<models::FundPositionCycle>({.where = "fundId = ? AND deletedAt IS NULL",
                                                     .params = {FundLedgerRules::lowerId(fundId)},
                                                     .orderBy = "rowid"});
}

} // namespace

// ---- convergence --------------------------------------------------------------------------------

FundLedgerService::VenueTypeAnswers
FundLedgerService::resolveVenueTypes(const std::vector<std::string>& fundCodes,
                                     const decltype(FundLedgerHooks::venueTypeResolver)& resolver, std::stop_token stop,
                                     lkx::marketdata::infrastructure::WorkerPool& pool)
{
    VenueTypeAnswers answers;
    std::vector<std::string> distinct;
    for (const auto& code : fundCodes)
        if (answers.emplace(code, std::nullopt).second)
            distinct.push_back(code);
    if (!resolver || distinct.empty())
        return answers;
    auto ask = [&](const std::string& code, std::stop_token token) -> std::optional<md::ListedFundTypeResolution> {
        lkx::marketdata::infrastructure::throwIfStopRequested(token);
        try {
            return resolver(code);
        } catch (const std::exception&) {
            // One failed listing leaves that fund unconverged; the others go on.
            return std::nullopt;
        }
    };
    auto values = lkx::marketdata::infrastructure::runTogether(pool, distinct, ask, stop);
    for (std::size_t i = 0; i < distinct.size(); ++i)
        answers.insert_or_assign(distinct[i], std::move(values[i]));
    return answers;
}

std::vector<std::string> FundLedgerService::fundCodesOf(const std::vector<std::string>& fundIds)
{
    std::vector<std::string> codes;
    std::set<std::string> seen;
    for (const auto& id : fundIds)
        if (auto fund = fetchFund(id); fund && seen.insert(fund->code).second)
            codes.push_back(fund->code);
    return codes;
}

bool FundLedgerService::convergeVenueIfNeeded(const std::string& fundId)
{
    const auto fund = fetchFund(fundId);
    if (!fund || !fund->walletId || !hooks_.venueTypeResolver)
        return false;
    std::optional<md::ListedFundTypeResolution> resolution;
    try {
        resolution = hooks_.venueTypeResolver(fund->code);
    } catch (const std::exception&) {
        return false;
    }
    return resolution && applyVenueConvergence(*fund, *resolution);
}

bool FundLedgerService::convergeVenueIfNeeded(const std::string& fundId, const VenueTypeAnswers& answers)
{
    const auto fund = fetchFund(fundId);
    if (!fund || !fund->walletId)
        return false;
    const auto answer = answers.find(fund->code);
    return answer != answers.end() && answer->second && applyVenueConvergence(*fund, *answer->second);
}

bool FundLedgerService::applyVenueConvergence(const models::Fund& fund, const md::ListedFundTypeResolution& resolution)
{
    const auto* resolved = resolution.get<md::ListedFundTypeResolution::Resolved>();
    if (!resolved)
        return false;
    const std::string wallet = FundLedgerRules::lowerId(*fund.walletId);
    try {
        auto cycles = liveCyclesOfFund(context_, fund.id);
        const auto facts = factsByCycle(adapter_, cycles);
        std::vector<models::FundPositionCycle> changes;
        std::optional<std::int64_t> firstDay;
        int contradictions = 0;
        for (auto& cycle : cycles) {
            const auto current = cycle.pricingVenue();
            if (resolved->type == md::ListedFundType::OTHER && current == FundPricingVenue::EXCHANGE)
                ++contradictions;
            const auto& own = factsOf(facts, cycle.id);
            const auto target = convergedVenue(resolved->type, current, evidenceOf(own));
            if (!target || *target == current)
                continue;
            // Without a start day the rebuild cannot be bounded; such a cycle waits for the user.
            const auto start = fallbackStartDay(cycle, own);
            if (!start)
                continue;
            firstDay = std::min(firstDay.value_or(*start), *start);
            cycle.setPricingVenue(*target);
            cycle.syncDirty = true;
            changes.push_back(cycle);
        }
        if (contradictions > 0)
            logError("📸 渠道收敛：1 个普通基金存在场内渠道周期 " + std::to_string(contradictions) +
                     " 个，保持不写定待人工核对");
        if (changes.empty())
            return false;
        if (hooks_.venueRebuildTaskPersister) {
            try {
                hooks_.venueRebuildTaskPersister(wallet, fund.code, *firstDay, todayEpochDay());
            } catch (const std::exception& e) {
                logError(std::string("❌ 渠道收敛重建任务落盘失败: ") + e.what());
                return false;
            }
        }
        try {
            commit({.cycles = std::move(changes)});
        } catch (const std::exception& e) {
            logError(std::string("❌ 渠道收敛提交失败: ") + e.what());
            return false;
        }
    } catch (const std::exception& e) {
        logError(std::string("❌ 渠道收敛失败: ") + e.what());
        return false;
    }
    recordAnalytics("pricing_venue", {{"recordType", "auto_reconcile"}, {"result", "success"}});
    runVenueRebuild(wallet);
    return true;
}

// ---- summary and plan ---------------------------------------------------------------------------

std::optional<FundVenueSummary> FundLedgerService::fundVenueSummary(const std::string& fundId)
{
    const auto fund = fetchFund(fundId);
    if (!fund || !fund->walletId)
        return std::nullopt;
    const auto cycles = liveCyclesOfFund(context_, fund->id);
    if (cycles.empty())
        return std::nullopt;
    const std::string wallet = FundLedgerRules::lowerId(*fund->walletId);
    CycleFacts liveFacts;
    std::vector<ledger::FundPositionCycle> coreCycles;
    std::vector<ledger::FundTransaction> allFacts;
    for (const auto& c : cycles) {
        auto& own = liveFacts[c.id];
        for (auto& t : adapter_.transactionsOfCycle(c.id))
            if (!t.deletedAt)
                own.push_back(std::move(t));
        coreCycles.push_back(StoredLedgerConversion::coreCycle(c));
        for (auto& t : coreFacts(own, true))
            allFacts.push_back(std::move(t));
    }
    std::unordered_map<std::string, ledger::CycleFinancialInterval> intervals;
    for (const auto& outcome : ledger::CycleFinancialIntervalResolver::resolveWallet(wallet, coreCycles, allFacts))
        if (const auto* ok = std::get_if<ledger::CycleFinancialIntervalResolver::Resolved>(&outcome))
            intervals.emplace(ok->interval.cycleId, ok->interval);

    FundVenueSummary summary{.fundId = fund->id, .walletId = *fund->walletId, .fundCode = fund->code};
    for (const auto& c : cycles) {
        const auto& own = factsOf(liveFacts, c.id);
        FundCycleVenueRow row{.cycleId = c.id,
                              .isActive = !c.closedAt,
                              .venue = c.pricingVenue(),
                              .lockedByEvidence = evidenceOf(own).has_value()};
        if (auto it = intervals.find(FundLedgerRules::lowerId(c.id)); it != intervals.end()) {
            row.startEpochDay = it->second.startEpochDay;
            row.endEpochDay = it->second.endEpochDay;
        } else {
            row.startEpochDay = fallbackStartDay(c, own);
        }
        summary.rows.push_back(std::move(row));
    }
    std::ranges::stable_sort(summary.rows, [](const FundCycleVenueRow& a, const FundCycleVenueRow& b) {
        if (a.isActive != b.isActive)
            return a.isActive;
        return a.endEpochDay.value_or(FundLedgerRules::kNotCleared) <
               b.endEpochDay.value_or(FundLedgerRules::kNotCleared);
    });
    summary.hasListedCapability = md::ListedFundClassifier::hasListedFundCapability(fund->code);
    return summary;
}

VenueChangePlan FundLedgerService::planVenueChange(const std::string& fundId, const std::vector<std::string>& cycleIds)
{
    const auto fund = fetchFund(fundId);
    if (!fund)
        throw invalidInput("基金持仓不存在：" + FundLedgerRules::upperId(fundId));
    if (!fund->walletId)
        throw invalidInput("无法确定基金所属账户");
    std::set<std::string> wanted;
    for (const auto& id : cycleIds)
        wanted.insert(FundLedgerRules::lowerId(id));
    std::vector<models::FundPositionCycle> selected;
    for (auto& c : liveCyclesOfFund(context_, fund->id))
        if (wanted.contains(c.id))
            selected.push_back(std::move(c));
    if (selected.empty())
        throw invalidInput("未选择任何周期");

    const auto facts = factsByCycle(adapter_, selected);
    VenueChangePlan plan{
        .walletId = FundLedgerRules::lowerId(*fund->walletId), .fundId = fund->id, .fundCode = fund->code};
    std::optional<std::int64_t> earliest;
    for (const auto& c : selected) {
        const auto& own = factsOf(facts, c.id);
        plan.cycleIds.push_back(c.id);
        if (evidenceOf(own))
            plan.lockedCycleIds.push_back(c.id);
        const auto start = ledger::CycleFinancialIntervalResolver::startEpochDay(StoredLedgerConversion::coreCycle(c),
                                                                                 coreFacts(own, false));
        if (!start)
            throw FundLedgerError(
                "LEDGER_CYCLE_START_UNKNOWN",
                "无法确定该持仓的收益重算起点：缺少建仓日期或交易记录。请先在持仓详情补全建仓日期，再设置购买渠道");
        earliest = std::min(earliest.value_or(*start), *start);
    }
    plan.earliestAffectedEpochDay = *earliest;
    return plan;
}

// ---- writes -------------------------------------------------------------------------------------

void FundLedgerService::requireVenueEditableByRiPlan(const VenueChangePlan& plan)
{
    const auto plans = context_.fetch<models::RegularInvestmentPlanDO>(
        {.where = "statusRaw IN ('ACTIVE', 'PAUSED')", .orderBy = "rowid"});
    if (plans.empty())
        return;
    std::set<std::string> ids(plan.cycleIds.begin(), plan.cycleIds.end());
    ids.insert(plan.lockedCycleIds.begin(), plan.lockedCycleIds.end());
    for (const auto& c : liveCyclesOfFund(context_, plan.fundId)) {
        // A running plan keeps buying into the open cycle; a closed one is history.
        if (!ids.contains(c.id) || c.closedAt)
            continue;
        const bool locked = std::ranges::any_of(plans, [&](const models::RegularInvestmentPlanDO& p) {
            return p.walletId == FundLedgerRules::lowerId(c.walletId) && p.fundCode == c.fundCode;
        });
        if (locked)
            throw FundLedgerError(
                "LEDGER_FUND_PRICING_VENUE_LOCKED_BY_RI_PLAN",
                "FUND_PRICING_VENUE_LOCKED_BY_RI_PLAN：该基金存在进行中的定投计划，渠道不能变更；请先终止定投计划：" +
                    FundLedgerRules::upperId(c.id));
    }
}

void FundLedgerService::persistVenueRebuildTask(const VenueChangePlan& plan)
{
    if (hooks_.venueRebuildTaskPersister)
        hooks_.venueRebuildTaskPersister(plan.walletId, plan.fundCode, plan.earliestAffectedEpochDay, todayEpochDay());
}

void FundLedgerService::writeVenue(const VenueChangePlan& plan, const VenueResolve& resolve)
{
    std::set<std::string> ids(plan.cycleIds.begin(), plan.cycleIds.end());
    ids.insert(plan.lockedCycleIds.begin(), plan.lockedCycleIds.end());
    std::vector<models::FundPositionCycle> targets;
    for (auto& c : liveCyclesOfFund(context_, plan.fundId))
        if (ids.contains(c.id))
            targets.push_back(std::move(c));
    const auto facts = factsByCycle(adapter_, targets);
    std::vector<models::FundPositionCycle> changed;
    for (auto& c : targets) {
        const auto venue = resolve(evidenceOf(factsOf(facts, c.id)));
        // A cycle already there is left alone, its sync mark included.
        if (venue == c.pricingVenue())
            continue;
        c.setPricingVenue(venue);
        c.syncDirty = true;
        changed.push_back(std::move(c));
    }
    if (!changed.empty())
        commit({.cycles = std::move(changed)});
}

void FundLedgerService::runVenueRebuild(const std::string& walletId)
{
    if (hooks_.runPendingRebuilds)
        hooks_.runPendingRebuilds(walletId);
    notifier_.dataChanged();
}

void FundLedgerService::confirmVenueCycles(const std::string& fundId, const std::vector<std::string>& cycleIds,
                                           FundPricingVenue venue)
{
    const auto plan = planVenueChange(fundId, cycleIds);
    requireVenueEditableByRiPlan(plan);
    persistVenueRebuildTask(plan);
    // Recorded facts win over the user's choice.
    writeVenue(plan, [venue](std::optional<ledger::HoldingPricingVenue> forced) {
        return forced ? FundLedgerRules::appPricingVenue(*forced) : venue;
    });
    runVenueRebuild(plan.walletId);
}

void FundLedgerService::changeVenueCycles(const std::string& fundId, const std::vector<std::string>& cycleIds,
                                          FundPricingVenue venue)
{
    const auto plan = planVenueChange(fundId, cycleIds);
    requireVenueEditableByRiPlan(plan);
    persistVenueRebuildTask(plan);
    if (!plan.lockedCycleIds.empty()) {
        auto selected = liveCyclesOfFund(context_, plan.fundId);
        const auto facts = factsByCycle(adapter_, selected);
        for (const auto& id : plan.lockedCycleIds) {
            const auto forced = evidenceOf(factsOf(facts, id));
            if (forced && FundLedgerRules::appPricingVenue(*forced) != venue)
                throw FundLedgerError(
                    "LEDGER_FUND_PRICING_VENUE_LOCKED_BY_EVIDENCE",
                    "FUND_PRICING_VENUE_LOCKED_BY_EVIDENCE：周期已被官方净值事实锁定为场外（OTC），不能改为其他渠道：" +
                        FundLedgerRules::upperId(id));
        }
    }
    writeVenue(plan, [venue](std::optional<ledger::HoldingPricingVenue>) { return venue; });
    runVenueRebuild(plan.walletId);
}

// ---- lists --------------------------------------------------------------------------------------

std::vector<std::string> FundLedgerService::unknownVenueFundCodes(const std::string& walletId)
{
    std::set<std::string> codes;
    for (const auto& c : context_.fetch<models::FundPositionCycle>(
             {.where = "walletId = ? AND deletedAt IS NULL", .params = {FundLedgerRules::lowerId(walletId)}}))
        if (c.pricingVenue() == FundPricingVenue::UNKNOWN)
            codes.insert(c.fundCode);
    return {codes.begin(), codes.end()};
}

std::vector<std::string> FundLedgerService::fundIdsWithUnknownVenue()
{
    std::set<std::string> ids;
    for (const auto& c :
         context_.fetch<models::FundPositionCycle>({.where = "deletedAt IS NULL AND fundId IS NOT NULL"}))
        if (c.pricingVenue() == FundPricingVenue::UNKNOWN)
            ids.insert(FundLedgerRules::lowerId(*c.fundId));
    std::vector<std::string> sorted(ids.begin(), ids.end());
    FundLedgerRules::sortFundIdsForVenueReview(sorted);
    return sorted;
}

} // namespace larkspur::services
