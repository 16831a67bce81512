// The fund ledger's records at volume: JSON text of 50,000 transactions each way, and the
// checks and canonical order of one cycle of 10,000 transactions.
#include "core/common/Json.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/LedgerEventOrder.h"
#include "core/ledger/LedgerValidator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace lkx::ledger;

namespace {

constexpr int kRecords = 50'000;
constexpr int kCycleSize = 10'000;

// A cycle's worth of sound transactions: mostly buys, with sales, reinvested and cash dividends.
std::vector<FundTransaction> makeCycle(int count)
{
    std::vector<FundTransaction> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::int64_t day = 19000 + i / 3;
        FundTransaction t{.id = "tx-" + std::to_string(i),
                          .operationId = "op-" + std::to_string(i),
                          .walletId = "wallet-1",
                          .fundCode = "000001",
                          .positionCycleId = "cycle-1"};
        t.createdAt = 1'640'000'000'000 + i;
        t.updatedAt = t.createdAt;
        switch (i % 10) {
        case 7:
        case 8:
            t.type = LedgerTransactionType::SELL;
            t.orderDate = day;
            t.before1500 = true;
            t.navDate = day;
            t.confirmationDate = day + 2;
            t.confirmedNav = 1.2345;
            t.shares = 100.0;
            t.grossRedemptionAmount = 123.45;
            t.fee = 0.5;
            t.netProceeds = 122.95;
            t.realizedProfit = 12.95;
            t.sharesSource = SharesSource::USER_CONFIRMED;
            t.fifoAllocations = {FifoAllocation{.sourceType = FifoSourceType::BUY,
                                                .sourceId = "tx-" + std::to_string(i - 1),
                                                .shares = 100.0,
                                                .confirmationDate = day - 1,
                                                .holdingDays = 30,
                                                .feeRule = "lt7d",
                                                .fee = 0.5}};
            break;
        case 9:
            if (i % 20 == 9) {
                t.type = LedgerTransactionType::DIVIDEND_REINVEST;
                t.recordDate = day - 1;
                t.exDividendDate = day;
                t.navDate = day;
                t.confirmationDate = day + 1;
                t.addedShares = 12.3456;
                t.dividendAmount = 15.0;
                t.reinvestNav = 1.215;
                t.sharesSource = SharesSource::USER_CONFIRMED;
            } else {
                t.type = LedgerTransactionType::CASH_DIVIDEND;
                t.recordDate = day - 1;
                t.exDividendDate = day;
                t.paymentDate = day + 2;
                t.cashDividendAmount = 15.0;
                t.perShareAmount = 0.015;
            }
            break;
        default:
            t.type = LedgerTransactionType::BUY;
            t.orderDate = day;
            t.before1500 = false;
            t.navDate = day + 1;
            t.confirmationDate = day + 2;
            t.confirmedNav = 1.2345;
            t.referenceOfficialNav = 1.2345;
            t.grossAmount = 1000.0;
            t.shares = 808.9;
            t.fee = 1.5;
            t.feeRate = 0.15;
            t.navSource = NavSource::OFFICIAL_NAV;
            t.sharesSource = SharesSource::USER_CONFIRMED;
            t.feeSource = FeeSource::SYSTEM_ACCEPTED;
            t.memo = "定投";
            break;
        }
        out.push_back(std::move(t));
    }
    return out;
}

void BM_EncodeTransactions(benchmark::State& state)
{
    const auto records = makeCycle(kRecords);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& r : records) {
            std::string text = lkx::common::toJsonText(r);
            bytes += text.size();
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeTransactions)->Unit(benchmark::kMillisecond);

void BM_DecodeTransactions(benchmark::State& state)
{
    const auto records = makeCycle(kRecords);
    std::vector<std::string> texts;
    texts.reserve(records.size());
    std::size_t bytes = 0;
    for (const auto& r : records) {
        texts.push_back(lkx::common::toJsonText(r));
        bytes += texts.back().size();
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!(lkx::common::fromJsonText<FundTransaction>(texts[i]) == records[i])) {
            state.SkipWithError("a transaction did not survive its JSON round trip");
            return;
        }
    for (auto _ : state)
        for (const auto& text : texts)
            benchmark::DoNotOptimize(lkx::common::fromJsonText<FundTransaction>(text));
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DecodeTransactions)->Unit(benchmark::kMillisecond);

void BM_ValidateCycle(benchmark::State& state)
{
    const auto cycle = makeCycle(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int failures = 0;
        for (const auto& t : cycle)
            failures += LedgerValidator::validateTransaction(t).has_value();
        if (failures != 0) {
            state.SkipWithError("a sound transaction failed validation");
            return;
        }
        benchmark::DoNotOptimize(failures);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
// The ranges show the cost grows linearly with the cycle.
BENCHMARK(BM_ValidateCycle)->Arg(kCycleSize / 4)->Arg(kCycleSize)->Arg(kCycleSize * 4)->Complexity(benchmark::oN);

void BM_SortCycleByEventOrder(benchmark::State& state)
{
    auto cycle = makeCycle(static_cast<int>(state.range(0)));
    // Reverse so the sort has real work to do.
    std::reverse(cycle.begin(), cycle.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerEventOrder::sorted(cycle));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortCycleByEventOrder)
    ->Arg(kCycleSize / 4)
    ->Arg(kCycleSize)
    ->Arg(kCycleSize * 4)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
