// One full quote-store refresh of a large portfolio: 200 over-the-counter fund holdings, 50
// stocks and 100 watched funds, every market-data call answering after 50 ms, with the real
// publication (allocation and trusted valuation) on the GUI thread. Reports the wall time
// (target: under 60 s) and the longest gap between ticks of a 1 ms timer on the GUI thread
// during the refresh (target: under 16 ms).
#include "app/domain/TrustedValuationAdapter.h"
#include "app/models/StoreContext.h"
#include "app/models/WatchedFund.h"
#include "app/services/Preferences.h"
#include "app/services/QuoteStore.h"
#include "core/ledger/stock/TradingCalendar.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/facade/MarketDataFacade.h"
#include "marketdata/infrastructure/HttpClientTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace larkspur;
using namespace lkx::marketdata;

// 2024-05-20 (a Monday) 10:00 in Shanghai.
constexpr std::int64_t kNow = 1'716'170'400'000;

class EveryDayTrades : public lkx::ledger::stock::TradingCalendar {
  public:
    bool isTradingDay(std::int64_t) const override { return true; }
};

// Answers everything, each call after 50 ms.
class SlowQuoteClient final : public domain::QuoteStoreMarketDataClient {
  public:
    bridge::FundValuationBatchPayload fetchFundValuationBatch(const std::vector<std::string>& codes, bool,
                                                              std::stop_token) override
    {
        wait();
        bridge::FundValuationBatchPayload batch{.generation = "gv-1", .fetchedAtEpochMillis = kNow};
        for (const auto& code : codes)
            batch.quotes.push_back(
                {.code = code, .quote = bridge::FundQuotePayload{.code = code, .unitNAV = 1.2}, .state = "FRESH"});
        return batch;
    }
    std::map<std::string, domain::ZuzuroVaroDar::StockQuote> fetchStockQuotes(const std::vector<std::string>& secids,
                                                                              double, std::stop_token) override
    {
        wait();
        std::map<std::string, domain::ZuzuroVaroDar::StockQuote> quotes;
        for (const auto& secid : secids)
            quotes[secid] = {.secid = secid, .latest = 10.1, .previousClose = 10.0, .quoteTime = kNow - 3'000};
        return quotes;
    }
    std::vector<bridge::FundAssetProfileOutcomePayload> fetchFundAssetProfiles(const std::vector<std::string>& codes,
                                                                               bool, std::stop_token) override
    {
        wait();
        std::vector<bridge::FundAssetProfileOutcomePayload> outcomes;
        for (const auto& code : codes)
            outcomes.push_back({.status = "fresh",
                                .profile = bridge::FundAssetProfilePayload{
                                    .code = code, .stockPercent = 60, .bondPercent = 30, .cashPercent = 10}});
        return outcomes;
    }
    std::optional<model::FundTypeReference> listedFundType(const std::string&, std::stop_token) override
    {
        wait();
        return std::nullopt;
    }
    domain::ZuzuroVaroDar::FundQuote fetchResolvedFundQuote(const std::string& code, bool, bool,
                                                            std::stop_token) override
    {
        wait();
        return {.code = code, .unitNAV = 1.3};
    }
    std::int32_t navLagTradingDays(const std::string&, std::stop_token) override
    {
        wait();
        return 1;
    }

  private:
    static void wait() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
};

std::string code(int n)
{
    return std::to_string(100'000 + n);
}

void fillStore(models::StoreContext& context)
{
    models::Wallet wallet{.id = "a0000000-0000-4000-8000-000000000001", .name = "账户", .icon = "0"};
    context.upsert(wallet);
    for (int i = 0; i < 200; ++i) {
        models::Fund fund{.id = "f" + code(i), .code = code(i), .name = "基金", .shares = 1'000, .costPrice = 1.1};
        fund.walletId = wallet.id;
        context.upsert(fund);
    }
    for (int i = 0; i < 50; ++i) {
        models::Stock stock{.id = "s" + code(i), .secid = "1.6" + code(i).substr(1), .name = "股票", .shares = 100};
        stock.costPrice = 9.5;
        stock.walletId = wallet.id;
        context.upsert(stock);
    }
    for (int i = 0; i < 100; ++i) {
        models::WatchedFund watched{.code = code(500 + i), .name = "自选", .kind = "fund", .createdAt = i};
        context.insert(watched);
    }
    context.save();
}

void BM_QuoteStoreFullRefresh(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_app_quote_store";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    Preferences preferences(dir.filePath("preferences.json"));
    models::StoreContext context(std::filesystem::path(dir.filePath("Larkspur.store").toStdString()));
    fillStore(context);
    const auto facade = std::make_shared<const facade::MarketDataFacade>(
        std::make_shared<infrastructure::HttpClientTransport>(), nullptr, std::make_shared<cache::MarketDataCache>());
    const auto valuation =
        std::make_shared<domain::TrustedValuationAdapter>(facade, std::make_shared<const EveryDayTrades>());

    double longestStallMs = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        QuoteStoreDependencies d;
        d.marketDataClient = std::make_shared<SlowQuoteClient>();
        d.valuation = [valuation](const auto&... args) { return valuation->snapshot(args...); };
        d.nowProvider = [] { return kNow; };
        QuoteStore store(preferences, std::move(d));
        store.configure(&context);

        QElapsedTimer sinceTick;
        double stall = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        QEventLoop loop;
        QElapsedTimer wall;
        wall.start();
        tick.start(1);
        sinceTick.start();
        store.refreshPrices([&loop] { loop.quit(); });
        loop.exec();
        tick.stop();
        wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        longestStallMs = stall;
        state.SetIterationTime(wallSeconds);
        if (store.fundDatas().size() != 300)
            state.SkipWithError("not every fund quoted");
    }
    state.counters["wall_s"] = wallSeconds;
    state.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_QuoteStoreFullRefresh)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
BENCHMARK_MAIN();
