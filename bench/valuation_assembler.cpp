// One valuation scope of mixed holdings (half over-the-counter funds with NAV lags and reference
// observations, half exchange holdings) through the trusted valuation assembler. Budget: under
// 1 ms for 200 holdings; 400 and 800 show that the cost grows linearly.
#include "core/ledger/stock/TradingCalendar.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/time/TradingSessionClock.h"
#include "marketdata/valuation/TrustedValuationAssembler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>

namespace {

using namespace lkx::marketdata;
using namespace lkx::marketdata::valuation;

class Calendar : public lkx::ledger::stock::TradingCalendar {
  public:
    explicit Calendar(std::set<std::int64_t> holidays) : holidays_(std::move(holidays)) {}
    bool isTradingDay(std::int64_t day) const override
    {
        return time::TradingSessionClock::isoWeekday(day) <= 5 && !holidays_.contains(day);
    }

  private:
    std::set<std::int64_t> holidays_;
};

std::int64_t beijingMillis(std::int64_t day, int hour, int minute)
{
    return (day * 86'400 + hour * 3'600 + minute * 60 - 8 * 3'600) * 1'000;
}

TrustedValuationFactsInput scope(int count)
{
    const std::int64_t today = model::LocalDate::of(2024, 3, 13)->epochDay(); // a Wednesday
    TrustedValuationFactsInput in;
    in.nowEpochMillis = beijingMillis(today, 14, 0);
    in.tradingCalendar = std::make_shared<const Calendar>(std::set<std::int64_t>{today - 30, today - 29});
    in.cashAmount = 5'000.0;
    in.savingsAssets = 20'000.0;
    in.cumulativeProfit = 1'234.0;
    for (int i = 0; i < count; ++i) {
        const std::string code = std::to_string(100'000 + i);
        const double units = 100.0 + i;
        if (i % 2 == 0) {
            in.holdings.push_back({.holdingId = "f" + code,
                                   .code = code,
                                   .name = "基金" + code,
                                   .channel = ValuationPricingChannel::OTC,
                                   .units = units,
                                   .costPrice = 1.2,
                                   .navLagTradingDays = 1 + i % 2});
            model::FundQuote q;
            q.code = code;
            q.unitNAV = 1.0 + i / 1000.0;
            q.navChangeRate = 0.4;
            q.navDate = model::LocalDate::ofEpochDay(i % 4 == 0 ? today : today - 1);
            in.fundQuotes[code] = q;
            in.fundFetchStates[code] =
                i % 8 == 2 ? model::FundQuoteFetchState::STALE_CACHE : model::FundQuoteFetchState::FRESH;
            in.references[code] = {.code = code,
                                   .basis = lkx::performance::ReferenceBasis::LINKED_INDEX,
                                   .referenceNAV = *q.unitNAV * 1.003,
                                   .referenceChangeRate = 0.3,
                                   .dataEpochDay = today,
                                   .referenceCode = std::string("1.000300"),
                                   .referenceName = std::string("沪深300"),
                                   .fetchState = lkx::performance::ValuationFetchState::FRESH};
        } else {
            const std::string secid = (i % 4 == 1 ? "1." : "0.") + code;
            in.holdings.push_back({.holdingId = "s" + code,
                                   .code = code,
                                   .name = "证券" + code,
                                   .kind = lkx::performance::TrustedValuationHoldingKind::STOCK,
                                   .channel = ValuationPricingChannel::EXCHANGE,
                                   .pricingSecid = secid,
                                   .units = units,
                                   .costPrice = 9.0});
            model::StockQuote q;
            q.secid = secid;
            q.latest = 10.0 + i / 100.0;
            q.previousClose = *q.latest - 0.05;
            q.changeRate = 0.5;
            q.quoteTime = model::Instant::ofEpochMilli(beijingMillis(i % 6 == 1 ? today - 1 : today, 13, 59));
            in.stockQuotes[secid] = q;
        }
    }
    return in;
}

void BM_AssembleScope(benchmark::State& state)
{
    const auto in = scope(static_cast<int>(state.range(0)));
    const auto& assembler = TrustedValuationAssembler::shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(assembler.assemble(in));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_AssembleScope)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
