#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/config/PreferredDataSource.h"
#include "marketdata/model/StockQuote.h"
#include "marketdata/provider/StockQuoteProviding.h"
#include "marketdata/repository/RepositorySources.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::repository {

// Quotes of stocks, exchange-listed funds and indices from the shared memory cache or from the
// Eastmoney, Sina and Tencent quote sources, tried in the order of the user's preferred source.
// A secid that no source could answer is marked failed for two minutes, and callers that accept
// cached data do not ask for it again meanwhile. Holds no lock of its own: overlapping requests
// for one secid each ask the sources, and the later store wins.
//
// Cache entries: "stock:" + secid holds the sanitised quote, "quote-fail:stock:" + secid the
// value true. A negative `maxAgeSeconds` takes nothing from the cache and ignores the marks.
// A cancelled caller gets OperationCancelled and leaves no failure mark.
class StockDataRepository {
  public:
    static constexpr std::int64_t FAILURE_TTL_SECONDS = 120;

    // None of the sources may be null.
    StockDataRepository(std::shared_ptr<cache::MarketDataCache> cache, StockQuoteSources sources);

    StockDataRepository(const StockDataRepository&) = delete;
    StockDataRepository& operator=(const StockDataRepository&) = delete;

    // AUTO until the facade sets the user's choice; may change while requests run.
    void setPreferredDataSource(config::PreferredDataSource source) { preferredSource_.store(source); }
    config::PreferredDataSource preferredDataSource() const { return preferredSource_.load(); }

    // One quote; fails with MarketDataError::CachedQuoteFailure (the secid as written) within the
    // cool-down, or with the last source's failure when all three failed. A secid that names no
    // security (blank, or a market prefix alone) fails with std::invalid_argument "空 secid"
    // before any source is asked.
    model::StockQuote fetchStockQuote(const std::string& secid, std::int64_t maxAgeSeconds, std::stop_token stop = {});
    // Quotes keyed by the secid as the caller wrote it; secids without a quote are absent. When
    // two inputs name the same secid, only the first gets the answer; inputs that name no
    // security are neither asked for nor marked. Never fails for a source.
    provider::StockQuoteMap fetchStockQuotes(const std::vector<std::string>& secids, std::int64_t maxAgeSeconds,
                                             std::stop_token stop = {});
    // Like `fetchStockQuotes`, but the secids are taken exactly as written and only Eastmoney's
    // batch request is asked, once, with its second try on the delayed host.
    provider::StockQuoteMap fetchAssociatedIndexQuotes(const std::vector<std::string>& secids,
                                                       std::int64_t maxAgeSeconds, std::stop_token stop = {});

    // The three sources in the order of the current preference.
    std::array<provider::StockQuoteProviding*, 3> orderedSources() const;

  private:
    bool hasFailure(const std::string& cacheKey);
    void markFailure(const std::string& cacheKey);
    void storeQuote(const std::string& cacheKey, const model::StockQuote& quote);

    std::shared_ptr<cache::MarketDataCache> cache_;
    std::atomic<config::PreferredDataSource> preferredSource_{config::PreferredDataSource::AUTO};
    std::shared_ptr<provider::StockBatchQuoteProviding> eastMoney_;
    std::shared_ptr<provider::StockQuoteProviding> sina_;
    std::shared_ptr<provider::StockQuoteProviding> tencent_;
};

} // namespace lkx::marketdata::repository
