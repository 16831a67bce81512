// Resolving the intervals of a large account: 400 cycles (40 funds with 10 successive cycles
// each, all but the last cleared) and 50,000 transactions. Target: under 50 ms.
#include "core/ledger/CycleFinancialIntervalResolver.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace lkx::ledger;

namespace {

struct Account {
    std::vector<FundPositionCycle> cycles;
    std::vector<FundTransaction> transactions;
};

Account makeAccount()
{
    Account a;
    constexpr int kFunds = 40;
    constexpr int kCyclesPerFund = 10;
    constexpr int kTxPerCycle = 125; // 400 cycles x 125 = 50,000
    std::int64_t txId = 0;
    for (int f = 0; f < kFunds; ++f) {
        const std::string fund = "F" + std::to_string(100000 + f);
        std::int64_t day = 10000;
        for (int c = 0; c < kCyclesPerFund; ++c) {
            FundPositionCycle cycle;
            cycle.id = fund + "-c" + std::to_string(c);
            cycle.walletId = "w1";
            cycle.fundCode = fund;
            cycle.openedAt = day * 86'400'000;
            const bool last = c + 1 == kCyclesPerFund;
            double held = 0;
            for (int t = 0; t < kTxPerCycle; ++t) {
                FundTransaction tx;
                tx.id = "t"; // appended: "t" + string trips GCC 12's -Wrestrict at -O3
                tx.id += std::to_string(txId++);
                tx.walletId = "w1";
                tx.fundCode = fund;
                tx.positionCycleId = cycle.id;
                tx.navDate = day;
                tx.confirmationDate = day + 1;
                tx.createdAt = day * 86'400'000 + t;
                if (t + 1 == kTxPerCycle && !last) {
                    tx.type = LedgerTransactionType::SELL;
                    tx.shares = held;
                    held = 0;
                } else if (t % 4 == 3) {
                    tx.type = LedgerTransactionType::SELL;
                    tx.shares = 10;
                    held -= 10;
                } else {
                    tx.type = LedgerTransactionType::BUY;
                    tx.shares = 20;
                    held += 20;
                }
                a.transactions.push_back(std::move(tx));
                day += 2;
            }
            if (!last) {
                cycle.closeReason = LedgerCloseReason::CLEARED;
                cycle.closedAt = day * 86'400'000;
            }
            a.cycles.push_back(std::move(cycle));
            day += 3;
        }
    }
    // Spread the funds' records through each other, as a real account's list would be.
    std::vector<FundTransaction> interleaved;
    interleaved.reserve(a.transactions.size());
    const std::size_t stride = a.transactions.size() / kFunds;
    for (std::size_t i = 0; i < stride; ++i)
        for (int f = 0; f < kFunds; ++f)
            interleaved.push_back(a.transactions[f * stride + i]);
    a.transactions = std::move(interleaved);
    return a;
}

void BM_ResolveWallet400Cycles50kTransactions(benchmark::State& state)
{
    const Account account = makeAccount();
    for (auto _ : state) {
        auto outcomes = CycleFinancialIntervalResolver::resolveWallet("w1", account.cycles, account.transactions);
        if (outcomes.size() != 400 || !std::holds_alternative<CycleFinancialIntervalResolver::Resolved>(outcomes[0]))
            state.SkipWithError("unexpected outcome");
        benchmark::DoNotOptimize(outcomes);
    }
}
BENCHMARK(BM_ResolveWallet400Cycles50kTransactions)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
