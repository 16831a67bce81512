#include "core/ledger/DividendEligibleShares.h"

#include "core/ledger/LedgerReplayEngine.h"

#include <exception>

namespace lkx::ledger {

std::optional<double> DividendEligibleShares::qualifiedShares(const FundPositionCycle& cycle,
                                                              const std::vector<FundTransaction>& transactions,
                                                              std::int64_t recordDate)
{
    std::vector<FundTransaction> eligible;
    for (const auto& tx : transactions)
        if (tx.positionCycleId == cycle.id && !tx.isDeleted() && tx.confirmationDate &&
            *tx.confirmationDate <= recordDate)
            eligible.push_back(tx);
    try {
        return LedgerReplayEngine::replay(cycle, eligible).currentShares;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace lkx::ledger
