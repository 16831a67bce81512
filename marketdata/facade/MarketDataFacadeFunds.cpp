#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/bridge/PayloadConversion.h"
#include "marketdata/facade/FacadeCall.h"
#include "marketdata/facade/MarketDataFacade.h"
#include "marketdata/infrastructure/RequestBatchScheduler.h"
#include "marketdata/infrastructure/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace lkx::marketdata::facade {

// ---- valuation batch and asset profiles ----------------------------------------------------

FundValuationBatchResult MarketDataFacade::fetchFundValuationBatch(const std::vector<std::string>& codes,
                                                                   bool forceRefresh, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return valuationBatch(codes, forceRefresh, s); });
}

bridge::FundValuationBatchPayload
MarketDataFacade::fetchFundValuationBatchPayload(const std::vector<std::string>& codes, bool forceRefresh,
                                                 std::stop_token stop)
{
    const FundValuationBatchResult batch = fetchFundValuationBatch(codes, forceRefresh, stop);
    bridge::FundValuationBatchPayload out{.generation = batch.generation,
                                          .fetchedAtEpochMillis = batch.fetchedAtEpochMillis,
                                          .quotes = {},
                                          .references = {}};
    out.quotes.reserve(batch.quotes.size());
    for (const auto& entry : batch.quotes)
        out.quotes.push_back(bridge::toPayload(entry.result, entry.code));
    out.references.reserve(batch.references.size());
    for (const auto& [code, observation] : batch.references)
        out.references.push_back(bridge::toPayload(observation));
    return out;
}

FundValuationBatchResult MarketDataFacade::valuationBatch(const std::vector<std::string>& requested, bool forceRefresh,
                                                          std::stop_token stop)
{
    // Codes are taken as written: " 000001" and "000001" are two funds.
    std::vector<std::string> codes;
    std::set<std::string> seen;
    for (const auto& code : requested)
        if (!common::isUnicodeBlank(code) && seen.insert(code).second)
            codes.push_back(code);

    FundValuationBatchResult batch;
    batch.fetchedAtEpochMillis = now_();
    batch.generation = "gv-" + std::to_string(batch.fetchedAtEpochMillis);
    std::vector<model::FundQuoteFetchResult> results = resolvedResultsBounded(codes, forceRefresh, stop);

    std::vector<model::FundQuote> unconfirmed;
    batch.quotes.reserve(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto& quote = results[i].quote();
        if (quote && !graph_.estimate->isConfirmedToday(*quote))
            unconfirmed.push_back(*quote);
        batch.quotes.push_back({.code = codes[i], .result = std::move(results[i])});
    }
    if (!unconfirmed.empty())
        batch.references = graph_.estimate->fetchReferenceObservations(unconfirmed, forceRefresh, stop);
    return batch;
}

// A fixed number of lanes on the shared pool, each taking the next fund until none is left: at
// most that many fetches are in flight whatever the portfolio's size, and each answer lands at
// its fund's index. A failure or cancellation stops the other lanes.
std::vector<model::FundQuoteFetchResult>
MarketDataFacade::resolvedResultsBounded(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop)
{
    std::vector<std::optional<model::FundQuoteFetchResult>> slots(codes.size());
    std::atomic<std::size_t> next{0};
    auto lane = [&](const std::size_t&, std::stop_token token) {
        for (std::size_t i = next.fetch_add(1); i < codes.size(); i = next.fetch_add(1)) {
            infrastructure::throwIfStopRequested(token);
            slots[i] = graph_.estimate->fetchResolvedFundQuoteResult(codes[i], forceRefresh, token);
        }
        return true;
    };
    std::vector<std::size_t> lanes(std::min(codes.size(), maxValuationFetchesInFlight_));
    for (std::size_t i = 0; i < lanes.size(); ++i)
        lanes[i] = i;
    infrastructure::runTogether(infrastructure::WorkerPool::shared(), lanes, lane, stop);

    std::vector<model::FundQuoteFetchResult> results;
    results.reserve(codes.size());
    for (auto& slot : slots)
        results.push_back(std::move(*slot));
    return results;
}

std::map<std::string, model::FundReferenceObservation>
MarketDataFacade::fetchFundReferenceObservations(const std::vector<model::FundQuote>& bases, bool forceRefresh,
                                                 std::stop_token stop)
{
    return answer(
        stop, [&](std::stop_token s) { return graph_.estimate->fetchReferenceObservations(bases, forceRefresh, s); });
}

std::map<std::string, model::FundAssetProfileOutcome>
MarketDataFacade::fetchFundAssetProfiles(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.assetProfile->loadProfiles(codes, forceRefresh, s); });
}

std::vector<bridge::FundAssetProfileOutcomePayload>
MarketDataFacade::fetchFundAssetProfilePayloads(const std::vector<std::string>& codes, bool forceRefresh,
                                                std::stop_token stop)
{
    const auto outcomes = fetchFundAssetProfiles(codes, forceRefresh, stop);
    std::vector<bridge::FundAssetProfileOutcomePayload> out;
    for (const auto& code : codes) {
        // The repository keys its answer by the code as its own normalisation trims it.
        const auto key = infrastructure::RequestBatchScheduler::normalize({code});
        if (key.empty())
            continue;
        if (auto it = outcomes.find(key.front()); it != outcomes.end())
            out.push_back(bridge::toPayload(it->second));
    }
    return out;
}

std::optional<model::FundAssetProfileOutcome> MarketDataFacade::cachedFundAssetProfile(const std::string& code,
                                                                                       std::stop_token stop)
{
    return answer(stop, [&](std::stop_token) { return graph_.assetProfile->cachedOutcome(code); });
}

std::optional<bridge::FundAssetProfileOutcomePayload>
MarketDataFacade::cachedFundAssetProfilePayload(const std::string& code, std::stop_token stop)
{
    return bridge::toPayload(cachedFundAssetProfile(code, stop));
}

// ---- detail, holdings, search, linked ETF --------------------------------------------------

std::optional<model::FundDetail> MarketDataFacade::cachedFundDetail(const std::string& code) const
{
    // Only a code that may name a file reaches the disk: nothing else becomes a path.
    if (!fileStore_ || !infrastructure::isSafeFileNamePart(code))
        return std::nullopt;
    return cache::DetailDiskCache(*fileStore_).load(code);
}

std::optional<bridge::FundDetailPayload> MarketDataFacade::cachedFundDetailPayload(const std::string& code) const
{
    return bridge::toPayload(cachedFundDetail(code));
}

model::FundDetail MarketDataFacade::fetchFundDetail(const std::string& code, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->fetchFundDetail(code, s); });
}

bridge::FundDetailPayload MarketDataFacade::fetchFundDetailPayload(const std::string& code, std::stop_token stop)
{
    return bridge::toPayload(fetchFundDetail(code, stop));
}

model::FundHoldings MarketDataFacade::fetchHoldings(const std::string& code, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.estimate->fetchHoldings(code, s); });
}

bridge::FundHoldingsPayload MarketDataFacade::fetchHoldingsPayload(const std::string& code, std::stop_token stop)
{
    return bridge::toPayload(fetchHoldings(code, stop));
}

std::vector<model::HoldingQuote> MarketDataFacade::fetchHoldingsDetail(const std::string& code, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.estimate->fetchHoldingsDetail(code, s); });
}

std::vector<bridge::HoldingQuotePayload> MarketDataFacade::fetchHoldingsDetailPayloads(const std::string& code,
                                                                                       std::stop_token stop)
{
    return bridge::toPayloads(fetchHoldingsDetail(code, stop));
}

std::vector<model::SearchResult> MarketDataFacade::search(const std::string& keyword, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->search(keyword, s); });
}

std::vector<bridge::SearchResultPayload> MarketDataFacade::searchPayloads(const std::string& keyword,
                                                                          std::stop_token stop)
{
    return bridge::toPayloads(search(keyword, stop));
}

std::vector<model::SearchResult> MarketDataFacade::searchIndexes(const std::string& keyword, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return indexSearch_.search(keyword, s); });
}

std::vector<bridge::SearchResultPayload> MarketDataFacade::searchIndexPayloads(const std::string& keyword,
                                                                               std::stop_token stop)
{
    return bridge::toPayloads(searchIndexes(keyword, stop));
}

std::optional<model::LinkedEtf> MarketDataFacade::fetchLinkedEtf(const std::string& code, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->fetchLinkedEtf(code, s); });
}

std::optional<bridge::LinkedEtfPayload> MarketDataFacade::fetchLinkedEtfPayload(const std::string& code,
                                                                                std::stop_token stop)
{
    return bridge::toPayload(fetchLinkedEtf(code, stop));
}

// ---- NAV history, fees, dividends ----------------------------------------------------------

model::NavHistoryRangeResult MarketDataFacade::fetchNavHistory(const std::string& code,
                                                               const std::optional<model::LocalDate>& from,
                                                               const std::optional<model::LocalDate>& to,
                                                               bool forceRefresh, std::stop_token stop)
{
    return answer(
        stop, [&](std::stop_token s) { return graph_.navHistory->fetchNavHistory(code, from, to, forceRefresh, s); });
}

std::vector<bridge::NavPointPayload> MarketDataFacade::fetchNavHistoryPayload(const std::string& code,
                                                                              std::optional<std::int64_t> fromEpochDay,
                                                                              std::optional<std::int64_t> toEpochDay,
                                                                              std::stop_token stop)
{
    return bridge::toPayloads(
        fetchNavHistory(code, bridge::dateOfEpochDay(fromEpochDay), bridge::dateOfEpochDay(toEpochDay), false, stop)
            .points);
}

bridge::NavHistoryRangePayload MarketDataFacade::fetchNavHistoryRangePayload(const std::string& code,
                                                                             std::optional<std::int64_t> fromEpochDay,
                                                                             std::optional<std::int64_t> toEpochDay,
                                                                             std::stop_token stop)
{
    return bridge::toPayload(
        fetchNavHistory(code, bridge::dateOfEpochDay(fromEpochDay), bridge::dateOfEpochDay(toEpochDay), false, stop));
}

ledger::FeeScheduleFetchResult MarketDataFacade::fetchFeeSchedule(const std::string& code, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fee->fetchFeeSchedule(code, false, s); });
}

bridge::FeeScheduleFetchResultPayload MarketDataFacade::fetchFeeSchedulePayload(const std::string& code,
                                                                                std::stop_token stop)
{
    return bridge::toPayload(fetchFeeSchedule(code, stop));
}

funddividend::FundDividendFetchResult MarketDataFacade::fetchFundDividends(const std::string& fundCode,
                                                                           bool forceRefresh, std::stop_token stop)
{
    return answer(
        stop, [&](std::stop_token s) { return graph_.fundDividend->fetchFundDividends(fundCode, forceRefresh, s); });
}

} // namespace lkx::marketdata::facade
