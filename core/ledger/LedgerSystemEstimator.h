#pragma once

#include "core/common/Record.h"
#include "core/ledger/FeeSchedule.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::ledger {

// What the system expects a pending trade's confirmation to say.
struct LedgerSystemEstimate {
    // Purchase: shares bought, 4 decimals.
    std::optional<double> shares{};
    // Purchase fee; for a sale the suggested total redemption fee, absent when not reliable.
    std::optional<double> fee{};
    // Purchase only; absent for a fixed-fee band.
    std::optional<double> feeRate{};
    // Sale only.
    std::optional<double> grossRedemptionAmount{};
    // Sale only: gross redemption less the fee; absent with the fee.
    std::optional<double> netProceeds{};
    bool canReliablyEstimateFee = false;

    static constexpr std::string_view kTypeName = "LedgerSystemEstimate";
    static constexpr auto fields()
    {
        using common::required;
        using R = LedgerSystemEstimate;
        return lkx::common::FieldList{
            required("shares", &R::shares),           required("fee", &R::fee),
            required("feeRate", &R::feeRate),         required("grossRedemptionAmount", &R::grossRedemptionAmount),
            required("netProceeds", &R::netProceeds), required("canReliablyEstimateFee", &R::canReliablyEstimateFee)};
    }
    LKX_RECORD(LedgerSystemEstimate)
};

// Stateless. Missing or non-positive inputs give no estimate; only a sale of more shares than the
// cycle's batches hold fails (LEDGER_OVERSOLD).
struct LedgerSystemEstimator {
    // grossAmount is what the investor pays, fee included.
    static std::optional<LedgerSystemEstimate> purchaseEstimate(double grossAmount, double nav,
                                                                const FeeSchedule& schedule);

    static std::optional<LedgerSystemEstimate> sellEstimate(const FundPositionCycle& cycle,
                                                            const std::vector<FundTransaction>& transactions,
                                                            double shares, double nav,
                                                            std::optional<std::int64_t> sellConfirmationDate,
                                                            const std::optional<FeeSchedule>& schedule);

    // The one-call form over a draft's fields; dividends get no estimate.
    static std::optional<LedgerSystemEstimate>
    estimateForDraft(LedgerTransactionType draftType, std::optional<double> referenceOfficialNav,
                     std::optional<double> grossAmount, std::optional<double> shares,
                     std::optional<std::int64_t> sellConfirmationDate, const std::optional<FundPositionCycle>& cycle,
                     const std::vector<FundTransaction>& cycleTransactions, const std::optional<FeeSchedule>& schedule);
};

} // namespace lkx::ledger
