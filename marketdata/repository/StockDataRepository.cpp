#include "marketdata/repository/StockDataRepository.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/TrendDataRepository.h"

#include <exception>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <utility>

namespace lkx::marketdata::repository {
namespace {

using infrastructure::OperationCancelled;
using infrastructure::throwIfStopRequested;

std::string quoteKey(const std::string& secid)
{
    return cache::cacheKey("stock", secid);
}
// The failure mark of a quote key; shares its kind with the fund quotes' marks, whose ids are
// fund keys.
std::string failureKey(const std::string& quoteCacheKey)
{
    return cache::cacheKey("quote-fail", quoteCacheKey);
}

// A source that failed while the caller was leaving was cancelled, whatever it threw.
void rethrowIfCancelled(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw OperationCancelled{};
}

// One requested secid: the text used for keys and requests, and the text the caller wrote.
struct Request {
    std::string key;
    std::string given;
};

// Duplicates dropped (first kept); inputs that map to a key already taken get no answer.
template <class Map> std::vector<Request> requestTable(const std::vector<std::string>& secids, Map&& toKey)
{
    std::vector<Request> table;
    std::set<std::string> seenGiven;
    std::set<std::string> seenKeys;
    for (const auto& given : secids) {
        if (!seenGiven.insert(given).second)
            continue;
        std::string key = toKey(given);
        if (!seenKeys.insert(key).second)
            continue;
        table.push_back({std::move(key), given});
    }
    return table;
}

} // namespace

StockDataRepository::StockDataRepository(std::shared_ptr<cache::MarketDataCache> cache, StockQuoteSources sources)
    : cache_(std::move(cache)), eastMoney_(std::move(sources.eastMoney)), sina_(std::move(sources.sina)),
      tencent_(std::move(sources.tencent))
{
    if (!cache_ || !eastMoney_ || !sina_ || !tencent_)
        throw std::invalid_argument("StockDataRepository needs a cache and three quote sources");
}

std::array<provider::StockQuoteProviding*, 3> StockDataRepository::orderedSources() const
{
    using config::PreferredDataSource;
    provider::StockQuoteProviding* eastMoney = eastMoney_.get();
    switch (preferredSource_.load()) {
    case PreferredDataSource::SINA:
        return {sina_.get(), tencent_.get(), eastMoney};
    case PreferredDataSource::TENCENT:
        return {tencent_.get(), eastMoney, sina_.get()};
    case PreferredDataSource::AUTO:
    case PreferredDataSource::EASTMONEY:
        break;
    }
    return {eastMoney, sina_.get(), tencent_.get()};
}

model::StockQuote StockDataRepository::fetchStockQuote(const std::string& secid, std::int64_t maxAgeSeconds,
                                                       std::stop_token stop)
{
    const std::string norm = TrendDataRepository::normalizeSecid(secid);
    if (norm.empty())
        throw std::invalid_argument("空 secid");
    const std::string key = quoteKey(norm);
    if (auto cached = cache_->value<model::StockQuote>(key, maxAgeSeconds))
        return *cached;
    if (maxAgeSeconds >= 0 && hasFailure(key))
        throw error::MarketDataError::CachedQuoteFailure(secid);

    std::exception_ptr lastFailure;
    for (provider::StockQuoteProviding* source : orderedSources()) {
        throwIfStopRequested(stop);
        try {
            const model::StockQuote quote = source->fetchQuote(norm, stop).sanitized();
            storeQuote(key, quote);
            return quote;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            rethrowIfCancelled(stop);
            lastFailure = std::current_exception();
        }
    }
    markFailure(key);
    std::rethrow_exception(lastFailure);
}

provider::StockQuoteMap StockDataRepository::fetchStockQuotes(const std::vector<std::string>& secids,
                                                              std::int64_t maxAgeSeconds, std::stop_token stop)
{
    if (secids.empty())
        return {};
    const auto table =
        requestTable(secids, [](const std::string& s) { return TrendDataRepository::normalizeSecid(s); });

    provider::StockQuoteMap result;
    std::vector<Request> pending;
    for (const auto& request : table) {
        if (request.key.empty())
            continue;
        const std::string key = quoteKey(request.key);
        if (auto cached = cache_->value<model::StockQuote>(key, maxAgeSeconds))
            result.insert_or_assign(request.given, std::move(*cached));
        else if (maxAgeSeconds < 0 || !hasFailure(key))
            pending.push_back(request);
    }

    for (provider::StockQuoteProviding* source : orderedSources()) {
        std::vector<std::string> remaining;
        std::map<std::string, const Request*> byKey;
        for (const auto& request : pending) {
            if (result.contains(request.given))
                continue;
            remaining.push_back(request.key);
            byKey.emplace(request.key, &request);
        }
        if (remaining.empty())
            break;
        throwIfStopRequested(stop);
        provider::StockQuoteMap answer;
        try {
            answer = source->fetchQuotes(remaining, stop);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // A failed source answered none of them; the next one gets its chance.
            rethrowIfCancelled(stop);
        }
        for (const auto& [answeredKey, quote] : answer) {
            auto it = byKey.find(answeredKey);
            if (it == byKey.end())
                continue;
            const model::StockQuote clean = quote.sanitized();
            storeQuote(quoteKey(answeredKey), clean);
            result.insert_or_assign(it->second->given, clean);
        }
    }

    // Marks only for an attempt that ran to its end: a caller that left asked nothing in vain.
    throwIfStopRequested(stop);
    for (const auto& request : pending)
        if (!result.contains(request.given))
            markFailure(quoteKey(request.key));
    return result;
}

provider::StockQuoteMap StockDataRepository::fetchAssociatedIndexQuotes(const std::vector<std::string>& secids,
                                                                        std::int64_t maxAgeSeconds,
                                                                        std::stop_token stop)
{
    if (secids.empty())
        return {};
    const auto table = requestTable(secids, [](const std::string& s) { return s; });

    provider::StockQuoteMap result;
    std::vector<std::string> pending;
    for (const auto& request : table) {
        const std::string key = quoteKey(request.key);
        if (auto cached = cache_->value<model::StockQuote>(key, maxAgeSeconds))
            result.insert_or_assign(request.key, std::move(*cached));
        else if (maxAgeSeconds < 0 || !hasFailure(key))
            pending.push_back(request.key);
    }
    if (pending.empty())
        return result;

    throwIfStopRequested(stop);
    provider::StockQuoteMap answer;
    try {
        answer = eastMoney_->fetchBatch(pending, true, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        rethrowIfCancelled(stop);
    }
    const std::set<std::string> requested(pending.begin(), pending.end());
    for (const auto& [secid, quote] : answer) {
        if (!requested.contains(secid))
            continue;
        const model::StockQuote clean = quote.sanitized();
        storeQuote(quoteKey(secid), clean);
        result.insert_or_assign(secid, clean);
    }

    throwIfStopRequested(stop);
    for (const auto& secid : pending)
        if (!result.contains(secid))
            markFailure(quoteKey(secid));
    return result;
}

bool StockDataRepository::hasFailure(const std::string& cacheKey)
{
    return cache_->value<bool>(failureKey(cacheKey), FAILURE_TTL_SECONDS).value_or(false);
}

void StockDataRepository::markFailure(const std::string& cacheKey)
{
    cache_->set(failureKey(cacheKey), true);
}

void StockDataRepository::storeQuote(const std::string& cacheKey, const model::StockQuote& quote)
{
    cache_->set(cacheKey, quote);
    cache_->remove(failureKey(cacheKey));
}

} // namespace lkx::marketdata::repository
