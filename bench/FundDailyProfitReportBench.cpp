// The fund daily-profit report over long histories. Targets: assemble over a 20-year window with
// 5 cycles in well under 50 ms (it indexes projections by day, so it grows with projections and
// not with days times cycles); forNavFund over a fund with 2,000 transactions in well under 50 ms.
#include "core/performance/FundDailyProfitReport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

using namespace lkx::performance;
using lkx::holdings::DailyCycleProjection;
using lkx::ledger::FundPositionCycle;
using lkx::ledger::FundTransaction;
using lkx::ledger::LedgerCloseReason;
using lkx::ledger::LedgerTransactionType;

namespace {

constexpr std::int64_t kFirstDay = 12000;
constexpr int kTwentyYears = 7300;

void BM_AssembleTwentyYearsFiveCycles(benchmark::State& state)
{
    std::vector<FundDailyProfitReport::Contribution> contributions;
    std::map<std::int64_t, double> navs;
    for (int d = 0; d < kTwentyYears; ++d)
        navs[kFirstDay + d] = 1.0 + 0.0001 * (d % 997);
    for (int c = 0; c < 5; ++c) {
        FundDailyProfitReport::ProjectedContribution p{.cycleId = "cycle-" + std::to_string(c), .active = c == 4};
        for (int d = 0; d < kTwentyYears; ++d) {
            DailyCycleProjection day;
            day.cycleKey = p.cycleId;
            day.epochDay = kFirstDay + d;
            day.effectiveShares = 1000.0;
            day.todayProfit = 0.01 * (d % 13);
            p.projections.push_back(day);
        }
        contributions.emplace_back(std::move(p));
    }
    std::vector<FundTransaction> facts;
    for (int t = 0; t < 2000; ++t) {
        FundTransaction tx;
        tx.id = "t" + std::to_string(t);
        tx.navDate = kFirstDay + (t * 7) % kTwentyYears;
        facts.push_back(tx);
    }
    for (auto _ : state) {
        auto report = FundDailyProfitReport::assemble(
            "w1", "000001", kFirstDay, kFirstDay + kTwentyYears - 1, contributions, facts, {}, navs, {}, {}, {},
            DailyProfitPricingKind::NAV, [](const FundTransaction& t) { return t.id; },
            [](const auto& f) { return f.id; }, std::nullopt, false, std::nullopt);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_AssembleTwentyYearsFiveCycles)->Unit(benchmark::kMillisecond);

// Four consecutive cycles over ten years of weekday NAVs, 500 transactions each: buys, partial
// sells and cash dividends, each cycle cleared by its last sell.
FundDailyProfitReport::NavFundInput navFundWithTwoThousandTransactions()
{
    FundDailyProfitReport::NavFundInput in;
    in.walletId = "w1";
    in.fundCode = "000001";
    for (int i = 0; i < 2600; ++i) {
        const std::int64_t day = kFirstDay + i + (i / 5) * 2;
        in.navDays.push_back(day);
        in.navByDay[day] = 1.0 + 0.0001 * static_cast<double>((i * 37) % 1000);
        in.dailyReturnByDay[day] = 0.1;
    }
    const int perCycle = 500;
    const std::size_t daysPerCycle = in.navDays.size() / 4;
    int serial = 0;
    for (int c = 0; c < 4; ++c) {
        FundPositionCycle cycle;
        cycle.id = "cycle-" + std::to_string(c);
        cycle.walletId = "w1";
        cycle.fundCode = "000001";
        double held = 0.0;
        for (int t = 0; t < perCycle; ++t) {
            const std::size_t dayIndex = c * daysPerCycle + t * (daysPerCycle - 2) / perCycle;
            const std::int64_t day = in.navDays[dayIndex];
            const double nav = in.navByDay[day];
            FundTransaction tx;
            tx.id = "t" + std::to_string(++serial);
            tx.walletId = "w1";
            tx.fundCode = "000001";
            tx.positionCycleId = cycle.id;
            tx.navDate = day;
            tx.createdAt = serial;
            tx.confirmedNav = nav;
            tx.fee = 0.0;
            if (t == perCycle - 1) {
                tx.type = LedgerTransactionType::SELL;
                tx.shares = held;
                tx.netProceeds = held * nav;
                held = 0.0;
                cycle.closedAt = (day + 1) * 86'400'000;
                cycle.closeReason = LedgerCloseReason::CLEARED;
            } else if (t % 5 == 4) {
                tx.type = LedgerTransactionType::SELL;
                tx.shares = held * 0.2;
                tx.netProceeds = *tx.shares * nav;
                held -= *tx.shares;
            } else if (t % 5 == 3) {
                tx.type = LedgerTransactionType::CASH_DIVIDEND;
                tx.navDate.reset();
                tx.exDividendDate = day;
                tx.cashDividendAmount = 5.0;
            } else {
                tx.type = LedgerTransactionType::BUY;
                tx.shares = 1000.0;
                tx.grossAmount = 1000.0 * nav;
                held += 1000.0;
            }
            in.transactions.push_back(tx);
        }
        if (c == 3) {
            cycle.closedAt.reset();
            cycle.closeReason.reset();
            in.transactions.pop_back();
        }
        in.cycles.push_back(cycle);
    }
    in.windowFromEpochDay = in.navDays.front();
    in.windowToEpochDay = in.navDays.back();
    return in;
}

void BM_ForNavFundTwoThousandTransactions(benchmark::State& state)
{
    const auto in = navFundWithTwoThousandTransactions();
    const auto check = FundDailyProfitReport::shared().forNavFund(in);
    if (!check.summary.isProfitComplete || check.rows.size() < 2000)
        state.SkipWithError("the fixture does not give a complete report");
    for (auto _ : state) {
        auto report = FundDailyProfitReport::shared().forNavFund(in);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ForNavFundTwoThousandTransactions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
