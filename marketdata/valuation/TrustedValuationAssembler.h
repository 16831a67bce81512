#pragma once

#include "marketdata/valuation/TrustedValuationFactsInput.h"
#include "marketdata/valuation/TrustedValuationFactsResult.h"

#include <vector>

namespace lkx::marketdata::valuation {

// Turns one scope's raw facts (holdings, fund quotes and fetch states, reference observations,
// exchange quotes, cash and savings) into the trusted valuation with a recent-profit summary.
// Pure and stateless: no I/O, no cache, no clock of its own. Today is the China market's day of
// the input's instant; trading days come from the input's calendar, asked on the calling thread.
//
// A holding is valued by its channel alone. Facts that cannot price a holding (no quote, a price
// that is not finite and positive, a change rate of -100 % or below) leave its figures absent
// instead of failing the scope; nothing non-finite is ever answered.
class TrustedValuationAssembler {
  public:
    static const TrustedValuationAssembler& shared();

    // std::invalid_argument when an EXCHANGE holding has no pricing secid, the calendar is missing
    // or a scope amount (cash, savings, cumulative profit or rate) is not finite; the valuation
    // calculator's own rejections pass through unchanged; std::overflow_error when a figure
    // outgrows the range of a double.
    TrustedValuationFactsResult assemble(const TrustedValuationFactsInput& input) const;

    // The calculator's input of every holding, in holding order, as assemble builds it, each one
    // checked by the valuation's validator. Fails like assemble for a missing pricing secid or
    // calendar, and with the validator's error for a holding it rejects.
    std::vector<performance::TrustedValuationHoldingInput> holdingInputs(const TrustedValuationFactsInput& input) const;
};

// The exported entry: the same as TrustedValuationAssembler::shared().assemble(input).
TrustedValuationFactsResult assembleTrustedValuation(const TrustedValuationFactsInput& input);

} // namespace lkx::marketdata::valuation
