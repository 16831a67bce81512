#pragma once

#include "core/holdings/AssetClassAllocation.h"
#include "core/holdings/FundClassification.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace lkx::holdings {

// The look-through split of a set of holdings, cash and deposits over the six asset classes.
// Stateless apart from the gold contract codes fixed at construction; nothing is rounded.
class AssetClassAllocationCalculator {
  public:
    static const AssetClassAllocationCalculator& shared();

    // Fails (std::logic_error) only when the class totals overflow the double range or do not add
    // up to the input's amounts; no partial result is returned.
    AssetClassAllocationResult calculate(const AssetClassAllocationInput& input) const;

    FundClassification classifyFund(const FundAssetClassInput& fund) const;

    // The main class a type text names (OTHER when absent or without a keyword).
    AssetClass mainClass(const std::optional<std::string>& typeText) const;

    // Trimmed, runs of white space folded to one blank; absent when nothing is left.
    std::optional<std::string> normalizeTypeText(const std::optional<std::string>& text) const;

  private:
    AssetClassAllocationCalculator();

    std::unordered_set<std::string_view> goldContractCodes_;
};

} // namespace lkx::holdings
