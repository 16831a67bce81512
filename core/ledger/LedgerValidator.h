#pragma once

#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/SellMonetaryFacts.h"

#include <optional>

namespace lkx::ledger {

// Structural checks of the fund ledger's records. A check returns its first failure as a
// LEDGER_INVALID_INPUT error (the caller decides to throw it) or nothing when the record is sound.
// The machine messages are stable: LedgerMessages reads them back into Chinese texts.
struct LedgerValidator {
    // Largest money difference between a system and a user amount that is only shown.
    static constexpr double kMoneyTolerance = 0.02;
    // No real account holds more yuan or shares than this, nor pays such a price; a larger figure
    // is a typing slip or a damaged record, and letting it through would overflow the sums.
    static constexpr double kMaxAmount = 1e13;

    static std::optional<LedgerError> validateTransaction(const FundTransaction& tx);
    static std::optional<LedgerError> validateDraft(const FundTransactionDraft& draft);
    static std::optional<LedgerError> validateOpeningBaseline(double shares, std::optional<double> costPrice);
    // The opening baseline of a stored cycle, its cost amount included (for records read back).
    static std::optional<LedgerError> validateCycleOpening(const FundPositionCycle& cycle);

    static SellMonetaryFacts sellMonetaryFacts(double shares, double nav, std::optional<double> fee,
                                               std::optional<double> averageCostPrice,
                                               std::optional<double> netProceeds);
    // money(costPrice x shares); absent without a cost price.
    static std::optional<double> openingCostAmount(double shares, std::optional<double> costPrice);

    // INFO up to 0.02 either way (compared unrounded), CONFIRM_REQUIRED beyond it or for NaN.
    static ToleranceLevel classifyTolerance(double moneyDifference);
    // User minus system; CONFIRM_REQUIRED with difference 0 when either side is absent.
    static ToleranceVerdict classifySystemVsUser(std::optional<double> systemAmount, std::optional<double> userAmount);
    // nav x shares, unrounded; 0 without a NAV.
    static double sharesDifferenceToMoney(double shareDifference, std::optional<double> nav);
};

} // namespace lkx::ledger
