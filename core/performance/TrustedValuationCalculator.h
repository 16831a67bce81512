#pragma once

#include "core/performance/TrustedValuationInput.h"
#include "core/performance/TrustedValuationResult.h"

namespace lkx::performance {

// The home valuation of a set of holdings: assets, today's profit split into a trusted figure
// (official NAVs and exchange quotes of today) and a reference figure (intraday estimates, never
// mixed into the trusted one), their coverage, the counts, the state and the rows that explain
// them. Stateless.
class TrustedValuationCalculator {
  public:
    static const TrustedValuationCalculator& shared();

    // Every holding passes TrustedValuationValidator first; the first rejected one fails the
    // call (std::logic_error) before anything is computed.
    TrustedValuationResult calculate(const TrustedValuationPortfolioInput& input) const;
};

} // namespace lkx::performance
