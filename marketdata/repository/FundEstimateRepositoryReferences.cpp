#include "core/common/DoubleText.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/RequestBatchScheduler.h"
#include "marketdata/infrastructure/WorkerPool.h"
#include "marketdata/model/FundType.h"
#include "marketdata/repository/FundEstimateRepository.h"
#include "marketdata/time/TradingSessionClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <new>
#include <set>
#include <utility>

namespace lkx::marketdata::repository {
namespace {

using model::FundQuote;
using model::FundReferenceObservation;
using model::ReferenceBasis;
using model::ValuationFetchState;
using provider::ParsedEstimatePage;

constexpr double kProxyChangeLimit = 15.0;
constexpr double kCommodityProxyChangeLimit = 10.0;

bool hasUsableNav(const FundQuote& quote)
{
    return quote.unitNAV && std::isfinite(*quote.unitNAV) && *quote.unitNAV > 0.0;
}

// The page's rows as served from an old copy after a failed fetch.
ParsedEstimatePage markedStale(ParsedEstimatePage page)
{
    for (auto& row : page.rows)
        row.fetchState = ValuationFetchState::STALE_CACHE;
    return page;
}

// Shanghai wall-clock time of an instant (the zone has kept UTC+8 all year since 1991).
date::local_seconds shanghaiLocalTime(std::int64_t epochMillis)
{
    using namespace std::chrono;
    const auto utc = floor<seconds>(milliseconds(epochMillis));
    return date::local_seconds{utc + hours(8)};
}

} // namespace

std::map<std::string, FundReferenceObservation>
FundEstimateRepository::fetchReferenceObservations(const std::vector<FundQuote>& baseQuotes, bool forceRefresh,
                                                   std::stop_token stop)
{
    std::vector<const FundQuote*> targets;
    for (const auto& quote : baseQuotes)
        if (!isConfirmedToday(quote) && hasUsableNav(quote))
            targets.push_back(&quote);
    if (targets.empty())
        return {};

    const std::int64_t today = todayEpochDay();
    const auto official = loadEstimatePages(today, forceRefresh, stop);

    std::map<std::string, FundReferenceObservation> result;
    std::vector<std::pair<const FundQuote*, ProxyCandidate>> pending;
    for (const FundQuote* target : targets) {
        auto it = official.find(target->code);
        if (it != official.end() && inReferenceWindow(it->second.dataEpochDay, today))
            result.insert_or_assign(target->code, it->second);
        else
            pending.emplace_back(target, proxyCandidates(*target, stop));
    }
    if (result.size() == targets.size())
        return result;

    std::vector<std::string> secids;
    std::set<std::string> seen;
    for (const auto& [target, candidate] : pending)
        for (const auto& entry : candidate.entries)
            if (seen.insert(entry.secid).second)
                secids.push_back(entry.secid);
    provider::StockQuoteMap quotes;
    if (!secids.empty()) {
        try {
            quotes = stockDataRepository_->fetchAssociatedIndexQuotes(
                secids, forceRefresh ? FORCED_MAX_AGE_SECONDS : QUOTE_MAX_AGE_SECONDS, stop);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            rethrowIfCancelled(stop);
        }
    }

    for (const auto& [target, candidate] : pending) {
        std::optional<FundReferenceObservation> observation;
        for (const auto& entry : candidate.entries) {
            auto it = quotes.find(entry.secid);
            if (it == quotes.end())
                continue;
            const model::StockQuote& quote = it->second;
            if (!quote.changeRate || !std::isfinite(*quote.changeRate))
                continue;
            const double change = *quote.changeRate;
            const double limit =
                entry.basis == ReferenceBasis::LINKED_COMMODITY ? kCommodityProxyChangeLimit : kProxyChangeLimit;
            if (std::fabs(change) > limit)
                continue;
            const auto time = sanitizeQuoteTime(quote.quoteTime);
            if (!time)
                continue;
            const std::int64_t day = model::fundMarketEpochDay(*time);
            if (!inReferenceWindow(day, today))
                continue;
            const double nav = *target->unitNAV * (1.0 + change / 100.0);
            if (!std::isfinite(nav) || nav <= 0.0)
                continue;
            observation = FundReferenceObservation{.code = target->code,
                                                   .basis = entry.basis,
                                                   .referenceNAV = nav,
                                                   .referenceChangeRate = change,
                                                   .dataEpochDay = day,
                                                   .quoteTimeMillis = time->toEpochMilli(),
                                                   .referenceCode = entry.secid,
                                                   .referenceName = entry.name,
                                                   .fetchState = ValuationFetchState::FRESH};
            break;
        }
        if (observation) {
            cache_->set(cache::cacheKey("fund-ref-obs", target->code), *observation);
            result.insert_or_assign(target->code, std::move(*observation));
        } else if (auto stale = staleObservation(target->code, today)) {
            result.insert_or_assign(target->code, std::move(*stale));
        }
    }
    return result;
}

std::map<std::string, FundReferenceObservation>
FundEstimateRepository::loadEstimatePages(std::int64_t today, bool forceRefresh, std::stop_token stop)
{
    std::map<std::string, FundReferenceObservation> rows;
    std::optional<std::int64_t> pageDate;
    auto& pool = infrastructure::WorkerPool::shared();
    const std::int32_t lastPage = config::MarketDataConfig::FUND_ESTIMATE_PAGE_MAX_PAGES;

    bool walking = true;
    for (std::int32_t first = 1; walking && first <= lastPage; first += ESTIMATE_PAGE_BATCH_SIZE) {
        infrastructure::throwIfStopRequested(stop);
        const std::int32_t last = std::min(lastPage, first + ESTIMATE_PAGE_BATCH_SIZE - 1);

        // The batch's pages load together; a failure that escapes one page stops the others.
        std::vector<std::int32_t> pages;
        for (std::int32_t page = first; page <= last; ++page)
            pages.push_back(page);
        auto loadPage = [&](std::int32_t page, std::stop_token token) {
            return loadEstimatePage(page, forceRefresh, token);
        };
        const std::vector<ParsedEstimatePage> loads = infrastructure::runTogether(pool, pages, loadPage, stop);

        for (std::size_t i = 0; i < loads.size(); ++i) {
            const ParsedEstimatePage& loaded = loads[i];
            const std::int32_t page = pages[i];
            if (!loaded.pageAvailable) {
                walking = false;
                break;
            }
            if (page == 1)
                pageDate = loaded.estimateEpochDay;
            for (const auto& row : loaded.rows)
                rows.try_emplace(row.code, row);
        }
    }

    if (!pageDate || !inReferenceWindow(*pageDate, today))
        return {};
    return rows;
}

ParsedEstimatePage FundEstimateRepository::loadEstimatePage(std::int32_t page, bool forceRefresh, std::stop_token stop)
{
    const std::string key = cache::cacheKey("fund-estimate-page", common::formatInt(page));
    if (!forceRefresh) {
        const bool trading = time::TradingSessionClock::shared().isTradingTime(shanghaiLocalTime(nowMillis()));
        const std::int64_t maxAge = trading ? config::MarketDataConfig::FUND_ESTIMATE_PAGE_TTL_TRADING_SECONDS
                                            : config::MarketDataConfig::FUND_ESTIMATE_PAGE_TTL_CLOSED_SECONDS;
        if (auto cached = cache_->value<ParsedEstimatePage>(key, maxAge))
            return *cached;
    }

    // The fetch runs under the flight's own stop token: one waiting caller that leaves does not
    // stop it for the others, and it stops only when every caller has left.
    return inFlightPages_.run(
        key,
        [&](std::stop_token fetchStop) -> ParsedEstimatePage {
            try {
                ParsedEstimatePage fetched = sources_.estimatePages->fetchPage(page, fetchStop);
                cache_->set(key, fetched);
                return fetched;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                rethrowIfCancelled(fetchStop);
            }
            if (auto old = cache_->peek<ParsedEstimatePage>(key); old && old->pageAvailable)
                return markedStale(std::move(*old));
            return ParsedEstimatePage{};
        },
        stop);
}

ProxyCandidate FundEstimateRepository::proxyCandidates(const FundQuote& quote, std::stop_token stop)
{
    ProxyCandidate candidate;
    std::optional<model::LinkedEtf> etf;
    try {
        etf = fundDataRepository_->fetchLinkedEtf(quote.code, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        rethrowIfCancelled(stop);
    }
    if (etf) {
        if (auto secid = model::ListedFundClassifier::listedFundSecid(etf->code))
            candidate.entries.push_back({ReferenceBasis::LINKED_ETF, std::move(*secid), etf->name});
    }

    const bool commodity = quote.indexExch == "--";
    for (auto& secid : config::MarketDataConfig::indexSecidCandidates(quote.indexExch, quote.indexCode))
        candidate.entries.push_back({commodity ? ReferenceBasis::LINKED_COMMODITY : ReferenceBasis::LINKED_INDEX,
                                     std::move(secid), quote.indexName});

    if (quote.indexExch == "_UI") {
        if (auto secid = config::MarketDataConfig::foreignIndexQuoteCandidate(quote.indexCode))
            candidate.entries.push_back({ReferenceBasis::FOREIGN_INDEX, std::move(*secid), quote.indexName});
    }
    return candidate;
}

std::optional<FundReferenceObservation> FundEstimateRepository::staleObservation(const std::string& code,
                                                                                 std::int64_t today)
{
    auto stored = cache_->value<FundReferenceObservation>(cache::cacheKey("fund-ref-obs", code),
                                                          REFERENCE_OBSERVATION_TTL_SECONDS);
    if (!stored || !inReferenceWindow(stored->dataEpochDay, today))
        return std::nullopt;
    stored->fetchState = ValuationFetchState::STALE_CACHE;
    return stored;
}

} // namespace lkx::marketdata::repository
