#include "core/ledger/LedgerSystemEstimator.h"

#include "core/ledger/FeeCalculator.h"
#include "core/ledger/FifoAllocator.h"
#include "core/ledger/LedgerRounding.h"

namespace lkx::ledger {

std::optional<LedgerSystemEstimate> LedgerSystemEstimator::purchaseEstimate(double grossAmount, double nav,
                                                                            const FeeSchedule& schedule)
{
    if (!(grossAmount > 0.0) || !(nav > 0.0))
        return std::nullopt;
    LedgerSystemEstimate e;
    e.canReliablyEstimateFee = true;
    if (const auto band = FeeCalculator::resolvePurchaseRule(schedule.purchaseRules, grossAmount)) {
        e.shares = FeeCalculator::estimatedSharesForRule(grossAmount, *band, nav);
        e.fee = FeeCalculator::purchaseFeeForRule(grossAmount, *band);
        if (!band->fixedFee)
            e.feeRate = FeeCalculator::effectivePurchasePercent(*band);
        return e;
    }
    if (!schedule.purchaseFeeRate)
        return std::nullopt;
    const double rate = *schedule.purchaseFeeRate;
    e.shares = FeeCalculator::estimatedShares(grossAmount, rate, nav);
    e.fee = FeeCalculator::purchaseFee(grossAmount, rate);
    e.feeRate = rate;
    return e;
}

std::optional<LedgerSystemEstimate>
LedgerSystemEstimator::sellEstimate(const FundPositionCycle& cycle, const std::vector<FundTransaction>& transactions,
                                    double shares, double nav, std::optional<std::int64_t> sellConfirmationDate,
                                    const std::optional<FeeSchedule>& schedule)
{
    if (!(shares > 0.0) || !(nav > 0.0))
        return std::nullopt;
    FifoAllocationInput input;
    input.batches = FifoAllocator::availableBatches(cycle, transactions);
    input.sellShares = shares;
    input.nav = nav;
    input.sellConfirmationDate = sellConfirmationDate;
    if (schedule)
        input.feeRules = schedule->redemptionRules;
    const auto result = FifoAllocator::allocate(input);

    LedgerSystemEstimate e;
    e.grossRedemptionAmount = result.totalGrossRedemption;
    e.fee = result.suggestedTotalFee;
    if (result.suggestedTotalFee)
        e.netProceeds = LedgerRounding::money(result.totalGrossRedemption - *result.suggestedTotalFee);
    e.canReliablyEstimateFee = result.canReliablyEstimateFee;
    return e;
}

std::optional<LedgerSystemEstimate> LedgerSystemEstimator::estimateForDraft(
    LedgerTransactionType draftType, std::optional<double> referenceOfficialNav, std::optional<double> grossAmount,
    std::optional<double> shares, std::optional<std::int64_t> sellConfirmationDate,
    const std::optional<FundPositionCycle>& cycle, const std::vector<FundTransaction>& cycleTransactions,
    const std::optional<FeeSchedule>& schedule)
{
    if (!referenceOfficialNav || !(*referenceOfficialNav > 0.0))
        return std::nullopt;
    switch (draftType) {
    case LedgerTransactionType::BUY:
        if (!grossAmount || !schedule)
            return std::nullopt;
        return purchaseEstimate(*grossAmount, *referenceOfficialNav, *schedule);
    case LedgerTransactionType::SELL:
        if (!shares || !cycle)
            return std::nullopt;
        return sellEstimate(*cycle, cycleTransactions, *shares, *referenceOfficialNav, sellConfirmationDate, schedule);
    case LedgerTransactionType::DIVIDEND_REINVEST:
    case LedgerTransactionType::CASH_DIVIDEND:
        break;
    }
    return std::nullopt;
}

} // namespace lkx::ledger
