#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/model/MarketCentre.h"
#include "marketdata/model/StockQuote.h"
#include "marketdata/repository/MarketCenterSources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::repository {

// The market centre's figures: sector lists by change and by main net inflow, global quotes,
// exchange rates, limit-pool sizes, north-bound inflows and market breadth. Answers live in the
// shared memory cache for 300 seconds during trading hours (09:30-11:30 and 13:00-15:00 Shanghai
// time, Monday to Friday) and for a day otherwise; keys: "sector-", "sectorFund-", "global-",
// "rates", "limitPool-", "marketStats". Overlapping misses each fetch; the later store wins.
//
// When a fetch fails, the last answer of the key, however old, is answered instead of the
// failure; only a key that never had an answer fails. A cancellation always escapes.
class MarketCenterRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    static const std::set<std::string>& supportedLimitPoolKinds();

    // None of the pointers may be null. `nowEpochMs` defaults to the system clock; an override
    // replaces the trading-hours age rule.
    MarketCenterRepository(std::shared_ptr<MarketCenterQuoteProviding> eastMoney,
                           std::shared_ptr<ExchangeRateProviding> rates, std::shared_ptr<cache::MarketDataCache> cache,
                           Clock nowEpochMs = {}, std::function<std::int64_t()> maxAgeSecondsOverride = {});

    MarketCenterRepository(const MarketCenterRepository&) = delete;
    MarketCenterRepository& operator=(const MarketCenterRepository&) = delete;

    // Sectors without a name are dropped; every other row is taken in the answer's order.
    std::vector<model::SectorQuote> fetchSectorQuotes(model::SectorType type, model::SectorSort sort,
                                                      bool forceRefresh = false, std::stop_token stop = {});
    std::vector<model::SectorFundFlow> fetchSectorFundFlow(model::SectorType type, model::SectorSort sort,
                                                           bool forceRefresh = false, std::stop_token stop = {});
    // Quotes of the requested secids in the answer's order; an empty request asks nothing.
    // Secids that cannot name a security ("1.000001" form) are not asked for.
    std::vector<model::StockQuote> fetchGlobalQuotes(const std::vector<std::string>& secids, bool forceRefresh = false,
                                                     std::stop_token stop = {});
    // Always five rates, in `RateCode` order.
    std::vector<model::RateQuote> fetchRates(bool forceRefresh = false, std::stop_token stop = {});
    // Today's pool ("ZT", "DT" or "ZB", any case, trimmed); another kind is std::invalid_argument
    // "Unsupported limit pool kind: " + the kind as passed.
    model::LimitPoolStats fetchLimitPool(const std::string& kind, std::stop_token stop = {});
    // Never cached.
    model::NorthBoundInfo fetchNorthBound(std::stop_token stop = {});
    // Shanghai and Shenzhen together.
    model::MarketStats fetchMarketStats(bool forceRefresh = false, std::stop_token stop = {});

    // 300 during trading hours, 86400 otherwise, unless overridden.
    std::int64_t currentMaxAgeSeconds() const;

  private:
    template <class T, class Fetch>
    T cachedFetch(const std::string& key, bool forceRefresh, Fetch fetch, std::stop_token stop);

    std::shared_ptr<MarketCenterQuoteProviding> eastMoney_;
    std::shared_ptr<ExchangeRateProviding> rates_;
    std::shared_ptr<cache::MarketDataCache> cache_;
    Clock now_;
    std::function<std::int64_t()> maxAgeOverride_;
};

} // namespace lkx::marketdata::repository
