// Opening baselines: calibration, existing holdings, opening information and holding updates.
#include "core/ledger/LedgerCommandPlanner.h"

#include "core/common/Days.h"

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

} // namespace

FundPositionCycle LedgerCommandPlanner::updateHoldingCycle(const FundPositionCycle& cycle,
                                                           const std::string& targetWalletId,
                                                           std::optional<std::int64_t> openingDate,
                                                           std::int64_t todayEpochDay,
                                                           const std::vector<FundPositionCycle>& cycles,
                                                           const std::vector<FundTransaction>& transactions,
                                                           const std::vector<FundTransactionDraft>& drafts)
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
