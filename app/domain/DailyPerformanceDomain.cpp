#include "app/domain/DailyPerformanceDomain.h"

#include "core/common/Days.h"
#include "core/performance/DailyPerformanceCalculator.h"
#include "marketdata/facade/MarketDataFacade.h"

namespace larkspur::domain::DailyPerformanceDomain {

namespace {

using lkx::performance::DailyPerformanceCalculator;

std::optional<std::int64_t> dayOf(const std::optional<std::int64_t>& epochMs)
{
    return epochMs ? std::optional(epochDay(*epochMs)) : std::nullopt;
}

std::optional<std::int64_t> dateOf(const std::optional<std::int64_t>& day)
{
    return day ? std::optional(date(*day)) : std::nullopt;
}

HoldingDailyPerformanceSource sourceOf(lkx::performance::DailyPerformanceSource source)
{
    switch (source) {
    case lkx::performance::DailyPerformanceSource::ESTIMATE:
        return HoldingDailyPerformanceSource::estimate;
    case lkx::performance::DailyPerformanceSource::CONFIRMED_NAV:
        return HoldingDailyPerformanceSource::confirmedNAV;
    case lkx::performance::DailyPerformanceSource::MARKET_QUOTE:
        break;
    }
    return HoldingDailyPerformanceSource::marketQuote;
}

} // namespace

std::int64_t epochDay(std::int64_t epochMs)
{
    return lkx::common::chinaEpochDay(epochMs);
}

std::int64_t date(std::int64_t epochDay)
{
    std::int64_t ms = 0;
    if (__builtin_mul_overflow(epochDay, lkx::common::kMillisPerDay, &ms) ||
        __builtin_sub_overflow(ms, lkx::common::kChinaOffsetMillis, &ms))
        return -lkx::common::kChinaOffsetMillis;
    return ms;
}

HoldingDailyPerformance fund(double shares, const std::optional<ZuzuroVaroDar::FundQuote>& quote, std::int64_t nowMs,
                             const MarketClock& clock)
{
    lkx::performance::FundDailyPerformanceInput input;
    input.shares = shares;
    if (quote) {
        input.unitNAV = quote->unitNAV;
        input.navChangeRate = quote->navChangeRate;
        input.navEpochDay = dayOf(quote->navDate);
        input.estimateNAV = quote->estimateNAV;
        input.estimateChangeRate = quote->estimateChangeRate;
        input.estimateEpochDay = dayOf(quote->estimateTime);
        input.isEstimated = quote->isEstimated;
    }
    const bool tradingDay = clock.isTradingToday();
    return adapt(DailyPerformanceCalculator::shared().calculateFund(input, epochDay(nowMs), tradingDay));
}

HoldingDailyPerformance stock(double shares, const std::optional<ZuzuroVaroDar::StockQuote>& quote, std::int64_t nowMs)
{
    lkx::performance::StockDailyPerformanceInput input;
    input.shares = shares;
    if (quote) {
        input.latest = quote->latest;
        input.previousClose = quote->previousClose;
        input.changeRate = quote->changeRate;
        input.quoteEpochDay = dayOf(quote->quoteTime);
    }
    input.isCurrentSessionQuote = false;
    return adapt(DailyPerformanceCalculator::shared().calculateStock(input, epochDay(nowMs)));
}

HoldingDailyPerformance adapt(const lkx::performance::DailyPerformance& core)
{
    HoldingDailyPerformance out;
    out.latestProfit = core.latestProfit;
    out.latestChangeRate = core.latestChangeRate;
    out.dataDate = dateOf(core.dataEpochDay);
    if (core.source)
        out.source = sourceOf(*core.source);
    out.isToday = core.isToday;
    out.todayProfit = core.todayProfit;
    out.todayBaseAmount = core.todayBaseAmount;
    out.coreValue = core;
    return out;
}

PortfolioTodayPerformance aggregate(const std::vector<HoldingDailyPerformance>& items, std::int32_t totalCount)
{
    std::vector<lkx::performance::DailyPerformance> core;
    core.reserve(items.size());
    for (const auto& item : items)
        core.push_back(item.coreValue);
    const auto result = DailyPerformanceCalculator::shared().aggregate(core, totalCount);
    PortfolioTodayPerformance out;
    out.todayProfit = result.todayProfit;
    out.todayReturnRate = result.todayReturnRate;
    out.coveredCount = result.coveredCount;
    out.totalCount = result.totalCount;
    out.estimatedCount = result.estimatedCount;
    out.earliestLatestDate = dateOf(result.earliestLatestEpochDay);
    out.latestLatestDate = dateOf(result.latestLatestEpochDay);
    return out;
}

std::optional<RecentProfitSummary> recentProfit(const std::vector<HoldingDailyPerformance>& items)
{
    std::vector<lkx::performance::DailyPerformance> core;
    core.reserve(items.size());
    for (const auto& item : items)
        core.push_back(item.coreValue);
    const auto summary = DailyPerformanceCalculator::shared().aggregateRecentProfit(core);
    if (!summary.dataEpochDay)
        return std::nullopt;
    RecentProfitSummary out;
    out.groups.reserve(summary.groups.size());
    for (const auto& group : summary.groups)
        out.groups.push_back({date(group.dataEpochDay), group.profit, group.count});
    out.combinedProfit = summary.combinedProfit;
    out.dataDate = date(*summary.dataEpochDay);
    return out;
}

std::int32_t marketDataApiVersion()
{
    // A constant of the facade; no facade (and no network client) needs building to read it.
    return lkx::marketdata::facade::MarketDataFacade::kApiVersion;
}

} // namespace larkspur::domain::DailyPerformanceDomain
