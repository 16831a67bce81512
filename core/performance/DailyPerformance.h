#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::performance {

// Where a holding's latest-day figure comes from.
LKX_ENUM(DailyPerformanceSource, ESTIMATE, CONFIRMED_NAV, MARKET_QUOTE)

// One fund holding as its quote describes it. Change rates are percentages (2.5 is 2.5 %).
struct FundDailyPerformanceInput {
    double shares = 0.0;
    std::optional<double> unitNAV{};
    std::optional<double> navChangeRate{};
    std::optional<std::int64_t> navEpochDay{};
    std::optional<double> estimateNAV{};
    // Against unitNAV.
    std::optional<double> estimateChangeRate{};
    std::optional<std::int64_t> estimateEpochDay{};
    bool isEstimated = false;

    static constexpr std::string_view kTypeName = "FundDailyPerformanceInput";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundDailyPerformanceInput;
        return lkx::common::FieldList{field("shares", &R::shares),
                                      field("unitNAV", &R::unitNAV),
                                      field("navChangeRate", &R::navChangeRate),
                                      field("navEpochDay", &R::navEpochDay),
                                      field("estimateNAV", &R::estimateNAV),
                                      field("estimateChangeRate", &R::estimateChangeRate),
                                      field("estimateEpochDay", &R::estimateEpochDay),
                                      field("isEstimated", &R::isEstimated)};
    }
    LKX_RECORD(FundDailyPerformanceInput)
};

// One stock or exchange-listed holding as its quote describes it.
struct StockDailyPerformanceInput {
    double shares = 0.0;
    std::optional<double> latest{};
    std::optional<double> previousClose{};
    std::optional<double> changeRate{};
    std::optional<std::int64_t> quoteEpochDay{};
    bool isCurrentSessionQuote = false;

    static constexpr std::string_view kTypeName = "StockDailyPerformanceInput";
    static constexpr auto fields()
    {
        using common::field;
        using R = StockDailyPerformanceInput;
        return lkx::common::FieldList{field("shares", &R::shares),
                                      field("latest", &R::latest),
                                      field("previousClose", &R::previousClose),
                                      field("changeRate", &R::changeRate),
                                      field("quoteEpochDay", &R::quoteEpochDay),
                                      field("isCurrentSessionQuote", &R::isCurrentSessionQuote)};
    }
    LKX_RECORD(StockDailyPerformanceInput)
};

// The latest-day figure of one holding. todayProfit and todayBaseAmount are absent unless isToday.
struct DailyPerformance {
    std::optional<double> latestProfit{};
    std::optional<double> latestChangeRate{};
    std::optional<std::int64_t> dataEpochDay{};
    // Absent when there is no figure at all.
    std::optional<DailyPerformanceSource> source{};
    bool isToday = false;
    std::optional<double> todayProfit{};
    // The value today's profit was earned on.
    std::optional<double> todayBaseAmount{};

    static constexpr std::string_view kTypeName = "DailyPerformance";
    static constexpr auto fields()
    {
        using common::field;
        using R = DailyPerformance;
        return lkx::common::FieldList{field("latestProfit", &R::latestProfit),
                                      field("latestChangeRate", &R::latestChangeRate),
                                      field("dataEpochDay", &R::dataEpochDay),
                                      field("source", &R::source),
                                      field("isToday", &R::isToday),
                                      field("todayProfit", &R::todayProfit),
                                      field("todayBaseAmount", &R::todayBaseAmount)};
    }
    LKX_RECORD(DailyPerformance)
};

// Today's figures of a set of holdings.
struct PortfolioDailyPerformance {
    std::optional<double> todayProfit{};
    std::optional<double> todayReturnRate{};
    std::int32_t coveredCount = 0;
    // As the caller counts the holdings, never below 0.
    std::int32_t totalCount = 0;
    std::int32_t estimatedCount = 0;
    std::optional<std::int64_t> earliestLatestEpochDay{};
    std::optional<std::int64_t> latestLatestEpochDay{};

    bool hasTodayData() const { return coveredCount > 0; }
    bool isComplete() const { return totalCount >= 1 && coveredCount == totalCount; }

    static constexpr std::string_view kTypeName = "PortfolioDailyPerformance";
    static constexpr auto fields()
    {
        using common::field;
        using R = PortfolioDailyPerformance;
        return lkx::common::FieldList{field("todayProfit", &R::todayProfit),
                                      field("todayReturnRate", &R::todayReturnRate),
                                      field("coveredCount", &R::coveredCount),
                                      field("totalCount", &R::totalCount),
                                      field("estimatedCount", &R::estimatedCount),
                                      field("earliestLatestEpochDay", &R::earliestLatestEpochDay),
                                      field("latestLatestEpochDay", &R::latestLatestEpochDay)};
    }
    LKX_RECORD(PortfolioDailyPerformance)
};

// The holdings whose latest figure falls on one day.
struct DatedProfitGroup {
    std::int64_t dataEpochDay = 0;
    // Absent when no holding of the group has a latest profit.
    std::optional<double> profit{};
    // Holdings in the group, with or without a profit.
    std::int32_t count = 0;

    static constexpr std::string_view kTypeName = "DatedProfitGroup";
    static constexpr auto fields()
    {
        using common::field;
        using R = DatedProfitGroup;
        return lkx::common::FieldList{field("dataEpochDay", &R::dataEpochDay), field("profit", &R::profit),
                                      field("count", &R::count)};
    }
    LKX_RECORD(DatedProfitGroup)
};

struct RecentProfitSummary {
    // Newest day first.
    std::vector<DatedProfitGroup> groups{};
    std::optional<double> combinedProfit{};
    // The newest group's day.
    std::optional<std::int64_t> dataEpochDay{};

    static constexpr std::string_view kTypeName = "RecentProfitSummary";
    static constexpr auto fields()
    {
        using common::field;
        using R = RecentProfitSummary;
        return lkx::common::FieldList{field("groups", &R::groups), field("combinedProfit", &R::combinedProfit),
                                      field("dataEpochDay", &R::dataEpochDay)};
    }
    LKX_RECORD(RecentProfitSummary)
};

} // namespace lkx::performance
