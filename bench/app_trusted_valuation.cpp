// The trusted valuation of a refresh at a large portfolio: 10 accounts of 500 holdings each (half
// over-the-counter funds, half stocks), one core call for all accounts and one per account, each
// decoded into the snapshot. Target: under 100 ms.
#include "app/domain/TrustedValuationAdapter.h"
#include "core/common/DoubleText.h"
#include "core/ledger/stock/TradingCalendar.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/facade/MarketDataFacade.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/time/TradingSessionClock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace larkspur;
using namespace lkx::marketdata;

// 2024-05-20 (a Monday) 10:00 in Shanghai, China market day 19863.
constexpr std::int64_t kNow = 1'716'170'400'000;
constexpr std::int64_t kToday = 19'863;

class Weekdays : public lkx::ledger::stock::TradingCalendar {
  public:
    bool isTradingDay(std::int64_t day) const override { return time::TradingSessionClock::isoWeekday(day) <= 5; }
};

struct Portfolio {
    std::vector<models::Wallet> wallets;
    std::vector<models::Fund> funds;
    std::vector<models::Stock> stocks;
    bridge::FundValuationBatchPayload batch;
    std::vector<bridge::StockQuotePayload> quotes;
    std::map<std::string, std::int64_t> lags;
};

Portfolio portfolio(int accounts, int holdingsPerAccount)
{
    Portfolio p;
    p.batch.generation = "gv-1";
    p.batch.fetchedAtEpochMillis = kNow;
    int serial = 0;
    for (int a = 0; a < accounts; ++a) {
        models::Wallet w;
        w.id = "A0000000-0000-4000-8000-0000000000" + lkx::common::formatInt(10 + a);
        w.availableBalance = 1'000.0;
        p.wallets.push_back(w);
        for (int h = 0; h < holdingsPerAccount; ++h, ++serial) {
            const std::string code = lkx::common::formatInt(100'001 + serial);
            if (h % 2 == 0) {
                models::Fund f;
                f.id = "F" + code;
                f.code = code;
                f.name = "基金";
                f.shares = 1'000.0 + h;
                f.costPrice = 1.1;
                f.walletId = w.id;
                p.funds.push_back(f);
                p.lags[code] = 1;
                p.batch.quotes.push_back({.code = code,
                                          .quote = bridge::FundQuotePayload{.code = code,
                                                                            .navEpochDay = kToday - 1,
                                                                            .unitNAV = 1.2,
                                                                            .navChangeRate = 0.3},
                                          .state = "FRESH"});
                p.batch.references.push_back({.code = code,
                                              .basis = "LINKED_INDEX",
                                              .referenceNAV = 1.21,
                                              .referenceChangeRate = 0.8,
                                              .dataEpochDay = kToday,
                                              .quoteTimeMillis = kNow - 30'000,
                                              .fetchState = "FRESH"});
            } else {
                models::Stock s;
                s.id = "S" + code;
                s.secid = "1.6" + code.substr(1);
                s.name = "股票";
                s.shares = 100.0;
                s.costPrice = 9.5;
                s.walletId = w.id;
                p.stocks.push_back(s);
                p.quotes.push_back({.secid = s.secid,
                                    .latest = 10.1,
                                    .previousClose = 10.0,
                                    .changeRate = 1.0,
                                    .quoteTimeMillis = kNow - 3'000});
            }
        }
    }
    return p;
}

void BM_TrustedValuationSnapshot(benchmark::State& state)
{
    const auto p = portfolio(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto facade = std::make_shared<const facade::MarketDataFacade>(
        std::make_shared<infrastructure::HttpClientTransport>(), nullptr, std::make_shared<cache::MarketDataCache>());
    const domain::TrustedValuationAdapter adapter(facade, std::make_shared<const Weekdays>());
    const auto scopeFacts = [](const std::optional<std::string>&) { return domain::MacTrustedValuationScopeFacts{}; };
    std::size_t scopes = 0;
    for (auto _ : state) {
        const auto snapshot =
            adapter.snapshot(p.wallets, p.funds, p.stocks, {}, p.batch, p.quotes, p.lags, kNow, std::nullopt,
                             domain::MacTrustedValuationRefreshState::fresh, scopeFacts);
        scopes = snapshot.byWalletId.size() + 1;
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["scopes"] = static_cast<double>(scopes);
    state.counters["holdings"] = static_cast<double>(p.funds.size() + p.stocks.size());
}
BENCHMARK(BM_TrustedValuationSnapshot)->Args({10, 500})->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
