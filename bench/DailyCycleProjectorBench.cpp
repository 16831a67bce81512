// Projecting every cycle of a large account: 400 cycles over 4,900 NAV days with 50,000
// transactions, each cycle over the whole window. Target: under 1 s on one core.
#include "core/ledger/CycleTransactionIndex.h"
#include "core/ledger/DailyCycleProjector.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

using namespace lkx::ledger;

namespace {

constexpr int kCycles = 400;
constexpr int kTxPerCycle = 125;
constexpr std::int64_t kFirstDay = 12000;
constexpr int kNavDays = 4900;

struct Account {
    std::vector<FundPositionCycle> cycles;
    std::vector<FundTransaction> transactions;
    std::vector<std::int64_t> navDays;
    std::map<std::int64_t, double> navByDay;
};

Account makeAccount()
{
    Account a;
    for (int i = 0; i < kNavDays; ++i) {
        const std::int64_t day = kFirstDay + i + (i / 5) * 2; // weekdays only
        a.navDays.push_back(day);
        a.navByDay[day] = 1.0 + 0.0001 * static_cast<double>((i * 37) % 1000);
    }
    const std::int64_t span = a.navDays.back() - kFirstDay;
    for (int c = 0; c < kCycles; ++c) {
        FundPositionCycle cycle;
        cycle.id = "cycle-" + std::to_string(c);
        cycle.walletId = "w1";
        cycle.fundCode = "F" + std::to_string(c);
        a.cycles.push_back(cycle);
    }
    // Transactions of all cycles interleaved, each cycle's spread over the whole range.
    for (int t = 0; t < kTxPerCycle; ++t) {
        for (int c = 0; c < kCycles; ++c) {
            FundTransaction tx;
            tx.id = "t"; // appended: "t" + string trips GCC 12's -Wrestrict at -O3
            tx.id += std::to_string(c) + "-" + std::to_string(t);
            tx.walletId = "w1";
            tx.fundCode = a.cycles[c].fundCode;
            tx.positionCycleId = a.cycles[c].id;
            tx.navDate = kFirstDay + span * t / kTxPerCycle + c % 3;
            tx.confirmationDate = *tx.navDate + 1;
            tx.createdAt = t;
            if (t % 10 == 9) {
                tx.type = LedgerTransactionType::CASH_DIVIDEND;
                tx.exDividendDate = tx.navDate;
                tx.navDate.reset();
                tx.cashDividendAmount = 12.5;
            } else if (t % 4 == 3) {
                tx.type = LedgerTransactionType::SELL;
                tx.shares = 50;
                tx.grossRedemptionAmount = 60.0;
                tx.fee = 0.3;
            } else {
                tx.type = LedgerTransactionType::BUY;
                tx.shares = 100;
                tx.grossAmount = 110.0;
            }
            a.transactions.push_back(std::move(tx));
        }
    }
    return a;
}

void BM_ProjectAccountGroupedOnce(benchmark::State& state)
{
    const Account account = makeAccount();
    for (auto _ : state) {
        const CycleTransactionIndex index(account.transactions);
        std::size_t days = 0;
        for (const auto& cycle : account.cycles)
            days += DailyCycleProjector::project(cycle, index.of(cycle.id), kFirstDay, std::nullopt, false,
                                                 account.navDays, account.navByDay, std::nullopt)
                        .size();
        if (days != static_cast<std::size_t>(kCycles) * kNavDays)
            state.SkipWithError("unexpected number of projected days");
    }
}
BENCHMARK(BM_ProjectAccountGroupedOnce)->Unit(benchmark::kMillisecond);

// The same through the call that filters the account's whole list for each cycle.
void BM_ProjectAccountFromFullList(benchmark::State& state)
{
    const Account account = makeAccount();
    for (auto _ : state) {
        std::size_t days = 0;
        for (const auto& cycle : account.cycles)
            days += DailyCycleProjector::project(cycle, account.transactions, kFirstDay, std::nullopt, false,
                                                 account.navDays, account.navByDay, std::nullopt)
                        .size();
        benchmark::DoNotOptimize(days);
    }
}
BENCHMARK(BM_ProjectAccountFromFullList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
