// Memory of the shared market-data cache after a long session: 10,000 distinct trend keys and
// 10,000 distinct quote keys (every security a user ever opened). The cache and the trend
// repository's table of fetches in flight must stay bounded, whatever the number of keys.
#include "core/common/DoubleText.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/EastMoneyStockProvider.h"
#include "marketdata/repository/StockDataRepository.h"
#include "marketdata/repository/TrendDataRepository.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace lkx::marketdata;

class OneBarSource final : public provider::TrendDataProviding {
  public:
    model::TrendData fetchTrend(const std::string& secid, model::TrendPeriod period, std::stop_token) override
    {
        model::TrendData data{secid, period, {}};
        for (int i = 0; i < 240; ++i) {
            model::TrendItem item;
            item.time = model::Instant::ofEpochMilli(1'700'000'000'000 + i * 60'000LL);
            item.close = 10.0 + i * 0.01;
            data.items.push_back(item);
        }
        return data;
    }
};

// Every Eastmoney quote request answers one quote.
class QuoteTransport final : public infrastructure::HttpTransport {
  public:
    std::string getText(const std::string&, const infrastructure::HttpHeaders&, std::stop_token) override
    {
        return R"({"rc":0,"data":{"f43":10.5,"f58":"N","f60":10.0,"f124":1700000000,"f169":0.5,"f170":5.0}})";
    }
    infrastructure::Bytes getBytes(const std::string&, const infrastructure::HttpHeaders&, std::stop_token) override
    {
        return {};
    }
    void close() override {}
};

class NoQuotes final : public provider::StockQuoteProviding {
  public:
    model::StockQuote fetchQuote(const std::string&, std::stop_token) override { throw std::runtime_error("no quote"); }
    provider::StockQuoteMap fetchQuotes(const std::vector<std::string>&, std::stop_token) override { return {}; }
};

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_TenThousandTrendAndQuoteKeys(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = residentMegabytes();
        auto cache = std::make_shared<cache::MarketDataCache>();
        repository::TrendDataRepository trends(std::make_shared<OneBarSource>(), cache);
        auto eastMoney = std::make_shared<provider::EastMoneyStockProvider>(
            std::make_shared<QuoteTransport>(), std::make_shared<const config::MarketDataConfig>());
        repository::StockDataRepository quotes(cache,
                                               {eastMoney, std::make_shared<NoQuotes>(), std::make_shared<NoQuotes>()});
        for (int i = 0; i < 10'000; ++i) {
            const std::string secid = "1." + lkx::common::formatInt(600'000 + i);
            trends.fetchTrend(secid, model::TrendPeriod::INTRADAY);
            quotes.fetchStockQuote(secid, 30);
        }
        state.counters["cacheEntries"] = static_cast<double>(cache->size());
        state.counters["cacheCapacity"] = static_cast<double>(cache::MarketDataCache::kDefaultCapacity);
        state.counters["trendFetchTable"] = static_cast<double>(trends.fetchesInFlight());
        state.counters["residentGrowthMB"] = residentMegabytes() - before;
    }
}
BENCHMARK(BM_TenThousandTrendAndQuoteKeys)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
