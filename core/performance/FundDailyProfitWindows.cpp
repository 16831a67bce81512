#include "core/performance/FundDailyProfitWindows.h"

#include "core/common/Days.h"

#include <algorithm>

namespace lkx::performance {

namespace {

void consider(std::optional<std::int64_t>& earliest, std::optional<std::int64_t> day)
{
    if (day && (!earliest || *day < *earliest))
        earliest = day;
}

} // namespace

const FundDailyProfitWindows& FundDailyProfitWindows::shared()
{
    static const FundDailyProfitWindows instance;
    return instance;
}

std::int64_t FundDailyProfitWindows::minusMonths(std::int64_t epochDay, std::int32_t months)
{
    const auto civil = common::civilFromDays(epochDay);
    const std::int64_t index = civil.year * 12 + (civil.month - 1) - months;
    std::int64_t year = index / 12;
    std::int64_t month0 = index % 12;
    if (month0 < 0) {
        month0 += 12;
        --year;
    }
    const int month = static_cast<int>(month0) + 1;
    const int day = std::min(civil.day, common::daysInMonth(year, month));
    return common::daysFromCivil(year, month, day);
}

std::int64_t FundDailyProfitWindows::threeMonthWindowFrom(std::int64_t todayEpochDay) const
{
    return minusMonths(todayEpochDay, 3);
}

std::int64_t FundDailyProfitWindows::oneYearWindowFrom(std::int64_t todayEpochDay) const
{
    return minusMonths(todayEpochDay, 12);
}

std::int64_t FundDailyProfitWindows::recentOneYearWindowFrom(std::int64_t recentWindowFrom,
                                                             std::int64_t maximumWindowFrom,
                                                             std::optional<std::int64_t> earliestRelevantDay) const
{
    if (!earliestRelevantDay)
        return recentWindowFrom;
    return std::max(*earliestRelevantDay, maximumWindowFrom);
}

std::optional<std::int64_t>
FundDailyProfitWindows::earliestRelevantDay(const std::vector<ledger::FundPositionCycle>& fundCycles,
                                            const std::vector<ledger::FundTransaction>& fundTransactions,
                                            const std::vector<ledger::stock::StockPositionCycle>& stockCycles,
                                            const std::vector<ledger::stock::StockTransaction>& stockTransactions) const
{
    std::optional<std::int64_t> earliest;
    for (const auto& c : fundCycles)
        consider(earliest, c.openingDate ? c.openingDate : c.approximationStartEpochDay);
    for (const auto& t : fundTransactions) {
        consider(earliest, t.orderDate);
        consider(earliest, t.navDate);
        consider(earliest, t.confirmationDate);
        consider(earliest, t.exDividendDate);
        consider(earliest, t.paymentDate);
    }
    for (const auto& c : stockCycles)
        consider(earliest, c.openingDate ? c.openingDate : c.approximationStartEpochDay);
    for (const auto& t : stockTransactions)
        consider(earliest, t.tradeDate);
    return earliest;
}

} // namespace lkx::performance
