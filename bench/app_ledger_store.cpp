// The ledger write path and the frozen state at volume: a commit of 100 fund transactions (half
// rewrites of stored ones) into a store holding 50,000, and the frozen state of 50,000 drafts of
// which 49,000 are soft-deleted.
#include "app/models/StoreContext.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "bench/StoreBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace larkspur;

namespace {

using lkx::bench::freshFolder;
using lkx::bench::uuid;

constexpr int kStored = 50'000;
constexpr int kCommitted = 100;

models::FundTransaction buy(std::int64_t n)
{
    models::FundTransaction t{.id = uuid(n),
                              .operationId = uuid(1'000'000 + n),
                              .walletId = uuid(1 + n % 10),
                              .fundCode = "0000" + std::to_string(10 + n % 50),
                              .positionCycleId = uuid(2'000'000 + n % 500),
                              .typeRaw = "BUY"};
    t.orderDate = 19'000 + n % 300;
    t.before1500 = true;
    t.navDate = t.orderDate;
    t.confirmationDate = *t.orderDate + 1;
    t.confirmedNav = 1.2345;
    t.shares = 100;
    t.grossAmount = 123.45;
    t.fee = 0.15;
    t.navSourceRaw = "OFFICIAL_NAV";
    t.sharesSourceRaw = "USER_CONFIRMED";
    t.feeSourceRaw = "SYSTEM_ACCEPTED";
    t.netProceedsSourceRaw = "NONE";
    t.createdAt = 1'700'000'000'000 + n;
    t.updatedAt = t.createdAt;
    return t;
}

models::FundTransactionDraft draft(std::int64_t n)
{
    models::FundTransactionDraft d{.id = uuid(n),
                                   .operationId = uuid(1'000'000 + n),
                                   .walletId = uuid(1 + n % 10),
                                   .fundCode = "0000" + std::to_string(10 + n % 50),
                                   .typeRaw = "BUY",
                                   .statusRaw = n % 50 == 0 ? "PENDING_NAV" : "CANCELLED"};
    d.orderDate = 19'000 + n % 300;
    d.navDate = d.orderDate;
    d.grossAmount = 100;
    d.navSourceRaw = "NONE";
    d.sharesSourceRaw = "NONE";
    d.feeSourceRaw = "NONE";
    d.netProceedsSourceRaw = "NONE";
    if (n % 50 != 0) {
        d.deletedAt = 1;
        d.replayStatusRaw = "COMPLETED";
    }
    return d;
}

void BM_CommitIntoALargeLedger(benchmark::State& state)
{
    const auto folder = freshFolder();
    models::StoreContext context(folder / "Larkspur.store");
    for (int i = 0; i < kStored; ++i)
        context.upsert(buy(i));
    context.save();
    services::LedgerStoreAdapter adapter(context);
    std::int64_t next = kStored;
    for (auto _ : state) {
        services::LedgerChange change;
        for (int i = 0; i < kCommitted / 2; ++i) {
            change.transactions.push_back(buy(next++));
            auto rewrite = buy((next * 7919) % kStored);
            rewrite.memo = "rewritten";
            change.transactions.push_back(std::move(rewrite));
        }
        adapter.commit(change);
    }
    state.SetItemsProcessed(state.iterations() * kCommitted);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CommitIntoALargeLedger)->Unit(benchmark::kMillisecond);

void BM_FrozenStateOfManyDrafts(benchmark::State& state)
{
    const auto folder = freshFolder();
    models::StoreContext context(folder / "Larkspur.store");
    for (int i = 0; i < kStored; ++i)
        context.upsert(draft(i));
    for (int i = 0; i < 500; ++i) {
        models::FundPositionCycle c{.id = uuid(2'000'000 + i),
                                    .walletId = uuid(1 + i % 10),
                                    .fundCode = "0000" + std::to_string(10 + i % 50),
                                    .openingTypeRaw = "NONE",
                                    .historyCompletenessRaw = "COMPLETE"};
        context.upsert(c);
    }
    context.save();
    services::LedgerStoreAdapter adapter(context);
    for (auto _ : state)
        benchmark::DoNotOptimize(adapter.frozenState(19'400));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FrozenStateOfManyDrafts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
