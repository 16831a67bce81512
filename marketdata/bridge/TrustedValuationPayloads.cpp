#include "marketdata/bridge/TrustedValuationPayloads.h"

#include "marketdata/bridge/PayloadConversion.h"

namespace lkx::marketdata::bridge {
namespace {

std::vector<TrustedValuationRowPayload> rowPayloads(const std::vector<performance::TrustedValuationRow>& rows)
{
    std::vector<TrustedValuationRowPayload> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(toPayload(row));
    return out;
}

} // namespace

TrustedValuationRowPayload toPayload(const performance::TrustedValuationRow& r)
{
    return {.holdingId = r.holdingId,
            .code = r.code,
            .name = r.name,
            .holdingKind = entryName(r.holdingKind),
            .amount = r.amount,
            .todayProfit = r.todayProfit,
            .displayProfit = r.displayProfit,
            .changeRate = r.changeRate,
            .dataEpochDay = r.dataEpochDay,
            .quoteTimeMillis = r.quoteTimeMillis,
            .source = entryName(r.source),
            .priceState = entryName(r.priceState),
            .fetchState = entryName(r.fetchState),
            .referenceBasis = entryName(r.referenceBasis),
            .referenceNAV = r.referenceNAV,
            .referenceCode = r.referenceCode,
            .referenceName = r.referenceName,
            .inFlight = r.inFlight,
            .tonightUpdate = r.tonightUpdate};
}

TrustedValuationResultPayload toPayload(const performance::TrustedValuationResult& r)
{
    TrustedValuationResultPayload out{.investmentAssets = r.investmentAssets,
                                      .previousCloseAssets = r.previousCloseAssets,
                                      .savingsAssets = r.savingsAssets,
                                      .totalAssets = r.totalAssets,
                                      .cumulativeProfit = r.cumulativeProfit,
                                      .cumulativeProfitRate = r.cumulativeProfitRate,
                                      .state = entryName(r.state),
                                      .trustedTodayProfit = r.trustedTodayProfit,
                                      .trustedTodayReturnRate = r.trustedTodayReturnRate,
                                      .trustedTodayBaseAmount = r.trustedTodayBaseAmount,
                                      .trustedMarketTodayProfit = r.trustedMarketTodayProfit,
                                      .trustedConfirmedTodayProfit = r.trustedConfirmedTodayProfit,
                                      .referenceTodayProfit = r.referenceTodayProfit,
                                      .referenceTodayReturnRate = r.referenceTodayReturnRate,
                                      .referenceTodayBaseAmount = r.referenceTodayBaseAmount,
                                      .intradayReferenceTodayProfit = r.intradayReferenceTodayProfit,
                                      .intradayReferenceTodayReturnRate = r.intradayReferenceTodayReturnRate,
                                      .intradayReferenceTodayBaseAmount = r.intradayReferenceTodayBaseAmount,
                                      .intradayTodayProfit = r.intradayTodayProfit,
                                      .intradayTodayReturnRate = r.intradayTodayReturnRate,
                                      .intradayTodayBaseAmount = r.intradayTodayBaseAmount,
                                      .eligibleAmount = r.eligibleAmount,
                                      .trustedCoverageAmount = r.trustedCoverageAmount,
                                      .referenceCoverageAmount = r.referenceCoverageAmount,
                                      .trustedCoverageRate = r.trustedCoverageRate,
                                      .referenceCoverageRate = r.referenceCoverageRate,
                                      .totalHoldingCount = r.totalHoldingCount,
                                      .trustedCount = r.trustedCount,
                                      .confirmedCount = r.confirmedCount,
                                      .marketCount = r.marketCount,
                                      .referenceCount = r.referenceCount,
                                      .intradayAvailableCount = r.intradayAvailableCount,
                                      .expectedTodayCount = r.expectedTodayCount,
                                      .pendingCount = r.pendingCount,
                                      .pendingFundCount = r.pendingFundCount,
                                      .missingValuationCount = r.missingValuationCount,
                                      .staleCacheCount = r.staleCacheCount,
                                      .hasStaleData = r.hasStaleData,
                                      .valuationDateEpochDays = {},
                                      .valuationDateCounts = {},
                                      .contributionMode = entryName(r.contributionMode),
                                      .contributionRows = rowPayloads(r.contributionRows),
                                      .referenceRows = rowPayloads(r.referenceRows),
                                      .excludedRows = rowPayloads(r.excludedRows),
                                      .inFlightFundCount = r.inFlightFundCount,
                                      .tonightUpdateFundCount = r.tonightUpdateFundCount};
    out.valuationDateEpochDays.reserve(r.valuationDateGroups.size());
    out.valuationDateCounts.reserve(r.valuationDateGroups.size());
    for (const auto& group : r.valuationDateGroups) {
        out.valuationDateEpochDays.push_back(group.dataEpochDay);
        out.valuationDateCounts.push_back(group.count);
    }
    return out;
}

} // namespace lkx::marketdata::bridge
