// Correcting the first purchase of a long cycle recomputes every later sell of it.
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerSellFactsEnricher.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace lkx::ledger;

namespace {

constexpr std::int64_t kFirstDay = 18000;
constexpr std::int64_t kMsPerDay = 86'400'000;

std::string uuidLike(const char* kind, int n)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%07d-0000-4000-8000-000000000000", kind, n);
    return buf;
}

struct LongCycle {
    FundPositionCycle cycle;
    std::vector<FundPositionCycle> cycles;
    std::vector<FundTransaction> transactions;
    std::vector<FundTransactionDraft> drafts;
    FundTransaction replacement;

    LongCycle(int buys, int sells)
    {
        cycle.id = uuidLike("c", 0);
        cycle.walletId = uuidLike("w", 0);
        cycle.fundCode = "000001";
        cycle.fundId = uuidLike("f", 0);
        cycle.openingDate = kFirstDay;
        cycles.push_back(cycle);
        const int total = buys + sells;
        const int every = total / sells; // one sell after every few buys
        int b = 0;
        int s = 0;
        for (int i = 0; i < total; ++i) {
            const bool sell = s < sells && (i % every == every - 1 || b == buys);
            FundTransaction t;
            t.id = uuidLike("t", i);
            t.operationId = uuidLike("o", i);
            t.sourceDraftId = uuidLike("d", i);
            t.walletId = cycle.walletId;
            t.fundCode = cycle.fundCode;
            t.positionCycleId = cycle.id;
            t.orderDate = kFirstDay + i;
            t.navDate = kFirstDay + i;
            t.confirmationDate = kFirstDay + i + 1;
            t.confirmedNav = 1.0 + (i % 50) * 0.01;
            t.sharesSource = SharesSource::USER_CONFIRMED;
            t.fee = 0.0;
            t.createdAt = (kFirstDay + i) * kMsPerDay;
            t.updatedAt = t.createdAt;
            if (sell) {
                t.type = LedgerTransactionType::SELL;
                t.shares = 4.0;
                ++s;
            } else {
                t.type = LedgerTransactionType::BUY;
                t.shares = 10.0;
                t.grossAmount = 10.0 * *t.confirmedNav;
                ++b;
            }
            transactions.push_back(t);
            FundTransactionDraft d;
            d.id = *t.sourceDraftId;
            d.operationId = t.operationId;
            d.walletId = t.walletId;
            d.fundCode = t.fundCode;
            d.positionCycleId = t.positionCycleId;
            d.type = t.type;
            d.navDate = t.navDate;
            d.deletedAt = t.updatedAt;
            drafts.push_back(d);
        }
        // Sells stored as their confirmation enriched them, against what came before each.
        std::vector<FundTransaction> before;
        for (auto& t : transactions) {
            if (t.type == LedgerTransactionType::SELL)
                t = LedgerSellFactsEnricher::enrich(t, cycle, before);
            before.push_back(t);
        }
        replacement = transactions.front();
        replacement.id = uuidLike("r", 0);
        replacement.operationId = uuidLike("p", 0);
        replacement.supersedesTransactionId = transactions.front().id;
        replacement.shares = 9.5;
    }
};

void BM_CorrectFirstBuy(benchmark::State& state)
{
    const LongCycle book(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto plan = LedgerCommandPlanner::planReplacement(book.transactions.front().id, book.replacement, book.cycles,
                                                          book.transactions, book.drafts, 1);
        benchmark::DoNotOptimize(plan);
    }
}

} // namespace

BENCHMARK(BM_CorrectFirstBuy)->Args({2500, 500})->Args({250, 50})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
