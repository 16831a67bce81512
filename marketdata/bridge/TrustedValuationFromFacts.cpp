#include "marketdata/bridge/TrustedValuationFromFacts.h"

#include "core/common/Text.h"
#include "core/performance/TrustedValuationCalculator.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/bridge/PayloadConversion.h"
#include "marketdata/valuation/TrustedValuationAssembler.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lkx::marketdata::bridge {
namespace {

using performance::DailyPerformanceSource;
using performance::ReferenceBasis;
using performance::TrustedValuationHoldingKind;
using performance::ValuationFetchState;
using performance::ValuationPriceState;

template <common::NamedEnum E> E mapped(const std::string& text, std::string_view label)
{
    if (auto value = common::enumFromName<E>(text))
        return *value;
    throw std::invalid_argument("Unknown TrustedValuation " + std::string(label) + " code: " + text);
}

template <common::NamedEnum E> std::optional<E> mapped(const std::optional<std::string>& text, std::string_view label)
{
    return text ? std::optional<E>(mapped<E>(*text, label)) : std::nullopt;
}

// A NaN or infinite amount would travel silently through every sum; refuse it by name.
void requireFinite(std::optional<double> amount, std::string_view field, const std::string* holdingId = nullptr)
{
    if (!amount || std::isfinite(*amount))
        return;
    std::string message = "估值输入含非有限金额：" + std::string(field);
    if (holdingId)
        message += " holding=" + *holdingId;
    throw std::invalid_argument(message);
}

void requireFiniteScope(double cash, double savings, std::optional<double> profit, std::optional<double> rate)
{
    requireFinite(cash, "cashAmount");
    requireFinite(savings, "savingsAssets");
    requireFinite(profit, "cumulativeProfit");
    requireFinite(rate, "cumulativeProfitRate");
}

model::FundQuote quoteOf(const FundQuotePayload& q)
{
    return {.code = q.code,
            .name = q.name,
            .navDate = dateOfEpochDay(q.navEpochDay),
            .unitNAV = q.unitNAV,
            .navChangeRate = q.navChangeRate,
            .estimateNAV = q.estimateNAV,
            .estimateChangeRate = q.estimateChangeRate,
            .estimateTime = instantOfEpochMillis(q.estimateTimeMillis),
            .isEstimated = q.isEstimated,
            .indexCode = q.indexCode,
            .indexName = q.indexName,
            .indexExch = q.indexExch,
            .indexChangeRate = q.indexChangeRate,
            .estimateSource = mapped<model::FundEstimateSource>(q.estimateSource, "estimateSource")};
}

model::FundReferenceObservation observationOf(const FundReferenceObservationPayload& o)
{
    const auto basis = mapped<ReferenceBasis>(o.basis, "referenceBasis");
    const auto fetchState = mapped<ValuationFetchState>(o.fetchState, "fetchState");
    return {.code = o.code,
            .basis = basis,
            .referenceNAV = o.referenceNAV,
            .referenceChangeRate = o.referenceChangeRate,
            .dataEpochDay = o.dataEpochDay,
            .quoteTimeMillis = o.quoteTimeMillis,
            .referenceCode = o.referenceCode,
            .referenceName = o.referenceName,
            .fetchState = fetchState};
}

valuation::TrustedValuationHoldingFacts holdingOf(const TrustedValuationHoldingFactsPayload& h)
{
    const auto kind = mapped<TrustedValuationHoldingKind>(h.kind, "holdingKind");
    const auto channel = mapped<valuation::ValuationPricingChannel>(h.channel, "pricingChannel");
    requireFinite(h.units, "units", &h.holdingId);
    requireFinite(h.costPrice, "costPrice", &h.holdingId);
    return {.holdingId = h.holdingId,
            .code = h.code,
            .name = h.name,
            .kind = kind,
            .channel = channel,
            .pricingSecid = h.pricingSecid,
            .units = h.units,
            .costPrice = h.costPrice,
            .navLagTradingDays = h.navLagTradingDays};
}

performance::TrustedValuationHoldingInput holdingInputOf(const TrustedValuationHoldingInputPayload& h)
{
    const auto kind = mapped<TrustedValuationHoldingKind>(h.holdingKind, "holdingKind");
    const auto source = mapped<DailyPerformanceSource>(h.performanceSource, "performanceSource");
    const auto basis = mapped<ReferenceBasis>(h.referenceBasis, "referenceBasis");
    const auto priceState = mapped<ValuationPriceState>(h.priceState, "priceState");
    const auto fetchState = mapped<ValuationFetchState>(h.fetchState, "fetchState");
    return {.holdingId = h.holdingId,
            .code = h.code,
            .name = h.name,
            .holdingKind = kind,
            .units = h.units,
            .costAmount = h.costAmount,
            .currentAmount = h.currentAmount,
            .todayBaseAmount = h.todayBaseAmount,
            .todayProfit = h.todayProfit,
            .changeRate = h.changeRate,
            .performanceSource = source,
            .referenceBasis = basis,
            .referenceNAV = h.referenceNAV,
            .referenceProfit = h.referenceProfit,
            .referenceBaseAmount = h.referenceBaseAmount,
            .referenceChangeRate = h.referenceChangeRate,
            .referenceCode = h.referenceCode,
            .referenceName = h.referenceName,
            .dataEpochDay = h.dataEpochDay,
            .quoteTimeMillis = h.quoteTimeMillis,
            .priceState = priceState,
            .fetchState = fetchState,
            .latestProfit = h.latestProfit,
            .latestChangeRate = h.latestChangeRate,
            .latestEpochDay = h.latestEpochDay,
            .expectedDataEpochDay = std::nullopt,
            .navLagTradingDays = h.navLagTradingDays};
}

} // namespace

valuation::TrustedValuationFactsInput
toFactsInput(const TrustedValuationAssemblyPayload& payload,
             std::shared_ptr<const ledger::stock::TradingCalendar> tradingCalendar)
{
    valuation::TrustedValuationFactsInput input;
    for (const auto& entry : payload.fundBatch.quotes) {
        std::string key = entry.code;
        if (common::isUnicodeBlank(key))
            key = entry.quote ? entry.quote->code : std::string();
        if (common::isUnicodeBlank(key))
            throw std::invalid_argument("FundValuationBatch quote entry is missing code");
        input.fundFetchStates[key] = mapped<model::FundQuoteFetchState>(entry.state, "fundQuoteFetchState");
        // A later entry without a quote keeps the earlier quote.
        if (entry.quote)
            input.fundQuotes.insert_or_assign(key, quoteOf(*entry.quote));
    }
    for (const auto& reference : payload.fundBatch.references)
        input.references.insert_or_assign(reference.code, observationOf(reference));
    for (const auto& quote : payload.stockQuotes)
        input.stockQuotes.insert_or_assign(quote.secid, toDomain(quote));
    input.holdings.reserve(payload.holdings.size());
    for (const auto& holding : payload.holdings)
        input.holdings.push_back(holdingOf(holding));
    requireFiniteScope(payload.cashAmount, payload.savingsAssets, payload.cumulativeProfit,
                       payload.cumulativeProfitRate);
    input.nowEpochMillis = payload.nowEpochMillis;
    input.cashAmount = payload.cashAmount;
    input.savingsAssets = payload.savingsAssets;
    input.cumulativeProfit = payload.cumulativeProfit;
    input.cumulativeProfitRate = payload.cumulativeProfitRate;
    input.tradingCalendar = std::move(tradingCalendar);
    return input;
}

performance::TrustedValuationPortfolioInput toPortfolioInput(const TrustedValuationPortfolioInputPayload& payload)
{
    performance::TrustedValuationPortfolioInput input;
    input.holdings.reserve(payload.holdings.size());
    for (const auto& holding : payload.holdings)
        input.holdings.push_back(holdingInputOf(holding));
    requireFiniteScope(payload.cashAmount, payload.savingsAssets, payload.cumulativeProfit,
                       payload.cumulativeProfitRate);
    input.todayEpochDay = payload.todayEpochDay;
    input.cashAmount = payload.cashAmount;
    input.cumulativeProfit = payload.cumulativeProfit;
    input.cumulativeProfitRate = payload.cumulativeProfitRate;
    input.savingsAssets = payload.savingsAssets;
    return input;
}

TrustedValuationAssemblyResultPayload
calculateTrustedValuationFromFactsPayload(const TrustedValuationAssemblyPayload& payload,
                                          std::shared_ptr<const ledger::stock::TradingCalendar> tradingCalendar)
{
    const auto facts = calculateTrustedValuationFromFacts(toFactsInput(payload, std::move(tradingCalendar)));
    TrustedValuationAssemblyResultPayload out{.generation = payload.fundBatch.generation,
                                              .fetchedAtEpochMillis = payload.fundBatch.fetchedAtEpochMillis,
                                              .valuation = toPayload(facts.result),
                                              .recentGroups = {},
                                              .recentCombinedProfit = facts.recent.combinedProfit,
                                              .recentDataEpochDay = facts.recent.dataEpochDay,
                                              .recentDisplayParts = facts.recentDisplayParts,
                                              .recentBaseAmount = facts.recentBaseAmount,
                                              .recentReturnRate = facts.recentReturnRate};
    out.recentGroups.reserve(facts.recent.groups.size());
    for (const auto& group : facts.recent.groups)
        out.recentGroups.push_back({.dataEpochDay = group.dataEpochDay, .profit = group.profit, .count = group.count});
    return out;
}

valuation::TrustedValuationFactsResult
calculateTrustedValuationFromFacts(const valuation::TrustedValuationFactsInput& input)
{
    return valuation::TrustedValuationAssembler::shared().assemble(input);
}

TrustedValuationResultPayload calculateTrustedValuationFromPayload(const TrustedValuationPortfolioInputPayload& payload)
{
    return toPayload(performance::TrustedValuationCalculator::shared().calculate(toPortfolioInput(payload)));
}

} // namespace lkx::marketdata::bridge
