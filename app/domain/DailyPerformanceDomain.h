#pragma once

#include "app/domain/MarketClock.h"
#include "app/domain/ZuzuroVaroDar.h"
#include "core/common/Record.h"
#include "core/performance/DailyPerformance.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace larkspur::domain {

LKX_ENUM(HoldingDailyPerformanceSource, estimate, confirmedNAV, marketQuote)

// Today's and the latest priced day's performance of one holding.
struct HoldingDailyPerformance {
    std::optional<double> latestProfit{};
    std::optional<double> latestChangeRate{};
    // Start of the day the latest figures belong to (epoch ms).
    std::optional<std::int64_t> dataDate{};
    std::optional<HoldingDailyPerformanceSource> source{};
    bool isToday = false;
    std::optional<double> todayProfit{};
    std::optional<double> todayBaseAmount{};
    // The core's answer the fields were read from, handed back to the core when aggregating.
    lkx::performance::DailyPerformance coreValue{};

    static constexpr std::string_view kTypeName = "HoldingDailyPerformance";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = HoldingDailyPerformance;
        return lkx::common::FieldList{field("latestProfit", &R::latestProfit),
                                      field("latestChangeRate", &R::latestChangeRate),
                                      field("dataDate", &R::dataDate),
                                      field("source", &R::source),
                                      field("isToday", &R::isToday),
                                      field("todayProfit", &R::todayProfit),
                                      field("todayBaseAmount", &R::todayBaseAmount),
                                      field("coreValue", &R::coreValue)};
    }
    LKX_RECORD(HoldingDailyPerformance)
};

// Today's performance over many holdings.
struct PortfolioTodayPerformance {
    std::optional<double> todayProfit{};
    std::optional<double> todayReturnRate{};
    std::int64_t coveredCount = 0;
    std::int64_t totalCount = 0;
    std::int64_t estimatedCount = 0;
    std::optional<std::int64_t> earliestLatestDate{};
    std::optional<std::int64_t> latestLatestDate{};

    bool isComplete() const { return totalCount > 0 && coveredCount == totalCount; }

    static constexpr std::string_view kTypeName = "PortfolioTodayPerformance";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = PortfolioTodayPerformance;
        return lkx::common::FieldList{
            field("todayProfit", &R::todayProfit),          field("todayReturnRate", &R::todayReturnRate),
            field("coveredCount", &R::coveredCount),        field("totalCount", &R::totalCount),
            field("estimatedCount", &R::estimatedCount),    field("earliestLatestDate", &R::earliestLatestDate),
            field("latestLatestDate", &R::latestLatestDate)};
    }
    LKX_RECORD(PortfolioTodayPerformance)
};

// The holdings whose latest figure falls on one day.
struct DatedProfitGroup {
    std::int64_t date = 0;
    std::optional<double> profit{};
    std::int64_t count = 0;

    static constexpr std::string_view kTypeName = "DatedProfitGroup";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = DatedProfitGroup;
        return lkx::common::FieldList{field("date", &R::date), field("profit", &R::profit), field("count", &R::count)};
    }
    LKX_RECORD(DatedProfitGroup)
};

struct RecentProfitSummary {
    // In the core's order (newest day first).
    std::vector<DatedProfitGroup> groups{};
    std::optional<double> combinedProfit{};
    std::optional<std::int64_t> dataDate{};

    static constexpr std::string_view kTypeName = "RecentProfitSummary";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = RecentProfitSummary;
        return lkx::common::FieldList{field("groups", &R::groups), field("combinedProfit", &R::combinedProfit),
                                      field("dataDate", &R::dataDate)};
    }
    LKX_RECORD(RecentProfitSummary)
};

// The app's day convention: an epoch day is a day of the China market's calendar (UTC+8), so a
// day number means the same on a machine in any zone. Every day the app stores, hands to the core
// or shows goes through epochDay and date. The rest adapts the core's daily-performance
// calculator to the app's values. Stateless; any thread.
namespace DailyPerformanceDomain {

// The China market day of an instant (epoch milliseconds); days before 1970 are negative.
std::int64_t epochDay(std::int64_t epochMs);

// The start (00:00 in China) of an epoch day, as epoch milliseconds; a day too far out to be
// written in milliseconds gives the start of day 0.
std::int64_t date(std::int64_t epochDay);

// Whether today trades is read from the clock afresh, not from `nowMs`.
HoldingDailyPerformance fund(double shares, const std::optional<ZuzuroVaroDar::FundQuote>& quote, std::int64_t nowMs,
                             const MarketClock& clock = MarketClock::system());
// A stock quote never counts as the current session's.
HoldingDailyPerformance stock(double shares, const std::optional<ZuzuroVaroDar::StockQuote>& quote, std::int64_t nowMs);

PortfolioTodayPerformance aggregate(const std::vector<HoldingDailyPerformance>& items, std::int32_t totalCount);
// Nothing when the core finds no data day.
std::optional<RecentProfitSummary> recentProfit(const std::vector<HoldingDailyPerformance>& items);

HoldingDailyPerformance adapt(const lkx::performance::DailyPerformance& core);

// The market-data interface version the app was built against.
std::int32_t marketDataApiVersion();

} // namespace DailyPerformanceDomain

} // namespace larkspur::domain
