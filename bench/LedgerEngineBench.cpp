// A heavy user's fund ledger through the engine on one core: 200 funds with 4,900 NAV days
// each (20 years of trading days) and 10,000 / 50,000 / 100,000 buys and sells. Three phases
// and their sum: replaying every cycle, splitting every sale FIFO again (as a rebuild or a
// correction does) and projecting every cycle day by day. Target: the sum under 100 ms for
// 50,000 trades, growing linearly with the trades.
#include "core/ledger/CycleTransactionIndex.h"
#include "core/ledger/DailyCycleProjector.h"
#include "core/ledger/FifoAllocator.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerSellFactsEnricher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace lkx::ledger;

namespace {

constexpr int kFunds = 200;
constexpr int kNavDays = 4900;
constexpr std::int64_t kFirstDay = 11000;
constexpr std::int64_t kMsPerDay = 86'400'000;

using NavSeries = std::vector<std::pair<std::int64_t, double>>;

struct Ledger {
    std::vector<FundPositionCycle> cycles;
    std::vector<FundTransaction> transactions; // all funds interleaved by day, as an account stores them
    std::vector<NavSeries> navs;               // per cycle
};

std::string uuidLike(char kind, int n)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%c%07d-0000-4000-8000-000000000000", kind, n);
    return buf;
}

// Seeded: NAVs as a random walk per fund on weekdays; trades on random days of random funds, a
// sale now and then of part of what the fund holds. Sales carry the slices and profit their
// confirmation gave them.
Ledger generate(int trades)
{
    std::mt19937_64 rng(20261217);
    Ledger ledger;
    std::vector<std::int64_t> days;
    for (int i = 0; days.size() < static_cast<std::size_t>(kNavDays); ++i)
        if (i % 7 < 5)
            days.push_back(kFirstDay + i);
    std::normal_distribution<double> step(0.0002, 0.01);
    for (int f = 0; f < kFunds; ++f) {
        FundPositionCycle c;
        c.id = uuidLike('c', f);
        c.walletId = uuidLike('w', 0);
        c.fundCode = std::to_string(100000 + f);
        c.openingDate = days.front();
        c.openedAt = days.front() * kMsPerDay;
        ledger.cycles.push_back(c);
        NavSeries series;
        double nav = 1.0;
        for (std::int64_t d : days) {
            nav = std::max(0.05, nav * (1.0 + step(rng)));
            series.emplace_back(d, std::round(nav * 10000.0) / 10000.0);
        }
        ledger.navs.push_back(std::move(series));
    }

    // Per fund, trades on ascending days.
    std::vector<std::vector<int>> tradeDays(kFunds);
    for (int t = 0; t < trades; ++t)
        tradeDays[rng() % kFunds].push_back(static_cast<int>(rng() % (kNavDays - 2)));
    std::vector<std::vector<FundTransaction>> perFund(kFunds);
    int serial = 0;
    for (int f = 0; f < kFunds; ++f) {
        auto& dayIdx = tradeDays[f];
        std::sort(dayIdx.begin(), dayIdx.end());
        const auto& cycle = ledger.cycles[f];
        FifoCycleWalk fifo(cycle);
        CycleReplayWalk replay(cycle);
        double held = 0.0;
        for (int i : dayIdx) {
            const auto [navDay, nav] = ledger.navs[f][static_cast<std::size_t>(i)];
            FundTransaction t;
            t.id = uuidLike('t', serial);
            t.operationId = uuidLike('o', serial);
            t.sourceDraftId = uuidLike('d', serial);
            ++serial;
            t.walletId = cycle.walletId;
            t.fundCode = cycle.fundCode;
            t.positionCycleId = cycle.id;
            t.orderDate = navDay;
            t.navDate = navDay;
            t.confirmationDate = ledger.navs[f][static_cast<std::size_t>(i) + 1].first;
            t.confirmedNav = nav;
            t.createdAt = navDay * kMsPerDay + serial; // in the order entered, several a day
            t.fee = 0.0;
            if (held > 100.0 && rng() % 5 < 2) {
                t.type = LedgerTransactionType::SELL;
                t.shares = std::floor(held * static_cast<double>(1 + rng() % 60) / 100.0 * 100.0) / 100.0;
                t.fee = std::round(*t.shares * nav * 0.5) / 100.0;
                t = LedgerSellFactsEnricher::enrich(t, fifo, replay);
                held -= *t.shares;
            } else {
                t.type = LedgerTransactionType::BUY;
                const double amount = 1000.0 * static_cast<double>(1 + rng() % 20);
                t.grossAmount = amount;
                t.shares = std::round(amount / nav * 100.0) / 100.0;
                held += *t.shares;
            }
            fifo.append(t);
            replay.apply(t);
            perFund[f].push_back(std::move(t));
        }
    }
    for (auto& txs : perFund)
        for (auto& t : txs)
            ledger.transactions.push_back(std::move(t));
    std::stable_sort(ledger.transactions.begin(), ledger.transactions.end(),
                     [](const FundTransaction& a, const FundTransaction& b) { return *a.navDate < *b.navDate; });
    return ledger;
}

const Ledger& ledgerOf(int trades)
{
    static std::map<int, std::unique_ptr<Ledger>> cache;
    auto& slot = cache[trades];
    if (!slot)
        slot = std::make_unique<Ledger>(generate(trades));
    return *slot;
}

double replayAll(const Ledger& ledger, const CycleTransactionIndex& index)
{
    double shares = 0.0;
    for (const auto& c : ledger.cycles)
        shares += LedgerReplayEngine::replayIndexed(c, index.of(c.id)).currentShares;
    return shares;
}

// Every sale split and priced again in one walk per cycle, in replay order.
std::size_t resplitAll(const Ledger& ledger, const CycleTransactionIndex& index)
{
    std::size_t slices = 0;
    std::vector<const FundTransaction*> ordered;
    for (const auto& c : ledger.cycles) {
        const auto txs = index.of(c.id);
        ordered.assign(txs.begin(), txs.end());
        const auto before = [](const FundTransaction* a, const FundTransaction* b) {
            return LedgerReplayEngine::replayOrderBefore(*a, *b);
        };
        if (!std::is_sorted(ordered.begin(), ordered.end(), before))
            std::stable_sort(ordered.begin(), ordered.end(), before);
        FifoCycleWalk fifo(c);
        CycleReplayWalk replay(c);
        for (const FundTransaction* t : ordered) {
            if (t->type == LedgerTransactionType::SELL) {
                const auto again = LedgerSellFactsEnricher::enrich(*t, fifo, replay);
                slices += again.fifoAllocations.size();
                fifo.append(again);
                replay.apply(again);
            } else {
                fifo.append(*t);
                replay.apply(*t);
            }
        }
    }
    return slices;
}

// Each cycle over the whole window into one reused series, its days consumed as they come.
double projectAll(const Ledger& ledger, const CycleTransactionIndex& index)
{
    double value = 0.0;
    DailyCycleSeries series;
    for (std::size_t f = 0; f < ledger.cycles.size(); ++f) {
        const auto& c = ledger.cycles[f];
        DailyCycleProjector::projectSeries(c, index.of(c.id), kFirstDay, std::nullopt, false, ledger.navs[f], {},
                                           series);
        for (const auto& d : series.days)
            value += d.assetValue;
    }
    return value;
}

void BM_LedgerReplay(benchmark::State& state)
{
    const Ledger& ledger = ledgerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const CycleTransactionIndex index(ledger.transactions);
        benchmark::DoNotOptimize(replayAll(ledger, index));
    }
}

void BM_LedgerFifoResplit(benchmark::State& state)
{
    const Ledger& ledger = ledgerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const CycleTransactionIndex index(ledger.transactions);
        benchmark::DoNotOptimize(resplitAll(ledger, index));
    }
}

void BM_LedgerProjection(benchmark::State& state)
{
    const Ledger& ledger = ledgerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const CycleTransactionIndex index(ledger.transactions);
        benchmark::DoNotOptimize(projectAll(ledger, index));
    }
}

void BM_LedgerAllPhases(benchmark::State& state)
{
    const Ledger& ledger = ledgerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const CycleTransactionIndex index(ledger.transactions);
        benchmark::DoNotOptimize(replayAll(ledger, index));
        benchmark::DoNotOptimize(resplitAll(ledger, index));
        benchmark::DoNotOptimize(projectAll(ledger, index));
    }
}

} // namespace

BENCHMARK(BM_LedgerReplay)->Arg(10'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerFifoResplit)->Arg(10'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerProjection)->Arg(10'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerAllPhases)->Arg(10'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
