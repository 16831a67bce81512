#include "core/ledger/CycleTransactionIndex.h"

namespace lkx::ledger {

CycleTransactionIndex::CycleTransactionIndex(const std::vector<FundTransaction>& transactions)
{
    for (const auto& tx : transactions)
        if (!tx.isDeleted())
            byCycle_[tx.positionCycleId].push_back(&tx);
}

std::span<const FundTransaction* const> CycleTransactionIndex::of(std::string_view cycleId) const
{
    const auto it = byCycle_.find(cycleId);
    if (it == byCycle_.end())
        return {};
    return it->second;
}

} // namespace lkx::ledger
