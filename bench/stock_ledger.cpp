// Stock ledger replays at the scale of a large account.
// resolveWallet: 300 cycles (30 securities with 10 successive cycles each, all but the last
// cleared) and 20,000 facts; 100 calls per iteration, target under 100 ms.
// project: 80 cycles of one security over 4,900 daily closes with 250 facts each; target under 200 ms.
#include "core/ledger/stock/StockCycleIntervalResolver.h"
#include "core/ledger/stock/StockLedgerProjector.h"
#include "core/ledger/testsupport/StockBuilders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace lkx::ledger;
using namespace lkx::ledger::stock;

namespace {

// A random-looking lower-case UUID, as the app hands ids to the core, so that hashing and
// comparing ids cost what they cost there.
std::string makeId(const char* kind, int n)
{
    std::uint64_t x = static_cast<std::uint64_t>(n) * 2 + (kind[0] == 'c' ? 1 : 0);
    auto next = [&x] {
        x += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    };
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id(36, '-');
    std::uint64_t bits = next();
    for (std::size_t i = 0, used = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        if (used == 16) {
            bits = next();
            used = 0;
        }
        id[i] = kHex[(bits >> (4 * used++)) & 0xF];
    }
    return id;
}

StockTransaction makeFact(std::string id, const std::string& cycleId, const std::string& secid,
                          StockTransactionType type, std::int64_t day, double quantity, double price)
{
    StockTransaction f = fixtures::fact(type, std::move(id), day, 1, cycleId, secid);
    f.quantity = quantity;
    f.price = price;
    return f;
}

struct Wallet {
    std::vector<StockPositionCycle> cycles;
    std::vector<StockTransaction> facts;
};

Wallet makeWallet()
{
    constexpr int kSecurities = 30;
    constexpr int kCyclesPerSecurity = 10;
    constexpr int kFactsPerCycle = 66; // 300 x 66 = 19,800, plus one closing sell per cleared cycle
    struct Spec {
        std::size_t cycle;
        StockTransactionType type;
        std::int64_t day;
        double quantity;
        double price;
    };
    Wallet w;
    std::vector<Spec> specs;
    for (int s = 0; s < kSecurities; ++s) {
        const std::string secid = "1." + std::to_string(600000 + s);
        std::int64_t day = 10000;
        for (int c = 0; c < kCyclesPerSecurity; ++c) {
            StockPositionCycle cycle;
            cycle.id = makeId("cccccccc", s * 100 + c);
            cycle.walletId = "w1";
            cycle.secid = secid;
            cycle.openedAt = day * 86'400'000;
            double held = 0;
            for (int t = 0; t < kFactsPerCycle; ++t) {
                const bool buy = t % 3 != 2;
                const double quantity = buy ? 100 : 50;
                held += buy ? quantity : -quantity;
                specs.push_back({w.cycles.size(), buy ? StockTransactionType::BUY : StockTransactionType::SELL, day++,
                                 quantity, 10.5});
            }
            if (c + 1 < kCyclesPerSecurity) {
                specs.push_back({w.cycles.size(), StockTransactionType::SELL, day++, held, 11});
                cycle.closeReason = LedgerCloseReason::CLEARED;
                cycle.closedAt = day * 86'400'000;
            }
            ++day;
            w.cycles.push_back(std::move(cycle));
        }
    }
    // As the store hands them over: the whole wallet by trade day, securities interleaved, each
    // record built in that order.
    std::stable_sort(specs.begin(), specs.end(), [](const Spec& a, const Spec& b) { return a.day < b.day; });
    w.facts.reserve(specs.size());
    int factNo = 0;
    for (const auto& spec : specs) {
        const auto& cycle = w.cycles[spec.cycle];
        w.facts.push_back(makeFact(makeId("ffffffff", factNo++), cycle.id, cycle.secid, spec.type, spec.day,
                                   spec.quantity, spec.price));
    }
    return w;
}

void BM_ResolveWallet100Calls(benchmark::State& state)
{
    const Wallet w = makeWallet();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            auto outcomes = StockCycleIntervalResolver::resolveWallet("w1", w.cycles, w.facts);
            benchmark::DoNotOptimize(outcomes);
        }
    }
    state.counters["facts"] = static_cast<double>(w.facts.size());
}
BENCHMARK(BM_ResolveWallet100Calls)->Unit(benchmark::kMillisecond);

void BM_Project80Cycles(benchmark::State& state)
{
    constexpr int kDays = 4900;
    constexpr int kCycles = 80;
    constexpr int kFacts = 250;
    std::map<std::int64_t, double> closes;
    for (int d = 0; d < kDays; ++d)
        closes.emplace(10000 + d, 10.0 + (d % 50) * 0.01);

    std::vector<StockPositionCycle> cycles;
    std::map<std::string, std::vector<StockTransaction>> factsByCycle;
    int factNo = 0;
    for (int c = 0; c < kCycles; ++c) {
        StockPositionCycle cycle;
        cycle.id = makeId("cccccccc", c);
        cycle.walletId = "w1";
        cycle.secid = "1.510300";
        auto& facts = factsByCycle[cycle.id];
        for (int t = 0; t < kFacts; ++t) {
            const bool buy = t % 2 == 0;
            facts.push_back(makeFact(makeId("ffffffff", factNo++), cycle.id, cycle.secid,
                                     buy ? StockTransactionType::BUY : StockTransactionType::SELL,
                                     10000 + t * (kDays / kFacts), buy ? 200 : 100, 10.25));
        }
        cycles.push_back(std::move(cycle));
    }
    const ExecutionPriceNormalizer identity = [](std::int64_t, double raw) { return std::optional<double>(raw); };
    for (auto _ : state) {
        auto days = StockLedgerProjector::projectStocks(cycles, factsByCycle, closes, identity, std::nullopt, false,
                                                        [](const StockPositionCycle& c) { return c.id; });
        benchmark::DoNotOptimize(days);
    }
}
BENCHMARK(BM_Project80Cycles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
