// The facade's two refresh-time operations at portfolio size. The valuation batch of 150 funds
// against a loopback fund service that answers after 200 ms: the wall time and the most requests
// in flight at once (bounded by the batch, not by the portfolio). The trusted valuation from the
// facts payload of 500 holdings, half funds and half exchange holdings.
#include "core/common/DoubleText.h"
#include "core/ledger/stock/TradingCalendar.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/facade/MarketDataFacade.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/time/TradingSessionClock.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lkx::marketdata;

constexpr int kFunds = 150;
// 2024-05-20 (a Monday) 10:00 in Shanghai.
constexpr std::int64_t kNow = 1'716'170'400'000;

// The mobile fund API on 127.0.0.1, answering every fund with today's NAV after 200 ms.
class SlowFundService {
  public:
    SlowFundService()
    {
        server_.Get("/FundMNewApi/FundMNBasicInformation", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                most_ = std::max(most_, ++inFlight_);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::string code = req.get_param_value("FCODE");
            res.set_content(
                "{\"Datas\":{\"FCODE\":\"" + code + "\",\"SHORTNAME\":\"F" + code +
                    "\",\"FTYPE\":\"混合型-偏股\",\"FUNDTYPE\":\"002\",\"ISEXCHG\":\"0\",\"LISTTEXCH\":\"\","
                    "\"FSRQ\":\"2024-05-20\",\"DWJZ\":\"1.2345\",\"RZDF\":\"0.10\",\"INDEXCODE\":\"--\","
                    "\"INDEXNAME\":\"--\",\"INDEXTEXCH\":\"\"},\"ErrCode\":0,\"Success\":true}",
                "application/json; charset=utf-8");
            std::lock_guard lock(mutex_);
            --inFlight_;
        });
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowFundService()
    {
        server_.stop();
        thread_.join();
    }

    config::MarketDataConfig config() const
    {
        config::MarketDataSettings settings;
        settings.scheme = "http";
        const std::string host = "127.0.0.1:" + lkx::common::formatInt(port_);
        auto& h = settings.hosts;
        for (std::string* s :
             {&h.fundData, &h.fundArchive, &h.fundNavApi, &h.mobileFundApi, &h.fundSearch, &h.indexSearch, &h.liveQuote,
              &h.quoteHistory, &h.delayedQuote, &h.overseasFundApi, &h.danjuan, &h.sinaQuote, &h.tencentQuote})
            *s = host;
        return config::MarketDataConfig(settings);
    }
    int mostInFlight()
    {
        std::lock_guard lock(mutex_);
        return most_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int inFlight_ = 0;
    int most_ = 0;
};

void BM_ValuationBatch150FundsAt200msLatency(benchmark::State& state)
{
    SlowFundService service;
    std::vector<std::string> codes;
    for (int i = 0; i < kFunds; ++i)
        codes.push_back(lkx::common::formatInt(100'001 + i));
    std::size_t answered = 0;
    for (auto _ : state) {
        // A new facade each time: its memory would answer the second batch without a request.
        facade::MarketDataFacadeOptions options;
        options.graph.config = service.config();
        options.graph.nowEpochMillis = [] { return kNow; };
        facade::MarketDataFacade facade(std::make_shared<infrastructure::HttpClientTransport>(), nullptr,
                                        std::make_shared<cache::MarketDataCache>([] { return kNow; }), options);
        const auto batch = facade.fetchFundValuationBatch(codes, false);
        answered = batch.quotes.size();
        benchmark::DoNotOptimize(batch);
    }
    state.counters["funds"] = static_cast<double>(answered);
    state.counters["most_in_flight"] = service.mostInFlight();
}
BENCHMARK(BM_ValuationBatch150FundsAt200msLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

class Weekdays : public lkx::ledger::stock::TradingCalendar {
  public:
    bool isTradingDay(std::int64_t day) const override { return time::TradingSessionClock::isoWeekday(day) <= 5; }
};

bridge::TrustedValuationAssemblyPayload factsOf(int holdings)
{
    const std::int64_t today = model::LocalDate::of(2024, 5, 20)->epochDay();
    bridge::TrustedValuationAssemblyPayload p;
    p.nowEpochMillis = kNow;
    p.fundBatch.generation = "gv-1";
    p.cashAmount = 1'000.0;
    p.savingsAssets = 5'000.0;
    for (int i = 0; i < holdings; ++i) {
        const std::string code = lkx::common::formatInt(100'001 + i);
        if (i % 2 == 0) {
            p.holdings.push_back({.holdingId = "h" + code,
                                  .code = code,
                                  .name = "基金",
                                  .kind = "FUND",
                                  .channel = "OTC",
                                  .units = 1'000.0 + i,
                                  .costPrice = 1.1,
                                  .navLagTradingDays = 1});
            p.fundBatch.quotes.push_back({.code = code,
                                          .quote = bridge::FundQuotePayload{.code = code,
                                                                            .navEpochDay = today - 1,
                                                                            .unitNAV = 1.2,
                                                                            .navChangeRate = 0.3},
                                          .state = "FRESH"});
            p.fundBatch.references.push_back({.code = code,
                                              .basis = "LINKED_INDEX",
                                              .referenceNAV = 1.21,
                                              .referenceChangeRate = 0.8,
                                              .dataEpochDay = today,
                                              .quoteTimeMillis = kNow - 30'000,
                                              .fetchState = "FRESH"});
        } else {
            const std::string secid = "1.6" + code.substr(1);
            p.holdings.push_back({.holdingId = "h" + code,
                                  .code = code,
                                  .name = "股票",
                                  .kind = "STOCK",
                                  .channel = "EXCHANGE",
                                  .pricingSecid = secid,
                                  .units = 100.0,
                                  .costPrice = 9.5});
            p.stockQuotes.push_back({.secid = secid,
                                     .latest = 10.1,
                                     .previousClose = 10.0,
                                     .changeRate = 1.0,
                                     .quoteTimeMillis = kNow - 3'000});
        }
    }
    return p;
}

void BM_TrustedValuationFromFactsPayload(benchmark::State& state)
{
    const auto payload = factsOf(static_cast<int>(state.range(0)));
    const auto calendar = std::make_shared<const Weekdays>();
    facade::MarketDataFacade facade(std::make_shared<infrastructure::HttpClientTransport>(), nullptr,
                                    std::make_shared<cache::MarketDataCache>());
    for (auto _ : state)
        benchmark::DoNotOptimize(facade.calculateTrustedValuationFromFactsPayload(payload, calendar));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TrustedValuationFromFactsPayload)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace
BENCHMARK_MAIN();
