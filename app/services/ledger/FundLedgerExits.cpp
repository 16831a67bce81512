// Sellable shares and full exits: what the confirmed ledger of the open cycle holds, less what
// pending sell drafts already hold back.
#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"

#include <cmath>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

namespace {

bool sameShares(double a, double b)
{
    return std::fabs(a - b) < ledger::LEDGER_CONFIRM_TOLERANCE;
}

} // namespace

double FundLedgerService::confirmedSellableShares(const std::string& cycleId)
{
    // Closed and soft-deleted cycles replay like open ones here; the callers chose the cycle.
    const auto cycle = adapter_.cycle(FundLedgerRules::lowerId(cycleId));
    if (!cycle)
        return 0.0;
    std::vector<ledger::FundTransaction> facts;
    for (const auto& t : adapter_.transactionsOfCycle(cycle->id))
        if (!t.deletedAt)
            facts.push_back(StoredLedgerConversion::coreTransaction(t));
    try {
        return ledger::LedgerReplayEngine::replay(StoredLedgerConversion::coreCycle(*cycle), facts).currentShares;
    } catch (const ledger::LedgerError& e) {
        logError("回放可卖份额失败：" + std::string(FundLedgerError::from(e).what()));
        return 0.0;
    }
}

double FundLedgerService::sellableShares(const std::string& fundId)
{
    const auto cycle = openCycleOfFund(fundId);
    if (!cycle)
        return 0.0;
    const auto pendingSells = context_.fetch<models::FundTransactionDraft>(
        {.where = "positionCycleId = ? AND typeRaw = 'SELL' AND statusRaw != 'CANCELLED' AND deletedAt IS NULL",
         .params = {cycle->id},
         .orderBy = "rowid"});
    double reserved = 0.0;
    for (const auto& d : pendingSells)
        reserved += d.reservedShares;
    const double free = confirmedSellableShares(cycle->id) - reserved;
    // Not a number and below zero both leave nothing to sell.
    return ledger::LedgerRounding::shares(free >= 0.0 ? free : 0.0);
}

bool FundLedgerService::isFullExit(double shares, const std::string& cycleId)
{
    if (!(shares > 0.0))
        return false;
    const double held = ledger::LedgerRounding::shares(confirmedSellableShares(cycleId));
    if (!(held > 0.0))
        return false;
    return sameShares(ledger::LedgerRounding::shares(shares), held);
}

bool FundLedgerService::isValidFullExitInput(double shares, const std::string& fundId)
{
    const auto cycle = openCycleOfFund(fundId);
    if (!cycle)
        return false;
    const double typed = ledger::LedgerRounding::shares(shares);
    // A full exit may be entered only while no other pending sell holds shares back.
    if (!sameShares(typed, ledger::LedgerRounding::shares(sellableShares(fundId))))
        return false;
    return isFullExit(typed, cycle->id);
}

bool FundLedgerService::isFullExitDraft(const models::FundTransactionDraft& draft)
{
    if (draft.typeRaw != "SELL" || !draft.shares || !draft.positionCycleId)
        return false;
    return isFullExit(*draft.shares, *draft.positionCycleId);
}

void FundLedgerService::logError(const std::string& line) const
{
    if (hooks_.errorLog)
        hooks_.errorLog(line);
}

} // namespace larkspur::services
