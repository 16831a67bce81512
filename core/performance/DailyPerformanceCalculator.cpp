#include "core/performance/DailyPerformanceCalculator.h"

#include "core/common/Saturating.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace lkx::performance {

namespace {

bool isValidPrice(std::optional<double> v)
{
    return v && std::isfinite(*v) && *v > 0.0;
}

// Above -100 %: at -100 % the previous value would be a division by zero.
bool isValidChangeRate(std::optional<double> v)
{
    return v && std::isfinite(*v) && *v > -100.0;
}

std::optional<std::int64_t> positiveDay(std::optional<std::int64_t> day)
{
    return day && *day > 0 ? day : std::nullopt;
}

DailyPerformance complete(std::optional<double> latestProfit, std::optional<double> changeRate,
                          std::optional<std::int64_t> dataEpochDay, std::optional<DailyPerformanceSource> source,
                          bool isToday, std::optional<double> baseAmount)
{
    DailyPerformance out;
    out.latestProfit = latestProfit;
    out.latestChangeRate = changeRate;
    out.dataEpochDay = dataEpochDay;
    out.source = source;
    out.isToday = isToday;
    if (isToday) {
        out.todayProfit = latestProfit;
        out.todayBaseAmount = baseAmount;
    }
    return out;
}

__extension__ using WideCents = __int128;

std::int64_t toCents(double amount)
{
    if (std::isnan(amount))
        throw std::invalid_argument("金额不是数字，无法换算为分");
    const double scaled = std::floor(amount * 100.0 + 0.5);
    return common::saturatingInt64(scaled);
}

} // namespace

const DailyPerformanceCalculator& DailyPerformanceCalculator::shared()
{
    static const DailyPerformanceCalculator instance;
    return instance;
}

bool DailyPerformanceCalculator::isEstimateToday(bool isEstimated, std::optional<std::int64_t> estimateEpochDay,
                                                 std::int64_t todayEpochDay, bool isTradingDay) const
{
    if (!isEstimated)
        return false;
    if (!estimateEpochDay)
        return isTradingDay;
    return *estimateEpochDay == todayEpochDay;
}

DailyPerformance DailyPerformanceCalculator::calculateFund(const FundDailyPerformanceInput& input,
                                                           std::int64_t todayEpochDay, bool isTradingDay) const
{
    const auto estimateDay = positiveDay(input.estimateEpochDay);
    const bool estimateIsToday = isEstimateToday(input.isEstimated, estimateDay, todayEpochDay, isTradingDay);

    if (input.isEstimated && isValidPrice(input.estimateNAV) && isValidPrice(input.unitNAV)) {
        return complete((*input.estimateNAV - *input.unitNAV) * input.shares, input.estimateChangeRate, estimateDay,
                        DailyPerformanceSource::ESTIMATE, estimateIsToday, *input.unitNAV * input.shares);
    }

    std::optional<double> profit;
    std::optional<double> base;
    const bool rateValid = isValidChangeRate(input.navChangeRate);
    if (isValidPrice(input.unitNAV) && rateValid) {
        const double previousNav = *input.unitNAV / (1.0 + *input.navChangeRate / 100.0);
        profit = input.shares * (*input.unitNAV - previousNav);
        base = previousNav * input.shares;
    }
    const auto day = positiveDay(input.navEpochDay);
    std::optional<DailyPerformanceSource> source;
    if (profit || input.navChangeRate)
        source = DailyPerformanceSource::CONFIRMED_NAV;
    const bool isToday = day && *day == todayEpochDay;
    return complete(profit, rateValid ? input.navChangeRate : std::nullopt, day, source, isToday, base);
}

DailyPerformance DailyPerformanceCalculator::calculateStock(const StockDailyPerformanceInput& input,
                                                            std::int64_t todayEpochDay) const
{
    std::optional<double> profit;
    if (isValidPrice(input.latest) && isValidPrice(input.previousClose))
        profit = (*input.latest - *input.previousClose) * input.shares;

    std::optional<std::int64_t> day;
    bool isToday = false;
    if (const auto quoteDay = positiveDay(input.quoteEpochDay)) {
        day = quoteDay;
        isToday = *quoteDay == todayEpochDay;
    } else if (input.isCurrentSessionQuote) {
        day = todayEpochDay;
        isToday = true;
    }

    std::optional<DailyPerformanceSource> source;
    if (profit || input.changeRate)
        source = DailyPerformanceSource::MARKET_QUOTE;
    std::optional<double> base;
    if (isValidPrice(input.previousClose))
        base = *input.previousClose * input.shares;
    return complete(profit, isValidChangeRate(input.changeRate) ? input.changeRate : std::nullopt, day, source, isToday,
                    base);
}

PortfolioDailyPerformance DailyPerformanceCalculator::aggregate(const std::vector<DailyPerformance>& items,
                                                                std::int32_t totalCount) const
{
    PortfolioDailyPerformance out;
    double profitSum = 0.0;
    double baseSum = 0.0;
    for (const auto& item : items) {
        if (item.dataEpochDay) {
            if (!out.earliestLatestEpochDay || *item.dataEpochDay < *out.earliestLatestEpochDay)
                out.earliestLatestEpochDay = item.dataEpochDay;
            if (!out.latestLatestEpochDay || *item.dataEpochDay > *out.latestLatestEpochDay)
                out.latestLatestEpochDay = item.dataEpochDay;
        }
        if (!item.isToday || !item.todayProfit)
            continue;
        ++out.coveredCount;
        profitSum += *item.todayProfit;
        if (item.todayBaseAmount)
            baseSum += *item.todayBaseAmount;
        if (item.source == DailyPerformanceSource::ESTIMATE)
            ++out.estimatedCount;
    }
    if (out.coveredCount > 0) {
        out.todayProfit = profitSum;
        if (baseSum > 0.0)
            out.todayReturnRate = profitSum / baseSum * 100.0;
    }
    out.totalCount = std::max<std::int32_t>(totalCount, 0);
    return out;
}

RecentProfitSummary DailyPerformanceCalculator::aggregateRecentProfit(const std::vector<DailyPerformance>& items) const
{
    // Newest day first.
    std::map<std::int64_t, DatedProfitGroup, std::greater<>> byDay;
    for (const auto& item : items) {
        if (!item.dataEpochDay)
            continue;
        auto& group = byDay[*item.dataEpochDay];
        group.dataEpochDay = *item.dataEpochDay;
        ++group.count;
        if (item.latestProfit)
            group.profit = group.profit.value_or(0.0) + *item.latestProfit;
    }
    RecentProfitSummary out;
    for (auto& [day, group] : byDay) {
        if (group.profit)
            out.combinedProfit = out.combinedProfit.value_or(0.0) + *group.profit;
        out.groups.push_back(group);
    }
    if (!out.groups.empty())
        out.dataEpochDay = out.groups.front().dataEpochDay;
    return out;
}

std::vector<std::optional<double>>
DailyPerformanceCalculator::displayPartAmounts(const std::vector<std::optional<double>>& parts,
                                               std::optional<double> combined) const
{
    if (!combined || parts.empty() ||
        std::any_of(parts.begin(), parts.end(), [](const auto& p) { return !p.has_value(); }))
        return parts;

    std::vector<std::int64_t> cents;
    cents.reserve(parts.size());
    WideCents sum = 0;
    for (const auto& part : parts) {
        cents.push_back(toCents(*part));
        sum += cents.back();
    }
    const std::int64_t combinedCents = toCents(*combined);
    // Wide arithmetic: clamped extremes must not overflow; the result clamps like the inputs.
    WideCents last = WideCents(combinedCents) + cents.back() - sum;
    last =
        std::clamp<WideCents>(last, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    cents.back() = static_cast<std::int64_t>(last);

    std::vector<std::optional<double>> out;
    out.reserve(cents.size());
    for (const auto c : cents)
        out.push_back(static_cast<double>(c) / 100.0);
    return out;
}

} // namespace lkx::performance
