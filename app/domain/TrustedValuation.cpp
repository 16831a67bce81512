#include "app/domain/TrustedValuation.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"

namespace larkspur::domain {

namespace {

using lkx::marketdata::bridge::TrustedValuationRowPayload;

MacTrustedValuationRow row(const TrustedValuationRowPayload& p)
{
    MacTrustedValuationRow r;
    r.holdingId = p.holdingId;
    r.code = p.code;
    r.name = p.name;
    r.holdingKind = macDecodeValuationEnum<MacTrustedValuationHoldingKind>(p.holdingKind, "holdingKind");
    r.amount = p.amount;
    r.todayProfit = p.todayProfit;
    r.displayProfit = p.displayProfit;
    r.changeRate = p.changeRate;
    r.dataEpochDay = p.dataEpochDay;
    r.quoteTimeMillis = p.quoteTimeMillis;
    r.source = macDecodeValuationEnum<MacTrustedValuationSource>(p.source, "source");
    r.priceState = macDecodeValuationEnum<MacValuationPriceState>(p.priceState, "priceState");
    r.fetchState = macDecodeValuationEnum<MacValuationFetchState>(p.fetchState, "fetchState");
    if (p.referenceBasis)
        r.referenceBasis = macDecodeValuationEnum<MacValuationReferenceBasis>(*p.referenceBasis, "referenceBasis");
    r.referenceNAV = p.referenceNAV;
    r.referenceCode = p.referenceCode;
    r.referenceName = p.referenceName;
    r.inFlight = p.inFlight;
    r.tonightUpdate = p.tonightUpdate;
    return r;
}

std::vector<MacTrustedValuationRow> rows(const std::vector<TrustedValuationRowPayload>& payloads)
{
    std::vector<MacTrustedValuationRow> out;
    out.reserve(payloads.size());
    for (const auto& p : payloads)
        out.push_back(row(p));
    return out;
}

std::vector<MacTrustedValuationDateGroup> dateGroups(const std::vector<std::int64_t>& epochDays,
                                                     const std::vector<std::int32_t>& counts)
{
    if (epochDays.size() != counts.size())
        throw TrustedValuationAdapterError(std::string(TrustedValuationAdapterError::kMalformedResult),
                                           "valuationDateEpochDays/Counts 长度不一致（" +
                                               lkx::common::formatInt(static_cast<long long>(epochDays.size())) +
                                               " / " + lkx::common::formatInt(static_cast<long long>(counts.size())) +
                                               "）");
    std::vector<MacTrustedValuationDateGroup> out;
    out.reserve(epochDays.size());
    for (std::size_t i = 0; i < epochDays.size(); ++i)
        out.push_back({epochDays[i], counts[i]});
    return out;
}

} // namespace

MacTrustedValuation
MacTrustedValuation::fromAssemblyResult(const lkx::marketdata::bridge::TrustedValuationAssemblyResultPayload& result)
{
    const auto& v = result.valuation;
    MacTrustedValuation out;
    out.state = macDecodeValuationEnum<MacTrustedValuationState>(v.state, "state");
    out.investmentAssets = v.investmentAssets;
    out.previousCloseAssets = v.previousCloseAssets;
    out.savingsAssets = v.savingsAssets;
    out.totalAssets = v.totalAssets;
    out.cumulativeProfit = v.cumulativeProfit;
    out.cumulativeProfitRate = v.cumulativeProfitRate;
    out.trustedTodayProfit = v.trustedTodayProfit;
    out.trustedTodayReturnRate = v.trustedTodayReturnRate;
    out.trustedTodayBaseAmount = v.trustedTodayBaseAmount;
    out.trustedMarketTodayProfit = v.trustedMarketTodayProfit;
    out.trustedConfirmedTodayProfit = v.trustedConfirmedTodayProfit;
    out.referenceTodayProfit = v.referenceTodayProfit;
    out.referenceTodayReturnRate = v.referenceTodayReturnRate;
    out.referenceTodayBaseAmount = v.referenceTodayBaseAmount;
    out.intradayReferenceTodayProfit = v.intradayReferenceTodayProfit;
    out.intradayReferenceTodayReturnRate = v.intradayReferenceTodayReturnRate;
    out.intradayReferenceTodayBaseAmount = v.intradayReferenceTodayBaseAmount;
    out.intradayTodayProfit = v.intradayTodayProfit;
    out.intradayTodayReturnRate = v.intradayTodayReturnRate;
    out.intradayTodayBaseAmount = v.intradayTodayBaseAmount;
    out.eligibleAmount = v.eligibleAmount;
    out.trustedCoverageAmount = v.trustedCoverageAmount;
    out.referenceCoverageAmount = v.referenceCoverageAmount;
    out.trustedCoverageRate = v.trustedCoverageRate;
    out.referenceCoverageRate = v.referenceCoverageRate;
    out.totalHoldingCount = v.totalHoldingCount;
    out.trustedCount = v.trustedCount;
    out.confirmedCount = v.confirmedCount;
    out.marketCount = v.marketCount;
    out.referenceCount = v.referenceCount;
    out.pendingCount = v.pendingCount;
    out.pendingFundCount = v.pendingFundCount;
    out.missingValuationCount = v.missingValuationCount;
    out.staleCacheCount = v.staleCacheCount;
    out.inFlightFundCount = v.inFlightFundCount;
    out.tonightUpdateFundCount = v.tonightUpdateFundCount;
    out.intradayAvailableCount = v.intradayAvailableCount;
    out.expectedTodayCount = v.expectedTodayCount;
    out.hasStaleData = v.hasStaleData;
    out.valuationDateGroups = dateGroups(v.valuationDateEpochDays, v.valuationDateCounts);
    out.contributionMode =
        macDecodeValuationEnum<MacTrustedValuationContributionMode>(v.contributionMode, "contributionMode");
    out.contributionRows = rows(v.contributionRows);
    out.referenceRows = rows(v.referenceRows);
    out.excludedRows = rows(v.excludedRows);
    out.recentGroups.reserve(result.recentGroups.size());
    for (const auto& g : result.recentGroups)
        out.recentGroups.push_back({g.dataEpochDay, g.profit, g.count});
    out.recentCombinedProfit = result.recentCombinedProfit;
    out.recentDataEpochDay = result.recentDataEpochDay;
    // The payload's parts are typed (a number or none), so no foreign element can reach here.
    out.recentDisplayParts = result.recentDisplayParts;
    out.recentBaseAmount = result.recentBaseAmount;
    out.recentReturnRate = result.recentReturnRate;
    return out;
}

std::string lowerUuidText(std::string_view id)
{
    return lkx::common::asciiLower(id);
}

std::optional<MacTrustedValuation> MacTrustedValuationSnapshot::valuation(std::string_view walletId) const
{
    const auto it = byWalletId.find(lowerUuidText(walletId));
    return it == byWalletId.end() ? std::nullopt : std::optional(it->second);
}

MacTrustedValuationSnapshot MacTrustedValuationSnapshot::withAllocation(MacAssetAllocation replacement) const
{
    auto copy = *this;
    copy.allocation = std::move(replacement);
    return copy;
}

MacTrustedValuationSnapshot
MacTrustedValuationSnapshot::withRefreshState(MacTrustedValuationRefreshState replacement) const
{
    auto copy = *this;
    copy.refreshState = replacement;
    return copy;
}

} // namespace larkspur::domain
