#include "core/performance/TrustedValuationCalculator.h"

#include "core/common/Text.h"
#include "core/ledger/LedgerRounding.h"
#include "core/performance/TrustedValuationValidator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace lkx::performance {

namespace {

using ledger::LedgerRounding;

double money(double v)
{
    return LedgerRounding::money(v);
}

std::optional<double> rate(double numerator, double denominator)
{
    if (denominator > 0.0)
        return numerator / denominator * 100.0;
    return std::nullopt;
}

void sortByDisplayProfit(std::vector<TrustedValuationRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const TrustedValuationRow& a, const TrustedValuationRow& b) {
        const double ma = std::fabs(a.displayProfit.value_or(0.0));
        const double mb = std::fabs(b.displayProfit.value_or(0.0));
        if (ma != mb)
            return ma > mb;
        return common::utf16Less(a.holdingId, b.holdingId);
    });
}

struct RowFlags {
    std::optional<std::int64_t> day{};
    bool inFlight = false;
    bool tonightUpdate = false;
};

TrustedValuationRow toRow(const TrustedValuationHoldingInput& h, TrustedValuationSource source,
                          std::optional<double> displayProfit, std::optional<double> changeRate,
                          const RowFlags& flags = {})
{
    TrustedValuationRow row;
    row.holdingId = h.holdingId;
    row.code = h.code;
    row.name = h.name;
    row.holdingKind = h.holdingKind;
    row.amount = h.currentAmount ? money(*h.currentAmount) : 0.0;
    if (source == TrustedValuationSource::CONFIRMED || source == TrustedValuationSource::MARKET)
        row.todayProfit = displayProfit;
    row.displayProfit = displayProfit;
    row.changeRate = changeRate;
    row.dataEpochDay = flags.day ? flags.day : h.dataEpochDay;
    row.quoteTimeMillis = h.quoteTimeMillis;
    row.source = source;
    row.priceState = h.priceState;
    row.fetchState = h.fetchState;
    if (source == TrustedValuationSource::REFERENCE) {
        row.referenceBasis = h.referenceBasis;
        row.referenceNAV = h.referenceNAV;
        row.referenceCode = h.referenceCode;
        row.referenceName = h.referenceName;
    }
    row.inFlight = flags.inFlight;
    row.tonightUpdate = flags.tonightUpdate;
    return row;
}

// How one holding stands, decided once from its own fields and today.
struct Classification {
    bool missing = false;
    bool stale = false;
    bool trusted = false;
    bool reference = false;
    bool tonightUpdate = false;
    bool inFlight = false;
};

bool isFormal(std::optional<DailyPerformanceSource> source)
{
    return source == DailyPerformanceSource::CONFIRMED_NAV || source == DailyPerformanceSource::MARKET_QUOTE;
}

Classification classify(const TrustedValuationHoldingInput& h, std::int64_t today)
{
    Classification c;
    c.missing = h.priceState == ValuationPriceState::MISSING;
    c.stale = h.fetchState == ValuationFetchState::STALE_CACHE;
    c.trusted = isFormal(h.performanceSource) && h.dataEpochDay == today && !c.missing;
    c.reference = h.performanceSource == DailyPerformanceSource::ESTIMATE && h.referenceBasis && !c.missing;
    // A fund with all the data that can be expected waits for today's NAV; one behind it does not.
    const bool waiting = !c.missing && !c.trusted && h.holdingKind == TrustedValuationHoldingKind::FUND &&
                         h.expectedDataEpochDay && h.dataEpochDay && *h.dataEpochDay >= *h.expectedDataEpochDay;
    c.tonightUpdate = waiting && h.navLagTradingDays && *h.navLagTradingDays < 2;
    c.inFlight = waiting && !c.tonightUpdate;
    return c;
}

} // namespace

const TrustedValuationCalculator& TrustedValuationCalculator::shared()
{
    static const TrustedValuationCalculator instance;
    return instance;
}

TrustedValuationResult TrustedValuationCalculator::calculate(const TrustedValuationPortfolioInput& input) const
{
    const auto& validator = TrustedValuationValidator::shared();
    for (const auto& holding : input.holdings)
        validator.validateOrThrow(holding, input.todayEpochDay);

    TrustedValuationResult r;
    double investmentSum = 0.0;
    double eligibleSum = 0.0;
    double previousCloseSum = 0.0;
    double trustedProfitSum = 0.0;
    double marketProfitSum = 0.0;
    double confirmedProfitSum = 0.0;
    double trustedBaseSum = 0.0;
    double trustedCoverageSum = 0.0;
    double referenceProfitSum = 0.0;
    double referenceBaseSum = 0.0;
    double referenceCoverageSum = 0.0;
    double intradayReferenceProfitSum = 0.0;
    double intradayReferenceBaseSum = 0.0;
    bool hasReferenceData = false;
    std::vector<TrustedValuationRow> trustedRows;
    std::vector<TrustedValuationRow> latestRows;
    std::map<std::int64_t, std::int32_t, std::greater<>> dateCounts;

    for (const auto& h : input.holdings) {
        const Classification c = classify(h, input.todayEpochDay);

        if (!c.missing) {
            const double amount = money(h.currentAmount.value_or(0.0));
            investmentSum += amount;
            if (!c.tonightUpdate && !c.inFlight)
                eligibleSum += amount;
            previousCloseSum += isFormal(h.performanceSource) ? h.todayBaseAmount.value_or(0.0) : amount;
        }

        if (c.trusted) {
            const bool market = h.performanceSource == DailyPerformanceSource::MARKET_QUOTE;
            const double profit = h.todayProfit.value_or(0.0);
            if (market) {
                ++r.marketCount;
                marketProfitSum += profit;
            } else {
                ++r.confirmedCount;
                confirmedProfitSum += profit;
            }
            trustedProfitSum += profit;
            trustedBaseSum += h.todayBaseAmount.value_or(0.0);
            trustedCoverageSum += h.currentAmount.value_or(0.0);
            trustedRows.push_back(toRow(h, market ? TrustedValuationSource::MARKET : TrustedValuationSource::CONFIRMED,
                                        h.todayProfit, h.changeRate));
        }

        bool countedAsReference = false;
        if (!c.missing && !c.trusted) {
            if (c.inFlight) {
                ++r.inFlightFundCount;
            } else if (c.reference) {
                ++r.referenceCount;
                countedAsReference = true;
            } else if (c.tonightUpdate) {
                ++r.tonightUpdateFundCount;
            } else {
                ++r.pendingCount;
                if (h.holdingKind == TrustedValuationHoldingKind::FUND)
                    ++r.pendingFundCount;
            }
        }
        if (c.missing)
            ++r.missingValuationCount;

        if (!c.trusted && !countedAsReference) {
            r.excludedRows.push_back(
                toRow(h, TrustedValuationSource::PENDING, std::nullopt, std::nullopt,
                      {.day = std::nullopt, .inFlight = c.inFlight, .tonightUpdate = c.tonightUpdate}));
        }

        if (c.reference) {
            referenceProfitSum += h.referenceProfit.value_or(0.0);
            referenceBaseSum += h.referenceBaseAmount.value_or(0.0);
            referenceCoverageSum += h.currentAmount.value_or(0.0);
            hasReferenceData = true;
            if (!c.inFlight) {
                r.referenceRows.push_back(
                    toRow(h, TrustedValuationSource::REFERENCE, h.referenceProfit, h.referenceChangeRate));
                intradayReferenceProfitSum += h.referenceProfit.value_or(0.0);
                intradayReferenceBaseSum += h.referenceBaseAmount.value_or(0.0);
            }
        }

        if (!c.trusted && h.latestProfit && h.latestEpochDay) {
            const auto source = h.holdingKind == TrustedValuationHoldingKind::FUND ? TrustedValuationSource::CONFIRMED
                                                                                   : TrustedValuationSource::MARKET;
            latestRows.push_back(toRow(h, source, h.latestProfit, h.latestChangeRate, {.day = h.latestEpochDay}));
        }

        if (c.stale)
            ++r.staleCacheCount;

        if (!c.missing && h.dataEpochDay) {
            const bool counts = h.holdingKind == TrustedValuationHoldingKind::FUND ||
                                h.priceState == ValuationPriceState::PREVIOUS_CLOSE || c.stale;
            if (counts)
                ++dateCounts[*h.dataEpochDay];
        }
    }

    r.investmentAssets = money(investmentSum + input.cashAmount);
    r.previousCloseAssets = money(previousCloseSum + input.cashAmount);
    r.savingsAssets = input.savingsAssets;
    r.totalAssets = money(r.investmentAssets + r.savingsAssets);
    r.cumulativeProfit = input.cumulativeProfit;
    r.cumulativeProfitRate = input.cumulativeProfitRate;
    r.eligibleAmount = money(eligibleSum);

    r.trustedCount = r.confirmedCount + r.marketCount;
    r.totalHoldingCount = static_cast<std::int32_t>(input.holdings.size());
    r.hasStaleData = r.staleCacheCount > 0;
    r.intradayAvailableCount = r.trustedCount + r.referenceCount;
    r.expectedTodayCount = r.totalHoldingCount - r.inFlightFundCount;

    r.trustedTodayBaseAmount = money(trustedBaseSum);
    if (r.trustedCount >= 1)
        r.trustedTodayProfit = money(trustedProfitSum);
    r.trustedTodayReturnRate = rate(trustedProfitSum, r.trustedTodayBaseAmount);
    r.trustedMarketTodayProfit = money(marketProfitSum);
    r.trustedConfirmedTodayProfit = money(confirmedProfitSum);

    r.referenceTodayBaseAmount = money(referenceBaseSum);
    if (hasReferenceData) {
        r.referenceTodayProfit = money(referenceProfitSum);
        r.referenceTodayReturnRate = rate(referenceProfitSum, r.referenceTodayBaseAmount);
    }
    r.intradayReferenceTodayBaseAmount = money(intradayReferenceBaseSum);
    if (r.referenceCount >= 1) {
        r.intradayReferenceTodayProfit = money(intradayReferenceProfitSum);
        r.intradayReferenceTodayReturnRate = rate(intradayReferenceProfitSum, intradayReferenceBaseSum);
    }
    r.intradayTodayBaseAmount = money(trustedBaseSum + intradayReferenceBaseSum);
    const double intradayProfitSum = trustedProfitSum + intradayReferenceProfitSum;
    if (r.intradayAvailableCount >= 1)
        r.intradayTodayProfit = money(intradayProfitSum);
    r.intradayTodayReturnRate = rate(intradayProfitSum, r.intradayTodayBaseAmount);

    r.trustedCoverageAmount = money(trustedCoverageSum);
    r.referenceCoverageAmount = money(referenceCoverageSum);
    if (eligibleSum > 0.0) {
        r.trustedCoverageRate = rate(trustedCoverageSum, eligibleSum);
        r.referenceCoverageRate = rate(referenceCoverageSum, eligibleSum);
    }

    const auto n = r.totalHoldingCount;
    if (n == 0)
        r.state = TrustedValuationState::EMPTY;
    else if (r.missingValuationCount == n)
        r.state = TrustedValuationState::UNAVAILABLE;
    else if (r.trustedCount == 0)
        r.state = r.referenceCount >= 1 ? TrustedValuationState::REFERENCE_ONLY : TrustedValuationState::PENDING_ONLY;
    else if (r.referenceCount != 0 || r.pendingCount != 0 || r.tonightUpdateFundCount != 0 ||
             r.missingValuationCount != 0)
        r.state = TrustedValuationState::PARTIAL;
    else
        r.state = TrustedValuationState::COMPLETE;

    r.contributionMode =
        r.trustedCount >= 1 ? TrustedValuationContributionMode::TODAY : TrustedValuationContributionMode::RECENT;
    r.contributionRows =
        r.contributionMode == TrustedValuationContributionMode::TODAY ? std::move(trustedRows) : std::move(latestRows);
    sortByDisplayProfit(r.contributionRows);
    sortByDisplayProfit(r.referenceRows);
    std::stable_sort(r.excludedRows.begin(), r.excludedRows.end(),
                     [](const auto& a, const auto& b) { return common::utf16Less(a.holdingId, b.holdingId); });
    for (const auto& [day, count] : dateCounts)
        r.valuationDateGroups.push_back({.dataEpochDay = day, .count = count});
    return r;
}

} // namespace lkx::performance
