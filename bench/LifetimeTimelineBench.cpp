// A wallet's realised profit and cash dividends asked for every day of 20 years (7,300 days) over
// 10,000 sells in 20 cycles. Target: all the queries in well under 50 ms (one binary search each).
#include "core/performance/LifetimeTimelineAggregator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace lkx::performance;
using lkx::ledger::FundPositionCycle;
using lkx::ledger::FundTransaction;
using lkx::ledger::LedgerTransactionType;

namespace {

constexpr std::int64_t kFirstDay = 12000;
constexpr int kDays = 7300;
constexpr int kCycles = 20;
constexpr int kSellsPerCycle = 500;

struct Wallet {
    std::vector<FundPositionCycle> cycles;
    std::vector<FundTransaction> transactions;
};

Wallet makeWallet()
{
    Wallet w;
    int serial = 0;
    for (int c = 0; c < kCycles; ++c) {
        FundPositionCycle cycle;
        cycle.id = "cycle-" + std::to_string(c);
        cycle.walletId = "w1";
        cycle.fundCode = "F" + std::to_string(c);
        w.cycles.push_back(cycle);
        const auto add = [&](LedgerTransactionType type, std::int64_t day) -> FundTransaction& {
            FundTransaction tx;
            tx.id = "t" + std::to_string(++serial);
            tx.walletId = "w1";
            tx.fundCode = cycle.fundCode;
            tx.positionCycleId = cycle.id;
            tx.type = type;
            tx.navDate = day;
            tx.createdAt = serial;
            w.transactions.push_back(tx);
            return w.transactions.back();
        };
        auto& opening = add(LedgerTransactionType::BUY, kFirstDay + c);
        opening.shares = 1'000'000.0;
        opening.grossAmount = 1'000'000.0;
        for (int s = 0; s < kSellsPerCycle; ++s) {
            const std::int64_t day = kFirstDay + c + static_cast<std::int64_t>(s) * (kDays - kCycles) / kSellsPerCycle;
            auto& sell = add(LedgerTransactionType::SELL, day + 1);
            sell.shares = 100.0;
            sell.netProceeds = 100.0 + 0.01 * (s % 50);
            if (s % 10 == 0) {
                auto& dividend = add(LedgerTransactionType::CASH_DIVIDEND, day + 1);
                dividend.navDate.reset();
                dividend.exDividendDate = day + 1;
                dividend.cashDividendAmount = 3.0;
            }
        }
    }
    return w;
}

void BM_TimelineBuild(benchmark::State& state)
{
    const auto w = makeWallet();
    for (auto _ : state) {
        auto timeline = LifetimeTimelineAggregator::shared().build(w.cycles, w.transactions, false);
        benchmark::DoNotOptimize(timeline);
    }
}
BENCHMARK(BM_TimelineBuild)->Unit(benchmark::kMillisecond);

void BM_TimelineQueriesForEveryDay(benchmark::State& state)
{
    const auto w = makeWallet();
    const auto timeline = LifetimeTimelineAggregator::shared().build(w.cycles, w.transactions, false);
    for (auto _ : state) {
        double total = 0.0;
        for (std::int64_t d = kFirstDay; d < kFirstDay + kDays; ++d)
            total += timeline.realizedAsOf(d) + timeline.cashDividendAsOf(d);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TimelineQueriesForEveryDay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
