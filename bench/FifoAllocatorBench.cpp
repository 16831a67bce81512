// Building a long cycle's FIFO batches, enriching its last sale and replaying it: each is one sort
// and one pass, whatever the number of earlier sells.
#include "core/ledger/FifoAllocator.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerSellFactsEnricher.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace lkx::ledger;

namespace {

FundPositionCycle longCycle()
{
    return {.id = "c0000000-0000-4000-8000-000000000000", .walletId = "w1", .fundCode = "000001", .openingDate = 18000};
}

// One sell after every five buys; with `storedSlices` the sells carry the slices their
// confirmation gave them, otherwise the batch build splits them itself.
std::vector<FundTransaction> history(int buys, int sells, bool storedSlices)
{
    const auto cycle = longCycle();
    std::vector<FundTransaction> txs;
    const int total = buys + sells;
    const int every = total / sells;
    for (int i = 0, s = 0; i < total; ++i) {
        // Ids as long as the app's UUIDs, so that copying them costs what it does there.
        const std::string n = std::to_string(10'000'000 + i);
        FundTransaction t{.id = n + "-0000-4000-8000-000000000000",
                          .operationId = n + "-0000-4000-8000-0000000000ff",
                          .walletId = "w1",
                          .fundCode = "000001",
                          .positionCycleId = cycle.id};
        t.confirmationDate = 18000 + i;
        t.navDate = 18000 + i;
        t.confirmedNav = 1.0 + (i % 50) * 0.01;
        t.createdAt = i;
        t.fee = 0.0;
        if (s < sells && i % every == every - 1) {
            t.type = LedgerTransactionType::SELL;
            t.shares = 4.0;
            ++s;
            if (storedSlices)
                t = LedgerSellFactsEnricher::enrich(t, cycle, txs);
        } else {
            t.type = LedgerTransactionType::BUY;
            t.shares = 10.0;
            t.grossAmount = 10.0 * *t.confirmedNav;
        }
        txs.push_back(std::move(t));
    }
    return txs;
}

void BM_AvailableBatches(benchmark::State& state)
{
    const auto txs = history(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    const auto cycle = longCycle();
    for (auto _ : state)
        benchmark::DoNotOptimize(FifoAllocator::availableBatches(cycle, txs));
}

void BM_EnrichLastSale(benchmark::State& state)
{
    auto txs = history(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    const FundTransaction last = txs.back();
    txs.pop_back();
    const auto cycle = longCycle();
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerSellFactsEnricher::enrich(last, cycle, txs));
}

void BM_Replay(benchmark::State& state)
{
    const auto txs = history(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    const auto cycle = longCycle();
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerReplayEngine::replay(cycle, txs));
}

} // namespace

BENCHMARK(BM_AvailableBatches)
    ->Args({2500, 500, 1})
    ->Args({2500, 500, 0})
    ->Args({25000, 5000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnrichLastSale)->Args({2500, 500})->Args({25000, 5000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Replay)->Args({2500, 500})->Args({25000, 5000})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
