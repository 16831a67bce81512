#pragma once

#include "core/ledger/stock/TradingCalendar.h"
#include "core/performance/TrustedValuationInput.h"
#include "marketdata/bridge/TrustedValuationPayloads.h"
#include "marketdata/valuation/TrustedValuationFactsInput.h"
#include "marketdata/valuation/TrustedValuationFactsResult.h"

#include <memory>

// The trusted valuation computed from what the app hands in, flat or as core records. Pure: no
// cache, no request, no state; the calendar is asked on the calling thread.
//
// Failures are std::invalid_argument (or the calculator's std::logic_error) with these messages,
// the first failing check deciding:
//   "FundValuationBatch quote entry is missing code"
//   "Unknown TrustedValuation <label> code: <text>"  (entry names are matched exactly)
//   "估值输入含非有限金额：<field>[ holding=<id>]"      (NaN or infinite amounts)
//   the assembler's and the calculator's own messages.
namespace lkx::marketdata::bridge {

// Every text is checked and every amount tested before the assembler runs.
valuation::TrustedValuationFactsInput
toFactsInput(const TrustedValuationAssemblyPayload& payload,
             std::shared_ptr<const ledger::stock::TradingCalendar> tradingCalendar);

performance::TrustedValuationPortfolioInput toPortfolioInput(const TrustedValuationPortfolioInputPayload& payload);

// The facts road: the payload converted, assembled, and answered flat with the batch's generation
// and fetch time echoed.
TrustedValuationAssemblyResultPayload
calculateTrustedValuationFromFactsPayload(const TrustedValuationAssemblyPayload& payload,
                                          std::shared_ptr<const ledger::stock::TradingCalendar> tradingCalendar);

// The same on the core's own records, answered unchanged.
valuation::TrustedValuationFactsResult
calculateTrustedValuationFromFacts(const valuation::TrustedValuationFactsInput& input);

// The portfolio-input road: holdings already resolved, straight to the calculator.
TrustedValuationResultPayload
calculateTrustedValuationFromPayload(const TrustedValuationPortfolioInputPayload& payload);

} // namespace lkx::marketdata::bridge
