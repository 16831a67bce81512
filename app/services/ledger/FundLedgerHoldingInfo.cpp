// Holding information (account, memo, start date), account moves, opening information and
// calibration.
#include "app/models/StoreContext.h"
#include "app/models/StoreErrors.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "core/common/Days.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerCommandPlanner.h"

#include <algorithm>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

namespace {

constexpr const char* kNoActiveCycle = "基金活动周期不存在";

template <class Row, class Convert> auto converted(const std::vector<Row>& rows, Convert convert)
{
    std::vector<decltype(convert(rows.front()))> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(convert(row));
    return out;
}

std::optional<std::int64_t> earlier(std::optional<std::int64_t> a, std::optional<std::int64_t> b)
{
    if (a && b)
        return std::min(*a, *b);
    return a ? a : b;
}

FundLedgerError cycleNotFound(const std::string& cycleId)
{
    return {"LEDGER_CYCLE_NOT_FOUND", "周期不存在：" + FundLedgerRules::upperId(cycleId)};
}

} // namespace

// ---- account moves --------------------------------------------------------------------------------

std::optional<std::string> FundLedgerService::accountMoveDenialReason(const std::string& fundId,
                                                                      const std::string& targetWalletId)
{
    if (!fetchFund(fundId))
        return kNoActiveCycle;
    auto cycle = openCycleOfFund(fundId);
    if (!cycle)
        return kNoActiveCycle;
    const std::string target = FundLedgerRules::lowerId(targetWalletId);
    if (cycle->walletId == target)
        return std::nullopt;
    if (!fetchWallet(target))
        return "目标账户不存在";
    // The rule looks at the cycle's own facts and drafts and at the target's cycles of the fund.
    auto cycles = adapter_.cyclesOfFund(target, cycle->fundCode);
    cycles.push_back(*cycle);
    const auto denial = ledger::LedgerCommandPlanner::accountMoveDenial(
        StoredLedgerConversion::coreCycle(*cycle), target, converted(cycles, StoredLedgerConversion::coreCycle),
        converted(adapter_.transactionsOfCycle(cycle->id), StoredLedgerConversion::coreTransaction),
        converted(adapter_.draftsOfFund(cycle->walletId, cycle->fundCode), StoredLedgerConversion::coreDraft));
    if (denial)
        return denial->message();
    return std::nullopt;
}

void FundLedgerService::updateHoldingInfo(const std::string& fundId, const std::string& targetWalletId,
                                          std::optional<std::string> memo, std::optional<std::int64_t> openingDate)
{
    auto fund = fetchFund(fundId);
    std::optional<models::FundPositionCycle> cycle;
    if (fund)
        cycle = openCycleOfFund(fundId);
    if (!fund || !cycle)
        throw FundLedgerError("LEDGER_CYCLE_NOT_FOUND", kNoActiveCycle);
    const auto target = fetchWallet(targetWalletId);
    if (!target)
        throw FundLedgerError("LEDGER_INVALID_INPUT", "目标账户不存在");
    const auto previousDay = FundLedgerRules::previousOpeningDay(*cycle);
    const std::string sourceWallet = cycle->walletId;

    auto cycles = adapter_.cyclesOfFund(target->id, cycle->fundCode);
    cycles.push_back(*cycle);
    const auto updated = ledger::LedgerCommandPlanner::updateHoldingCycle(
        StoredLedgerConversion::coreCycle(*cycle), target->id, openingDate, todayEpochDay(),
        converted(cycles, StoredLedgerConversion::coreCycle),
        converted(adapter_.transactionsOfCycle(cycle->id), StoredLedgerConversion::coreTransaction),
        converted(adapter_.draftsOfFund(cycle->walletId, cycle->fundCode), StoredLedgerConversion::coreDraft));

    const std::string updatedWallet = FundLedgerRules::lowerId(updated.walletId);
    cycle->walletId = lkx::common::isUuid(updatedWallet) ? updatedWallet : target->id;
    cycle->openingDate = updated.openingDate;
    fund->walletId = target->id;
    fund->memo = memo && !lkx::common::isLedgerBlank(*memo) ? memo : std::nullopt;
    fund->updatedAt = nowMs();
    guarded([&] {
        try {
            context_.upsert(*cycle);
            context_.upsert(*fund);
        } catch (const models::StoreSaveError& e) {
            throw FundLedgerError("LEDGER_SAVE_FAILED", e.what());
        }
        saveDirect();
    });

    const bool moved = cycle->walletId != sourceWallet;
    if (openingDate) {
        recordAnalytics("complete_opening_info", {{"holdingType", "fund"}});
        if (auto from = earlier(previousDay, cycle->openingDate); from && !moved)
            postRebuildNotice(cycle->walletId, *from);
    }
    if (moved) {
        // Both accounts' daily histories change from the holding's first day: the old one loses
        // the holding, the new one gains it.
        const auto from =
            earlier(previousDay, cycle->openingDate).value_or(lkx::common::chinaEpochDay(cycle->openedAt));
        postRebuildNotice(sourceWallet, from);
        postRebuildNotice(cycle->walletId, from);
    }
}

// ---- opening information and calibration -----------------------------------------------------------

void FundLedgerService::completeOpeningInfo(const std::string& cycleId, std::optional<double> costPrice,
                                            std::optional<std::int64_t> openingDate)
{
    auto cycle = liveCycle(cycleId);
    if (!cycle)
        throw cycleNotFound(cycleId);
    const auto previousDay = FundLedgerRules::previousOpeningDay(*cycle);
    const auto completed = ledger::LedgerCommandPlanner::completeOpeningInfo(
        StoredLedgerConversion::coreCycle(*cycle),
        converted(adapter_.transactionsOfCycle(cycle->id), StoredLedgerConversion::coreTransaction), costPrice,
        openingDate, todayEpochDay());
    cycle->openingCostPrice = completed.openingCostPrice;
    cycle->openingCostAmount = completed.openingCostAmount;
    cycle->openingDate = completed.openingDate;
    commit({.cycles = {*cycle}});
    recordAnalytics("complete_opening_info", {{"holdingType", "fund"}});
    if (auto from = earlier(previousDay, cycle->openingDate))
        postRebuildNotice(cycle->walletId, *from);
}

void FundLedgerService::calibratePosition(const std::string& cycleId, double shares, std::optional<double> costPrice)
{
    auto old = liveCycle(cycleId);
    if (!old)
        throw cycleNotFound(cycleId);
    // Only the open cycle can be calibrated: a successor of a closed one would stand beside the
    // fund's current cycle as a second active one.
    if (old->closedAt)
        throw FundLedgerError("LEDGER_CYCLE_CLOSED", "周期已关闭：" + FundLedgerRules::upperId(cycleId));
    const std::int64_t now = nowMs();
    std::optional<models::Fund> holding;
    if (old->fundId)
        holding = fetchFund(*old->fundId);
    const std::string fundId = holding ? holding->id : lkx::common::randomUuidV4();
    const std::string newCycleId = lkx::common::randomUuidV4();

    const auto plan = ledger::LedgerCommandPlanner::calibratePosition(
        StoredLedgerConversion::coreCycle(*old),
        converted(adapter_.draftsOfFund(old->walletId, old->fundCode), StoredLedgerConversion::coreDraft), shares,
        costPrice, newCycleId, fundId, now);

    old->closedAt = plan.closedCycle.closedAt;
    old->closeReasonRaw = "CALIBRATED";
    old->historyCompletenessRaw = "PARTIAL";
    // The old venue is not carried over: the venue convergence settles unknown venues.
    const models::FundPositionCycle successor{.id = newCycleId,
                                              .walletId = old->walletId,
                                              .fundCode = old->fundCode,
                                              .fundId = fundId,
                                              .openingTypeRaw = "CALIBRATED",
                                              .openingShares = plan.newCycle.openingShares,
                                              .openingCostPrice = plan.newCycle.openingCostPrice,
                                              .openingCostAmount = plan.newCycle.openingCostAmount,
                                              .openedAt = plan.newCycle.openedAt,
                                              .historyCompletenessRaw = "COMPLETE",
                                              .pricingVenueRaw = "UNKNOWN"};
    models::Fund fund;
    if (holding) {
        fund = *holding;
    } else {
        const auto account = fetchWallet(old->walletId);
        fund = models::Fund{.id = fundId,
                            .code = old->fundCode,
                            .name = old->fundCode,
                            .createdAt = now,
                            .walletId = account ? std::optional(account->id) : std::nullopt};
    }
    fund.shares = plan.newCycle.openingShares;
    fund.costPrice = plan.newCycle.openingCostPrice;
    fund.updatedAt = now;
    commit({.cycles = {*old, successor}}, {.upserts = {fund}});
    recordAnalytics("calibrate_position", {{"holdingType", "fund"}});
    postRebuildNotice(old->walletId, successor.openedAt / lkx::common::kMillisPerDay);
}

} // namespace larkspur::services
