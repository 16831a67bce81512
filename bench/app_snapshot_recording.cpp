// Today's snapshot recording after a refresh, on the GUI thread: 10 accounts of 50 holdings each
// (40 funds at their NAV, 10 stocks), over a store holding a year of daily rows of every account.
#include "app/models/StoreContext.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/snapshots/PortfolioSnapshotService.h"
#include "bench/StoreBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

using namespace larkspur;

namespace {

using lkx::bench::freshFolder;
using lkx::bench::uuid;

constexpr int kAccounts = 10;
constexpr int kFundsPerAccount = 40;
constexpr int kStocksPerAccount = 10;
constexpr int kDays = 365;
// A Tuesday.
constexpr std::int64_t kToday = 20'004;

struct Portfolio {
    std::vector<models::Wallet> wallets;
    std::vector<models::Fund> funds;
    std::vector<models::Stock> stocks;
    services::PortfolioSnapshotService::FundQuotes fundQuotes;
    services::PortfolioSnapshotService::StockQuotes stockQuotes;
};

Portfolio portfolio()
{
    Portfolio p;
    for (int a = 0; a < kAccounts; ++a) {
        p.wallets.push_back(models::Wallet{
            .id = uuid(1 + a), .name = "账户" + std::to_string(a), .icon = "0", .availableBalance = 1000});
        for (int f = 0; f < kFundsPerAccount; ++f) {
            const std::string code = std::to_string(100'000 + f);
            p.funds.push_back(models::Fund{.id = uuid(1000 + a * 100 + f),
                                           .code = code,
                                           .name = "基金",
                                           .shares = 1000.0 + f,
                                           .costPrice = 1.1,
                                           .walletId = uuid(1 + a)});
            domain::ZuzuroVaroDar::FundQuote q{.code = code};
            q.navDate = (kToday - 1) * 86'400'000 - 8 * 3'600'000;
            q.unitNAV = 1.2 + f * 0.01;
            q.navChangeRate = 0.5;
            p.fundQuotes[code] = q;
        }
        for (int s = 0; s < kStocksPerAccount; ++s) {
            const std::string secid = "1.60" + std::to_string(1000 + s);
            p.stocks.push_back(models::Stock{.id = uuid(5000 + a * 100 + s),
                                             .secid = secid,
                                             .name = "股票",
                                             .shares = 300,
                                             .costPrice = 9.5,
                                             .walletId = uuid(1 + a)});
            domain::ZuzuroVaroDar::StockQuote q{.secid = secid};
            q.latest = 10.5;
            q.previousClose = 10.1;
            q.quoteTime = kToday * 86'400'000 + 2 * 3'600'000;
            p.stockQuotes[secid] = q;
        }
    }
    return p;
}

void seedHistory(models::StoreContext& context)
{
    std::int64_t n = 1'000'000;
    for (int a = 0; a < kAccounts; ++a)
        for (std::int64_t day = kToday - kDays; day < kToday; ++day) {
            models::PortfolioSnapshot row{
                .id = uuid(++n), .scopeType = "account", .scopeID = uuid(1 + a), .scopeName = "账户", .tradeDate = day};
            row.uniqueKey = models::PortfolioSnapshot::makeUniqueKey(row.scopeType, row.scopeID, day);
            row.totalAssets = 60'000 + static_cast<double>(day % 97);
            row.totalCost = 55'000;
            row.source = "localSnapshot";
            row.revision = 1;
            context.insert(row);
        }
    context.save();
    services::PortfolioSnapshotService(context).reconcileAllFromAccountRows("localSnapshot", 6);
}

void BM_RecordToday(benchmark::State& state)
{
    const auto folder = freshFolder();
    {
        models::StoreContext context(folder / "Larkspur.store");
        seedHistory(context);
        const Portfolio p = portfolio();
        services::PortfolioSnapshotService::Environment environment{
            .clock = {.nowMs = [] { return kToday * 86'400'000 + 3 * 3'600'000; },
                      .calendar = std::make_shared<services::PlatformTradingCalendar>()}};
        for (auto _ : state) {
            const auto result = services::PortfolioSnapshotService::recordToday(
                context, p.wallets, p.funds, p.stocks, p.fundQuotes, p.stockQuotes, {}, {}, environment);
            benchmark::DoNotOptimize(result);
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordToday)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
