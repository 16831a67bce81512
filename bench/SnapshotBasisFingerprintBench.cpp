// Fingerprinting a large account's basis: 50,000 fund transactions, the sells with their FIFO
// slices, over 400 cycles, computed twice as the backfill does around a shard.
// Target: both computations under 150 ms.
#include "core/holdings/SnapshotBasisFingerprint.h"

#include <benchmark/benchmark.h>

using namespace lkx::holdings;
using namespace lkx::ledger;

namespace {

constexpr int kCycles = 400;
constexpr int kTransactions = 50'000;

struct Basis {
    std::vector<FundPositionCycle> cycles;
    std::vector<FundTransaction> transactions;
};

Basis makeBasis()
{
    Basis b;
    for (int c = 0; c < kCycles; ++c) {
        FundPositionCycle cycle;
        cycle.id = "0b7c1d2e-cycle-" + std::to_string(c);
        cycle.walletId = "wallet-1";
        cycle.fundCode = std::to_string(100000 + c);
        cycle.openingShares = 1000.0 + c;
        cycle.openingCostAmount = 1234.56;
        cycle.openedAt = 1700000000000 + c;
        b.cycles.push_back(cycle);
    }
    // Ids in an order unlike the list's, as uuids are.
    for (int t = 0; t < kTransactions; ++t) {
        const int c = t % kCycles;
        FundTransaction tx;
        tx.id = std::to_string((t * 7919) % kTransactions) + "-f1e2d3c4-tx";
        tx.operationId = "op-" + std::to_string(t);
        tx.walletId = "wallet-1";
        tx.fundCode = b.cycles[c].fundCode;
        tx.positionCycleId = b.cycles[c].id;
        tx.orderDate = 19000 + t / 10;
        tx.before1500 = true;
        tx.navDate = tx.orderDate;
        tx.confirmationDate = *tx.orderDate + 1;
        tx.confirmedNav = 1.0 + 0.0001 * (t % 5000);
        tx.shares = 100.0 + 0.01 * (t % 1000);
        tx.fee = 0.15 * (t % 7);
        tx.navSource = NavSource::OFFICIAL_NAV;
        tx.createdAt = 1700000000000 + t;
        tx.updatedAt = tx.createdAt;
        if (t % 3 == 2) {
            tx.type = LedgerTransactionType::SELL;
            tx.grossRedemptionAmount = *tx.shares * *tx.confirmedNav;
            tx.netProceeds = *tx.grossRedemptionAmount - *tx.fee;
            tx.realizedProfit = 12.34 + t % 100;
            tx.fifoAllocations = {
                FifoAllocation{FifoSourceType::OPENING, b.cycles[c].id, 60.0, 18990, 400, "gte365", 0.0},
                FifoAllocation{FifoSourceType::BUY, "buy-" + std::to_string(t - 1), *tx.shares - 60.0,
                               *tx.confirmationDate - 3, 3, "lt7", 0.15}};
        } else {
            tx.type = LedgerTransactionType::BUY;
            tx.grossAmount = *tx.shares * *tx.confirmedNav + *tx.fee;
            tx.feeRate = 0.0015;
        }
        b.transactions.push_back(std::move(tx));
    }
    return b;
}

void BM_FingerprintTwice(benchmark::State& state)
{
    const Basis b = makeBasis();
    const auto& fingerprint = SnapshotBasisFingerprint::shared();
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            auto digest = fingerprint.compute(b.cycles, b.transactions, 1000.0, std::nullopt, 6, {}, {}, {});
            benchmark::DoNotOptimize(digest);
        }
    }
}
BENCHMARK(BM_FingerprintTwice)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
