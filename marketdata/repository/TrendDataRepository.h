#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/SingleFlight.h"
#include "marketdata/model/Trend.h"
#include "marketdata/provider/TrendDataProviding.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::repository {

// Intraday trends and day, week and month K lines of one security, kept in the shared memory
// cache under "trend-" + period + "-" + secid for an age fixed by the period. Requests for one key
// share one fetch; when the source has no week or month K line it is built from the day K line.
// No failure is remembered: the next request asks the source again.
class TrendDataRepository {
  public:
    // Neither may be null.
    TrendDataRepository(std::shared_ptr<provider::TrendDataProviding> source,
                        std::shared_ptr<cache::MarketDataCache> cache);

    TrendDataRepository(const TrendDataRepository&) = delete;
    TrendDataRepository& operator=(const TrendDataRepository&) = delete;

    // Always at least one item. Fails with ParseFailed "走势代码为空" for a blank secid (no source
    // is asked), with the source's failure, or with ParseFailed "走势数据为空: ..." for a series
    // without items.
    model::TrendData fetchTrend(const std::string& secid, model::TrendPeriod period, std::stop_token stop = {});

    // A user or exchange code as a secid: 600000 -> 1.600000, sz300750 -> 0.300750,
    // 00700.HK -> 116.00700, 600519.SSE -> 1.600519, 1.000300 stays; full-width digits and
    // letters count as their ASCII forms; anything unknown is only trimmed. A blank input, or a
    // market prefix with nothing after it ("SH"), gives "".
    static std::string normalizeSecid(std::string_view raw);

    // "intraday", "dayK", "weekK", "monthK": the period in keys, messages and payloads.
    static std::string_view storageValue(model::TrendPeriod period);
    // How long a cached series of the period is used.
    static std::int64_t cacheAgeSeconds(model::TrendPeriod period);

    // Week or month bars from day bars, grouped by their date in Asia/Shanghai (weeks start on
    // Monday); items without a time are left out. Any other period gives no bars.
    static std::vector<model::TrendItem> aggregateDaily(const std::vector<model::TrendItem>& items,
                                                        model::TrendPeriod period);

    // Fetches under way, for tests and diagnostics.
    std::size_t fetchesInFlight() const { return flights_.inFlight(); }

  private:
    model::TrendData fetchWithAggregateFallback(const std::string& secid, model::TrendPeriod period,
                                                std::stop_token stop);

    std::shared_ptr<provider::TrendDataProviding> source_;
    std::shared_ptr<cache::MarketDataCache> cache_;
    // One entry per fetch under way, removed when it ends, so the table never outgrows the
    // number of requests running.
    infrastructure::SingleFlight<model::TrendData> flights_;
};

} // namespace lkx::marketdata::repository
