// Replaying a long account history: 60 cycles with a projection on each of 4,900 days.
// Target: replayAllDays well under 50 ms.
#include "core/holdings/PortfolioDayReplayAggregator.h"

#include <benchmark/benchmark.h>

using namespace lkx::holdings;

namespace {

constexpr int kCycles = 60;
constexpr int kDays = 4900;
constexpr std::int64_t kFirstDay = 12000;

PortfolioDayReplayAggregator::AccountReplayInput makeAccount()
{
    PortfolioDayReplayAggregator::AccountReplayInput account;
    account.cashAssets = 10000.0;
    for (int c = 0; c < kCycles; ++c) {
        PortfolioDayReplayAggregator::CycleReplayInput cycle;
        cycle.cycleKey = "cycle-" + std::to_string(c);
        // Cycles open at staggered days; every fifth is closed half way.
        cycle.existsFromEpochDay = kFirstDay + c * 10;
        if (c % 5 == 4)
            cycle.existsThroughEpochDay = kFirstDay + kDays / 2;
        cycle.investedCost = 10000.0 + c;
        if (c % 3 == 0)
            cycle.qualityFlags = {"APPROXIMATE_OPENING_DATE"};
        const std::int64_t last = cycle.existsThroughEpochDay.value_or(kFirstDay + kDays - 1);
        for (std::int64_t day = cycle.existsFromEpochDay; day <= last; ++day) {
            // A few days without a price, so that projections are carried.
            if ((day + c) % 97 == 0)
                continue;
            DailyCycleProjection p;
            p.cycleKey = cycle.cycleKey;
            p.epochDay = day;
            p.effectiveShares = 1000.0;
            p.endingShares = 1000.0;
            p.endingCostAmount = 10000.0;
            p.assetValue = 10000.0 + static_cast<double>((day * 37 + c) % 2000) - 1000.0;
            p.todayProfit = static_cast<double>((day + c) % 200) - 100.0;
            p.realizedProfitDelta = day % 50 == 0 ? 12.34 : 0.0;
            p.cashDividendDelta = day % 90 == 0 ? 5.0 : 0.0;
            cycle.projections.push_back(p);
        }
        account.cycles.push_back(std::move(cycle));
    }
    return account;
}

void BM_ReplayAllDays(benchmark::State& state)
{
    const auto account = makeAccount();
    const auto& replay = PortfolioDayReplayAggregator::shared();
    for (auto _ : state) {
        auto days = replay.replayAllDays(account);
        benchmark::DoNotOptimize(days);
    }
}
BENCHMARK(BM_ReplayAllDays)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
