#pragma once

#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/LedgerSystemEstimator.h"
#include "marketdata/bridge/FundDetailPayloads.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::marketdata::bridge {

// The ledger's purchase and sell estimates over a fee schedule in the app's flat form. Stateless,
// no I/O; absent means no estimate can be made.
class LedgerEstimateBridge {
  public:
    static const LedgerEstimateBridge& shared();

    std::optional<ledger::LedgerSystemEstimate> purchaseEstimate(double grossAmount, double nav,
                                                                 const FeeSchedulePayload& schedule) const;

    // Also absent when the shares exceed what the cycle holds: the estimator refuses an oversold
    // sell, and a draft form has no error to show for an estimate.
    std::optional<ledger::LedgerSystemEstimate> sellEstimate(const ledger::FundPositionCycle& cycle,
                                                             const std::vector<ledger::FundTransaction>& transactions,
                                                             double shares, double nav,
                                                             std::optional<std::int64_t> sellConfirmationDate,
                                                             const std::optional<FeeSchedulePayload>& schedule) const;
};

} // namespace lkx::marketdata::bridge
