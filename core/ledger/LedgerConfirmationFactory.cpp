#include "core/ledger/LedgerConfirmationFactory.h"

#include "core/common/Text.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerRounding.h"

namespace lkx::ledger {

namespace {

template <class T> std::optional<T> firstOf(const std::optional<T>& confirmed, const std::optional<T>& drafted)
{
    return confirmed ? confirmed : drafted;
}

} // namespace

FundTransaction LedgerConfirmationFactory::build(const FundTransactionDraft& draft, const LedgerConfirmValues& values,
                                                 const std::string& transactionId, std::int64_t nowMs)
{
    if (!draft.positionCycleId)
        throw LedgerError::invalidInput("待确认记录缺少持仓周期");
    if (common::isLedgerBlank(transactionId))
        throw LedgerError::invalidInput("正式交易 ID 不能为空");

    const auto nav = firstOf(values.confirmedNav, draft.confirmedNav);
    const auto shares = firstOf(values.shares, draft.shares);
    const auto grossAmount = firstOf(values.grossAmount, draft.grossAmount);
    const auto grossRedemption = firstOf(values.grossRedemptionAmount, draft.grossRedemptionAmount);
    const auto fee = firstOf(values.fee, draft.fee);
    const auto netProceeds = firstOf(values.netProceeds, draft.netProceeds);

    std::optional<double> derivedNet;
    if (draft.type == LedgerTransactionType::SELL && !netProceeds && grossRedemption)
        derivedNet = LedgerRounding::money(*grossRedemption - fee.value_or(0.0));

    const auto& estimate = values.systemEstimate;
    // A figure the draft already carried was the user's own, never the system's.
    const bool navMatch = !draft.confirmedNav && approximatelyEqualLedgerValues(nav, draft.referenceOfficialNav);
    const bool feeMatch = !draft.fee && estimate && approximatelyEqualLedgerValues(fee, estimate->fee);
    const bool netMatch =
        derivedNet.has_value() ||
        (!draft.netProceeds && estimate && approximatelyEqualLedgerValues(netProceeds, estimate->netProceeds));

    FundTransaction t;
    t.id = transactionId;
    t.operationId = draft.operationId;
    t.sourceDraftId = draft.id;
    t.walletId = draft.walletId;
    t.fundCode = draft.fundCode;
    t.settlementAccountId = draft.settlementAccountId;
    t.positionCycleId = *draft.positionCycleId;
    t.type = draft.type;
    t.orderDate = draft.orderDate;
    t.before1500 = draft.before1500;
    t.navDate = draft.navDate;
    t.confirmationDate = draft.confirmationDate;
    t.confirmedNav = nav;
    t.referenceOfficialNav = draft.referenceOfficialNav;
    t.shares = shares;
    t.grossAmount = grossAmount;
    t.grossRedemptionAmount = grossRedemption;
    t.fee = fee;
    t.netProceeds = netProceeds ? netProceeds : derivedNet;
    t.feeRate = feeMatch ? estimate->feeRate : draft.feeRate;
    t.navSource = navMatch ? NavSource::OFFICIAL_NAV : nav ? NavSource::USER_CONFIRMED : draft.navSource;
    t.sharesSource = SharesSource::USER_CONFIRMED;
    t.feeSource = feeMatch ? FeeSource::SYSTEM_ACCEPTED : fee ? FeeSource::USER_CONFIRMED : draft.feeSource;
    t.netProceedsSource = netMatch      ? NetProceedsSource::SYSTEM_CALCULATED
                          : netProceeds ? NetProceedsSource::USER_CONFIRMED
                                        : draft.netProceedsSource;
    t.fifoAllocations = draft.fifoAllocations;
    t.realizedProfit = draft.realizedProfit;
    t.cashDividendAmount = draft.cashDividendAmount;
    t.exDividendDate = draft.exDividendDate;
    t.paymentDate = draft.paymentDate;
    t.perShareAmount = draft.perShareAmount;
    t.addedShares = draft.addedShares;
    t.dividendAmount = draft.dividendAmount;
    t.reinvestNav = draft.reinvestNav;
    t.memo = draft.memo;
    t.createdAt = nowMs;
    t.updatedAt = nowMs;
    return t;
}

} // namespace lkx::ledger
