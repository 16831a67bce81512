// Opening baselines: calibration, existing holdings, opening information and holding updates.
#include "core/common/Days.h"
#include "core/ledger/CycleApproximationAnchor.h"
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/LedgerValidator.h"

#include <algorithm>

namespace lkx::ledger {

namespace {

constexpr const char* kAfterToday = "持有起始日不能晚于今天";
constexpr const char* kAfterFirstTransaction = "持有起始日不能晚于该周期第一笔交易";

// The checks every new opening date of an existing cycle goes through after its own first rule.
void checkOpeningDateWindow(const FundPositionCycle& cycle, std::int64_t openingDate, std::int64_t todayEpochDay,
                            const std::vector<FundTransaction>& transactions)
{
    LedgerCommandPlanner::validateOpeningDateLowerBound(cycle, openingDate);
    if (openingDate > todayEpochDay)
        throw LedgerError::completeOpeningViolation(kAfterToday);
    if (openingDate > LedgerCommandPlanner::openingDateUpperBound(cycle.id, transactions, todayEpochDay))
        throw LedgerError::completeOpeningViolation(kAfterFirstTransaction);
}

void throwIfInvalidBaseline(double shares, std::optional<double> costPrice)
{
    if (auto error = LedgerValidator::validateOpeningBaseline(shares, costPrice))
        throw *error;
}

} // namespace

LedgerCalibrationPlan LedgerCommandPlanner::calibratePosition(const FundPositionCycle& cycle,
                                                              const std::vector<FundTransactionDraft>& drafts,
                                                              double shares, std::optional<double> costPrice,
                                                              const std::string& newCycleId, const std::string& fundId,
                                                              std::int64_t nowMs)
{
    throwIfInvalidBaseline(shares, costPrice);
    if (shares <= 0.0)
        throw LedgerError::invalidInput("校准份额必须 > 0");
    // Only the open cycle of a holding is calibrated: a successor of a past cycle would stand
    // beside the holding's open cycle, and the past cycle would lose how it ended.
    if (cycle.isDeleted())
        throw LedgerError::cycleNotFound("周期不存在：" + cycle.id);
    if (cycle.closedAt)
        throw LedgerError::cycleClosed("周期已关闭：" + cycle.id);
    const bool pendingDraft = std::ranges::any_of(
        drafts, [&](const FundTransactionDraft& d) { return d.isOpen() && d.positionCycleId == cycle.id; });
    if (pendingDraft)
        throw LedgerError::draftConflict("存在待确认记录，禁止校准；请先在确认中心处理");

    const double openingShares = LedgerRounding::shares(shares);

    FundPositionCycle closedCycle = cycle;
    closedCycle.closedAt = nowMs;
    closedCycle.closeReason = LedgerCloseReason::CALIBRATED;
    closedCycle.historyCompleteness = LedgerHistoryCompleteness::PARTIAL;

    FundPositionCycle newCycle;
    newCycle.id = newCycleId;
    newCycle.walletId = cycle.walletId;
    newCycle.fundCode = cycle.fundCode;
    newCycle.fundId = fundId;
    newCycle.openingType = LedgerOpeningType::CALIBRATED;
    newCycle.openingShares = openingShares;
    newCycle.openingCostPrice = costPrice;
    newCycle.openingCostAmount = LedgerValidator::openingCostAmount(openingShares, costPrice);
    newCycle.openingDate = common::chinaEpochDay(nowMs);
    newCycle.openedAt = nowMs;
    newCycle.historyCompleteness = LedgerHistoryCompleteness::COMPLETE;
    // The calibrated cycle's venue is not carried over.
    newCycle.pricingVenue = HoldingPricingVenue::UNKNOWN;
    return {closedCycle, newCycle};
}

FundPositionCycle LedgerCommandPlanner::recordExistingHolding(
    const std::string& walletId, const std::string& fundCode, double shares, std::optional<double> costPrice,
    const std::vector<FundPositionCycle>& cycles, const std::string& newCycleId, const std::string& fundId,
    std::int64_t nowMs, std::optional<std::int64_t> openingDate, std::optional<std::int64_t> todayEpochDay,
    HoldingPricingVenue pricingVenue)
{
    throwIfInvalidBaseline(shares, costPrice);
    if (shares <= 0.0)
        throw LedgerError::invalidInput("录入已有持仓份额必须 > 0");
    const bool activeCycle = std::ranges::any_of(cycles, [&](const FundPositionCycle& c) {
        return c.walletId == walletId && c.fundCode == fundCode && c.isOpen();
    });
    if (activeCycle)
        throw LedgerError::activeCycleConflict("该账户已存在活动周期：" + fundCode);
    if (openingDate && todayEpochDay && *openingDate > *todayEpochDay)
        throw LedgerError::completeOpeningViolation("期初日期不能晚于今天");
    // A stored cycle under this id, even a closed or deleted one, would be overwritten.
    if (std::ranges::any_of(cycles, [&](const FundPositionCycle& c) { return c.id == newCycleId; }))
        throw LedgerError::invalidInput("newCycleId " + newCycleId + " already used",
                                        InvalidInputReason::of(InvalidInputRule::NEW_CYCLE_ID_TAKEN));

    const double openingShares = LedgerRounding::shares(shares);
    FundPositionCycle c;
    c.id = newCycleId;
    c.walletId = walletId;
    c.fundCode = fundCode;
    c.fundId = fundId;
    c.openingType = LedgerOpeningType::EXISTING_HOLDING;
    c.openingShares = openingShares;
    c.openingCostPrice = costPrice;
    c.openingCostAmount = LedgerValidator::openingCostAmount(openingShares, costPrice);
    c.openingDate = openingDate;
    c.approximationStartEpochDay = CycleApproximationAnchor::anchorEpochDayFromOpenedAt(nowMs);
    c.openedAt = nowMs;
    c.historyCompleteness = LedgerHistoryCompleteness::COMPLETE;
    c.pricingVenue = pricingVenue;
    return c;
}

FundPositionCycle LedgerCommandPlanner::completeOpeningInfo(const FundPositionCycle& cycle,
                                                            const std::vector<FundTransaction>& transactions,
                                                            std::optional<double> costPrice,
                                                            std::optional<std::int64_t> openingDate,
                                                            std::int64_t todayEpochDay)
{
    if (cycle.openingType == LedgerOpeningType::NONE)
        throw LedgerError::completeOpeningViolation("该周期由首笔买入建立，无可补全的期初信息，请使用校准");
    if (costPrice) {
        if (cycle.openingCostPrice)
            throw LedgerError::completeOpeningViolation("成本价已存在，修改须走校准");
        // The same checks as a cost price entered with the holding (zero shares check nothing).
        throwIfInvalidBaseline(0.0, costPrice);
    }
    if (openingDate) {
        if (cycle.openingDate)
            throw LedgerError::completeOpeningViolation("期初日期已存在，修改须走校准");
        checkOpeningDateWindow(cycle, *openingDate, todayEpochDay, transactions);
    }

    FundPositionCycle completed = cycle;
    if (!cycle.openingCostPrice)
        completed.openingCostPrice = costPrice;
    if (!cycle.openingCostAmount)
        completed.openingCostAmount = LedgerValidator::openingCostAmount(cycle.openingShares, costPrice);
    if (!cycle.openingDate)
        completed.openingDate = openingDate;
    return completed;
}

FundPositionCycle LedgerCommandPlanner::updateHoldingCycle(
    const FundPositionCycle& cycle, const std::string& targetWalletId, std::optional<std::int64_t> openingDate,
    std::int64_t todayEpochDay, const std::vector<FundPositionCycle>& cycles,
    const std::vector<FundTransaction>& transactions, const std::vector<FundTransactionDraft>& drafts)
{
    if (targetWalletId != cycle.walletId) {
        if (auto denial = accountMoveDenial(cycle, targetWalletId, cycles, transactions, drafts))
            throw *denial;
    }
    if (openingDate) {
        if (cycle.openingType == LedgerOpeningType::NONE)
            throw LedgerError::completeOpeningViolation("真实首笔买入周期的持有起始日由交易记录确定");
        checkOpeningDateWindow(cycle, *openingDate, todayEpochDay, transactions);
    }
    FundPositionCycle updated = cycle;
    updated.walletId = targetWalletId;
    if (openingDate)
        updated.openingDate = openingDate;
    return updated;
}

std::int64_t LedgerCommandPlanner::openingDateUpperBound(const std::string& cycleId,
                                                         const std::vector<FundTransaction>& transactions,
                                                         std::int64_t todayEpochDay)
{
    std::int64_t bound = todayEpochDay;
    for (const auto& t : transactions) {
        if (t.isDeleted() || t.positionCycleId != cycleId)
            continue;
        const auto day = t.orderDate ? t.orderDate : t.navDate ? t.navDate : t.confirmationDate;
        if (day)
            bound = std::min(bound, *day);
    }
    return bound;
}

void LedgerCommandPlanner::validateOpeningDateLowerBound(const FundPositionCycle& cycle, std::int64_t openingDate)
{
    if (cycle.openingType != LedgerOpeningType::CALIBRATED || cycle.openedAt < 1)
        return;
    // The calibration day is the China market's day of the calibration, as its opening date was.
    if (openingDate < common::chinaEpochDay(cycle.openedAt))
        throw LedgerError::completeOpeningViolation("校准周期的持有起始日不能早于校准日");
}

} // namespace lkx::ledger
