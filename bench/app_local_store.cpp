// The local store at volume: 50,000 snapshot upserts by key (new keys, and rewrites of stored ones), opening a store of
// 55,000 snapshot rows, 50,000 transactions and 50,000 drafts with the start-up reads, and one rebuild-task upsert
// among 10,000 tasks.
#include "app/models/LedgerRebuildTaskRows.h"
#include "app/models/MaintenanceRows.h"
#include "app/models/SnapshotRows.h"
#include "app/models/StoreContext.h"
#include "app/models/StoredClasses.h"
#include "bench/StoreBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

using namespace larkspur::models;

namespace {

using lkx::bench::freshFolder;
using lkx::bench::uuid;

constexpr int kAccounts = 10;
constexpr int kDaysPerScope = 5'000; // 10 accounts and "all": 55,000 rows
constexpr int kTransactions = 50'000;
constexpr int kDrafts = 50'000;
constexpr int kTasks = 10'000;

PortfolioSnapshot snapshotRow(std::int64_t n, std::optional<std::string> scopeID, std::int64_t day)
{
    PortfolioSnapshot s{.id = uuid(n),
                        .scopeType = scopeID ? "account" : "all",
                        .scopeID = scopeID,
                        .scopeName = scopeID ? "账户" : "全部资产",
                        .tradeDate = day};
    s.uniqueKey = PortfolioSnapshot::makeUniqueKey(s.scopeType, s.scopeID, day);
    s.totalAssets = 100'000 + static_cast<double>(n);
    s.totalCost = 90'000;
    s.totalProfit = s.totalAssets - s.totalCost;
    s.source = "historicalBackfill";
    s.revision = 1;
    s.calculatorVersion = 6;
    s.qualityFlags = {"STALE_NAV_CARRIED"};
    return s;
}

FundTransaction transactionRow(std::int64_t n)
{
    FundTransaction t{.id = uuid(1'000'000 + n),
                      .operationId = uuid(2'000'000 + n),
                      .walletId = uuid(n % kAccounts),
                      .fundCode = "00000" + std::to_string(n % 10),
                      .positionCycleId = uuid(3'000'000 + n % 500),
                      .typeRaw = n % 5 == 4 ? "SELL" : "BUY",
                      .navSourceRaw = "OFFICIAL_NAV",
                      .sharesSourceRaw = "NONE",
                      .feeSourceRaw = "SYSTEM_ACCEPTED",
                      .netProceedsSourceRaw = "NONE"};
    t.navDate = 18'000 + n / 10;
    t.shares = 100;
    t.grossAmount = 123.45;
    t.fee = 0.12;
    if (n % 5 == 4)
        t.fifoAllocations = {FifoAllocationCodable{.sourceType = "BUY", .sourceId = uuid(n), .shares = 50, .fee = 0.1},
                             FifoAllocationCodable{.sourceType = "OPENING", .sourceId = uuid(n), .shares = 50}};
    t.createdAt = t.updatedAt = 1'700'000'000'000 + n;
    return t;
}

FundTransactionDraft draftRow(std::int64_t n)
{
    FundTransactionDraft d{.id = uuid(4'000'000 + n),
                           .operationId = uuid(5'000'000 + n),
                           .walletId = uuid(n % kAccounts),
                           .fundCode = "00000" + std::to_string(n % 10),
                           .typeRaw = "BUY",
                           // Nearly every draft is confirmed (soft-deleted); a few still wait.
                           .statusRaw = n % 1000 == 0 ? "PENDING_NAV" : "READY_TO_CONFIRM",
                           .navSourceRaw = "NONE",
                           .sharesSourceRaw = "NONE",
                           .feeSourceRaw = "NONE",
                           .netProceedsSourceRaw = "NONE"};
    if (n % 1000 != 0)
        d.deletedAt = 1'700'000'000'000 + n;
    d.createdAt = d.updatedAt = 1'700'000'000'000 + n;
    return d;
}

// One store of the start-up size, built once per process and removed at its end.
class StartupStore {
  public:
    StartupStore() : folder_(freshFolder())
    {
        StoreContext context(file());
        for (int a = 0; a < kAccounts; ++a) {
            Wallet w{.id = uuid(a), .name = "账户" + std::to_string(a), .icon = "0", .isDefault = a == 0};
            context.insert(w);
        }
        SnapshotWriter snapshots(context);
        std::int64_t n = 10'000'000;
        for (int day = 0; day < kDaysPerScope; ++day) {
            for (int a = 0; a < kAccounts; ++a)
                snapshots.upsertByKey(snapshotRow(n++, uuid(a), 15'000 + day));
            snapshots.upsertByKey(snapshotRow(n++, std::nullopt, 15'000 + day));
        }
        for (int i = 0; i < kTransactions; ++i) {
            auto t = transactionRow(i);
            context.insert(t);
        }
        for (int i = 0; i < kDrafts; ++i) {
            auto d = draftRow(i);
            context.insert(d);
        }
        context.save();
    }
    ~StartupStore()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    StartupStore(const StartupStore&) = delete;
    StartupStore& operator=(const StartupStore&) = delete;

    std::filesystem::path file() const { return folder_ / "Larkspur.store"; }

  private:
    std::filesystem::path folder_;
};

void BM_SnapshotUpsertsByKey(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const bool rewrite = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = freshFolder();
        auto context = std::make_unique<StoreContext>(folder / "Larkspur.store");
        SnapshotWriter snapshots(*context);
        if (rewrite) {
            for (int i = 0; i < rows; ++i)
                snapshots.upsertByKey(snapshotRow(i, uuid(i % kAccounts), 15'000 + i / kAccounts));
            context->save();
        }
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i)
            snapshots.upsertByKey(snapshotRow(100'000 + i, uuid(i % kAccounts), 15'000 + i / kAccounts));
        context->save();
        state.PauseTiming();
        context.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
// Per-row time stays flat from 5,000 to 50,000 rows: the key look-up is indexed.
BENCHMARK(BM_SnapshotUpsertsByKey)
    ->Args({5'000, 0})
    ->Args({50'000, 0})
    ->Args({50'000, 1})
    ->ArgNames({"rows", "rewrite"})
    ->Unit(benchmark::kMillisecond);

void BM_OpenWithStartupReads(benchmark::State& state)
{
    static const StartupStore store;
    const auto file = store.file();
    for (auto _ : state) {
        StoreContext context(file);
        benchmark::DoNotOptimize(context.fetch<Wallet>());
        benchmark::DoNotOptimize(context.fetch<Fund>());
        benchmark::DoNotOptimize(context.fetch<Stock>());
        benchmark::DoNotOptimize(context.fetch<WatchedFund>());
        benchmark::DoNotOptimize(context.fetch<FundTransactionDraft>(
            {.where = "statusRaw IN ('PENDING_NAV', 'READY_TO_CONFIRM') AND deletedAt IS NULL"}));
        benchmark::DoNotOptimize(LedgerRebuildTaskRows(context).pendingOrFailed());
        benchmark::DoNotOptimize(MaintenanceRows(context).migrationMarker());
        benchmark::DoNotOptimize(context.count<PortfolioSnapshot>({.where = "calculatorVersion < 6"}));
        benchmark::DoNotOptimize(SnapshotRows(context).fetchAll("all", std::nullopt));
        benchmark::DoNotOptimize(SnapshotRows(context).fetchAll("account", uuid(3)));
        benchmark::DoNotOptimize(context.fetch<FundTransaction>({.where = "deletedAt IS NULL"}));
    }
}
BENCHMARK(BM_OpenWithStartupReads)->Unit(benchmark::kMillisecond);

void BM_RebuildTaskUpsertAmongTenThousand(benchmark::State& state)
{
    const auto folder = freshFolder();
    StoreContext context(folder / "Larkspur.store");
    LedgerRebuildTaskRows tasks(context);
    for (int i = 0; i < kTasks; ++i) {
        LedgerRebuildTaskDO row{.taskId = uuid(i),
                                .walletId = uuid(i % kAccounts),
                                .fromEpochDay = 15'000 + i,
                                .throughEpochDay = 20'000,
                                .basisFingerprint = "ledger-rebuild",
                                .statusRaw = "COMPLETED",
                                .createdAt = i,
                                .updatedAt = i};
        row.dedupKey = LedgerRebuildTaskDO::makeDedupKey(row.walletId, row.fromEpochDay, row.throughEpochDay,
                                                         row.basisFingerprint);
        context.insert(row);
    }
    context.save();
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        tasks.upsert(lkx::ledger::LedgerRebuildTask{.taskId = uuid(100'000 + n),
                                                    .walletId = uuid(n % kAccounts),
                                                    .fromEpochDay = 15'000 + n % kTasks,
                                                    .throughEpochDay = 20'000,
                                                    .basisFingerprint = "ledger-rebuild",
                                                    .createdAt = n,
                                                    .updatedAt = n});
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RebuildTaskUpsertAmongTenThousand)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
