#pragma once

#include "core/ledger/FundTransaction.h"

#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lkx::ledger {

// The live (not deleted) transactions of each cycle, grouped once, each group in the given
// order, so that per-cycle work over a whole account does not filter the full list per cycle.
// Holds pointers into the list it was built from: that list must outlive the index, unchanged.
class CycleTransactionIndex {
  public:
    explicit CycleTransactionIndex(const std::vector<FundTransaction>& transactions);

    // Empty for a cycle without live transactions.
    std::span<const FundTransaction* const> of(std::string_view cycleId) const;

  private:
    std::unordered_map<std::string_view, std::vector<const FundTransaction*>> byCycle_;
};

} // namespace lkx::ledger
