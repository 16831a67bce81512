// Fund ledger commands on a large store: 50,000 confirmed transactions and 50,000 drafts over
// 500 holdings (10 accounts x 50 funds). Each command must read only its own holding's rows.
#include "app/models/StoreContext.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "core/common/Uuid.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

using namespace larkspur;

namespace {

constexpr int kHoldings = 500;
constexpr int kStored = 50'000;

std::string uuid(std::int64_t n)
{
    const std::string digits = std::to_string(n);
    return "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

std::string walletOf(int holding)
{
    return uuid(1 + holding % 10);
}
std::string codeOf(int holding)
{
    return "0000" + std::to_string(10 + holding / 10);
}
std::string cycleOf(int holding)
{
    return uuid(2'000'000 + holding);
}
std::string fundOf(int holding)
{
    return uuid(3'000'000 + holding);
}

struct NullNotifier : services::ServiceNotifier {
    void ledgerAccountRebuildNeeded(const std::string&, std::int64_t) override {}
    void dataChanged() override {}
};

models::FundTransactionDraft draft(std::int64_t n)
{
    const int holding = static_cast<int>(n % kHoldings);
    models::FundTransactionDraft d{.id = uuid(n),
                                   .operationId = uuid(1'000'000 + n),
                                   .walletId = walletOf(holding),
                                   .fundCode = codeOf(holding),
                                   .positionCycleId = cycleOf(holding),
                                   .typeRaw = "BUY",
                                   .statusRaw = "READY_TO_CONFIRM",
                                   .navSourceRaw = "NONE",
                                   .sharesSourceRaw = "NONE",
                                   .feeSourceRaw = "NONE",
                                   .netProceedsSourceRaw = "NONE"};
    d.orderDate = 19'000 + n / kHoldings;
    d.before1500 = true;
    d.navDate = d.orderDate;
    d.confirmationDate = *d.orderDate + 1;
    d.grossAmount = 123.45;
    // Almost all were confirmed long ago; a few still wait.
    if (n % 100 != 0) {
        d.deletedAt = 1;
        d.replayStatusRaw = "COMPLETED";
    }
    return d;
}

models::FundTransaction buy(std::int64_t n)
{
    const int holding = static_cast<int>(n % kHoldings);
    models::FundTransaction t{.id = uuid(4'000'000 + n),
                              .operationId = uuid(1'000'000 + n),
                              .sourceDraftId = uuid(n),
                              .walletId = walletOf(holding),
                              .fundCode = codeOf(holding),
                              .fundId = fundOf(holding),
                              .positionCycleId = cycleOf(holding),
                              .typeRaw = "BUY"};
    t.orderDate = 19'000 + n / kHoldings;
    t.before1500 = true;
    t.navDate = t.orderDate;
    t.confirmationDate = *t.orderDate + 1;
    t.confirmedNav = 1.2345;
    t.shares = 100;
    t.grossAmount = 123.45;
    t.fee = 0.0;
    t.navSourceRaw = "OFFICIAL_NAV";
    t.sharesSourceRaw = "USER_CONFIRMED";
    t.feeSourceRaw = "USER_CONFIRMED";
    t.netProceedsSourceRaw = "NONE";
    t.createdAt = 1'600'000'000'000 + n;
    t.updatedAt = t.createdAt;
    return t;
}

// One store for all three benchmarks, filled once.
struct LargeLedger {
    std::filesystem::path folder;
    std::unique_ptr<models::StoreContext> context;
    services::PlatformTradingCalendar calendar;
    NullNotifier notifier;
    std::int64_t next = 10'000'000;

    LargeLedger()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "larkspur-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        context = std::make_unique<models::StoreContext>(folder / "Larkspur.store");
        for (int w = 1; w <= 10; ++w) {
            models::Wallet wallet{.id = uuid(w), .name = "账户", .icon = "0", .createdAt = 1, .updatedAt = 1};
            context->upsert(wallet);
        }
        for (int h = 0; h < kHoldings; ++h) {
            models::FundPositionCycle c{.id = cycleOf(h),
                                        .walletId = walletOf(h),
                                        .fundCode = codeOf(h),
                                        .fundId = fundOf(h),
                                        .openingTypeRaw = "NONE",
                                        .openingDate = 19'000,
                                        .openedAt = 1'600'000'000'000,
                                        .historyCompletenessRaw = "COMPLETE"};
            context->upsert(c);
            models::Fund f{.id = fundOf(h),
                           .code = codeOf(h),
                           .name = "基金",
                           .shares = 10'000,
                           .costPrice = 1.2345,
                           .createdAt = 1,
                           .updatedAt = 1,
                           .walletId = walletOf(h)};
            context->upsert(f);
        }
        for (int i = 0; i < kStored; ++i) {
            context->upsert(draft(i));
            context->upsert(buy(i));
        }
        context->save();
    }
    ~LargeLedger() { std::filesystem::remove_all(folder); }

    services::FundLedgerService service() { return services::FundLedgerService(*context, calendar, notifier); }

    models::FundTransactionDraft newDraft(int holding)
    {
        auto d = draft(holding);
        d.id = lkx::common::randomUuidV4();
        d.operationId = lkx::common::randomUuidV4();
        d.positionCycleId.reset();
        d.deletedAt.reset();
        d.replayStatusRaw = "NONE";
        d.orderDate = 19'200 + next % 50;
        d.navDate = d.orderDate;
        d.confirmationDate = *d.orderDate + 1;
        ++next;
        return d;
    }
};

LargeLedger& ledger()
{
    static LargeLedger instance;
    return instance;
}

services::TransactionBuilder builder()
{
    return [](const models::FundTransactionDraft& d,
              const std::optional<models::FundPositionCycle>&) -> services::BuiltTransaction {
        auto t = buy(0);
        t.id = lkx::common::randomUuidV4();
        t.operationId = d.operationId;
        t.sourceDraftId = d.id;
        t.walletId = d.walletId;
        t.fundCode = d.fundCode;
        t.positionCycleId = d.positionCycleId.value_or("");
        t.orderDate = d.orderDate;
        t.navDate = d.navDate;
        t.confirmationDate = d.confirmationDate;
        return t;
    };
}

void BM_SubmitDraft(benchmark::State& state)
{
    auto& l = ledger();
    int holding = 0;
    for (auto _ : state) {
        auto d = l.newDraft(holding++ % kHoldings);
        benchmark::DoNotOptimize(l.service().submitDraft(d));
    }
}
BENCHMARK(BM_SubmitDraft)->Unit(benchmark::kMillisecond);

void BM_ConfirmDraft(benchmark::State& state)
{
    auto& l = ledger();
    int holding = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto stored = l.service().submitDraft(l.newDraft(holding++ % kHoldings));
        state.ResumeTiming();
        l.service().confirmDraft(stored.id, builder());
    }
}
BENCHMARK(BM_ConfirmDraft)->Unit(benchmark::kMillisecond);

void BM_ReplaceTransaction(benchmark::State& state)
{
    auto& l = ledger();
    int holding = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int h = holding++ % kHoldings;
        models::FundTransaction old;
        for (const auto& t : services::LedgerStoreAdapter(*l.context).transactionsOfCycle(cycleOf(h)))
            if (!t.deletedAt)
                old = t;
        auto replacement = old;
        replacement.id = lkx::common::randomUuidV4();
        replacement.supersedesTransactionId = old.id;
        replacement.shares = *old.shares + 1;
        state.ResumeTiming();
        l.service().replaceTransaction(old.id, replacement);
    }
}
BENCHMARK(BM_ReplaceTransaction)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
