// Fund ledger reads and venue convergence at volume: the display kinds of every transaction
// (grouped once, so linear in the ledger; measured at three sizes up to 50,000 facts), and the
// convergence of 200 funds of unknown venue against a listing service that takes 50 ms a call,
// its look-ups run together on the shared worker pool and the writes done afterwards.
#include "app/models/StoreContext.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "bench/StoreBenchSupport.h"
#include "marketdata/infrastructure/WorkerPool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

using namespace larkspur;

namespace {

using lkx::bench::freshFolder;
using lkx::bench::uuid;

constexpr int kFactsPerCycle = 20;
constexpr std::int64_t kNowMs = 1'800'000'000'000;

struct SilentNotifier : services::ServiceNotifier {
    void ledgerAccountRebuildNeeded(const std::string&, std::int64_t) override {}
    void dataChanged() override {}
};

// A store of `cycles` purchase-opened cycles with 19 purchases each; every other cycle was sold
// out by a final sale. Cycle c belongs to fund 500,000 + c and has the venue given.
class LedgerStore {
  public:
    LedgerStore(int cycles, const char* venue) : folder_(freshFolder())
    {
        context_ = std::make_unique<models::StoreContext>(folder_ / "Larkspur.store");
        models::Wallet wallet{.id = uuid(1), .name = "账户", .icon = "0", .isDefault = true};
        context_->upsert(wallet);
        std::int64_t factN = 1'000'000;
        for (int c = 0; c < cycles; ++c) {
            const bool cleared = c % 2 == 0;
            const std::string code = std::to_string(100'000 + c);
            context_->upsert(models::Fund{.id = uuid(500'000 + c), .code = code, .name = code, .walletId = uuid(1)});
            models::FundPositionCycle cycle{.id = uuid(200'000 + c),
                                            .walletId = uuid(1),
                                            .fundCode = code,
                                            .fundId = uuid(500'000 + c),
                                            .openingTypeRaw = "NONE",
                                            .openedAt = kNowMs - 400LL * 86'400'000,
                                            .historyCompletenessRaw = "COMPLETE",
                                            .pricingVenueRaw = venue};
            if (cleared) {
                cycle.closedAt = kNowMs - 86'400'000;
                cycle.closeReasonRaw = "CLEARED";
            }
            context_->upsert(cycle);
            for (int i = 0; i < kFactsPerCycle; ++i) {
                const bool sale = i == kFactsPerCycle - 1;
                models::FundTransaction t{.id = uuid(++factN),
                                          .operationId = uuid(5'000'000 + factN),
                                          .walletId = uuid(1),
                                          .fundCode = code,
                                          .positionCycleId = cycle.id,
                                          .typeRaw = sale ? "SELL" : "BUY"};
                t.orderDate = 20'000 + i;
                t.navDate = t.orderDate;
                t.confirmationDate = *t.orderDate + 1;
                t.confirmedNav = 1.0;
                t.shares = sale ? 100.0 * (kFactsPerCycle - 1) : 100.0;
                if (sale && !cleared)
                    t.shares = 50.0;
                (sale ? t.netProceeds : t.grossAmount) = t.shares;
                t.fee = 0;
                t.navSourceRaw = "USER_CONFIRMED";
                t.sharesSourceRaw = "USER_CONFIRMED";
                t.feeSourceRaw = "USER_CONFIRMED";
                t.netProceedsSourceRaw = "NONE";
                t.createdAt = kNowMs - 1000 + i;
                t.updatedAt = t.createdAt;
                context_->upsert(t);
            }
        }
        context_->save();
    }
    ~LedgerStore()
    {
        context_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    services::FundLedgerService service(services::FundLedgerHooks hooks = {})
    {
        return services::FundLedgerService(*context_, calendar_, notifier_, std::move(hooks), [] { return kNowMs; });
    }

    models::StoreContext& context() { return *context_; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<models::StoreContext> context_;
    services::PlatformTradingCalendar calendar_;
    SilentNotifier notifier_;
};

void BM_TransactionDisplayKinds(benchmark::State& state)
{
    LedgerStore store(static_cast<int>(state.range(0)) / kFactsPerCycle, "OTC");
    auto service = store.service();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.transactionDisplayKinds());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransactionDisplayKinds)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The store read that display kinds start with, alone: the baseline of the figure above.
void BM_ReadAllTransactions(benchmark::State& state)
{
    LedgerStore store(static_cast<int>(state.range(0)) / kFactsPerCycle, "OTC");
    const services::LedgerStoreAdapter adapter(store.context());
    for (auto _ : state)
        benchmark::DoNotOptimize(adapter.transactions());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAllTransactions)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_VenueConvergenceOf200Funds(benchmark::State& state)
{
    const auto resolver = [](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the listing service's round trip
        return std::optional<lkx::marketdata::model::ListedFundTypeResolution>(
            lkx::marketdata::model::ListedFundTypeResolution::Resolved{
                .type = lkx::marketdata::model::ListedFundType::OTHER});
    };
    for (auto _ : state) {
        state.PauseTiming();
        LedgerStore store(200, "UNKNOWN");
        auto service = store.service();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        const auto fundIds = service.fundIdsWithUnknownVenue();
        const auto codes = service.fundCodesOf(fundIds);
        // The look-ups run on a worker, off the thread that owns the store.
        auto answers = lkx::marketdata::infrastructure::WorkerPool::shared()
                           .submit([&] {
                               return services::FundLedgerService::resolveVenueTypes(
                                   codes, resolver, {}, lkx::marketdata::infrastructure::WorkerPool::shared());
                           })
                           .get();
        const auto looked = std::chrono::steady_clock::now();
        int converged = 0;
        for (const auto& id : fundIds)
            converged += service.convergeVenueIfNeeded(id, answers) ? 1 : 0;
        const auto written = std::chrono::steady_clock::now();
        using Ms = std::chrono::duration<double, std::milli>;
        state.counters["lookups_ms"] = Ms(looked - started).count();
        state.counters["writes_ms"] = Ms(written - looked).count();
        if (converged != 200)
            state.SkipWithError("not every fund converged");
    }
}
BENCHMARK(BM_VenueConvergenceOf200Funds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
