#pragma once

#include "app/domain/DailyPerformanceDomain.h"
#include "app/domain/MarketClock.h"
#include "app/domain/ZuzuroVaroDar.h"
#include "app/models/Fund.h"
#include "app/models/Stock.h"
#include "core/holdings/HoldingValueCalculator.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace larkspur::domain {

// The figures of one fund holding. A value whose price is unknown is absent, never 0.
struct FundCalc {
    models::Fund fund{};
    std::optional<ZuzuroVaroDar::FundQuote> data{};
    // Only on the exchange path.
    std::optional<ZuzuroVaroDar::StockQuote> exchangeData{};
    double shares = 0.0;
    std::optional<double> costPrice{};
    std::optional<double> currentPrice{};
    double costAmount = 0.0;
    // At the last confirmed price (NAV or previous close).
    std::optional<double> holdingAmount{};
    // At the current price.
    std::optional<double> estimateValue{};
    std::optional<double> holdingProfit{};
    std::optional<double> holdingReturnRate{};
    std::optional<double> currentProfit{};
    std::optional<double> currentReturnRate{};
    // 0 when unknown.
    double todayProfit = 0.0;
    // Fund-quote path only.
    std::optional<double> navTodayProfit{};
    std::optional<double> estimateChangeRate{};
    std::optional<double> estimateCumulativeRate{};
    HoldingDailyPerformance dailyPerformance{};
    lkx::holdings::HoldingValueResult coreValue{};
};

struct StockCalc {
    models::Stock stock{};
    std::optional<ZuzuroVaroDar::StockQuote> data{};
    double shares = 0.0;
    std::optional<double> costPrice{};
    std::optional<double> currentPrice{};
    double costAmount = 0.0;
    std::optional<double> holdingAmount{};
    std::optional<double> estimateValue{};
    std::optional<double> holdingProfit{};
    std::optional<double> holdingReturnRate{};
    std::optional<double> currentProfit{};
    std::optional<double> currentReturnRate{};
    double todayProfit = 0.0;
    std::optional<double> estimateChangeRate{};
    std::optional<double> estimateCumulativeRate{};
    HoldingDailyPerformance dailyPerformance{};
    lkx::holdings::HoldingValueResult coreValue{};
};

// One account's day figure: today's on a trading day, else the latest trading day's.
struct AccountDailyPerformance {
    // "今日" or "最近交易日".
    std::string periodLabel{};
    std::optional<double> profit{};
    std::optional<double> returnRate{};
    std::optional<std::int64_t> dataDate{};
    bool isToday = false;
};

// One account's totals. Holdings without a known price are left out of the sums their price
// would value (so an unpriced holding's cost never shows as lost) and counted in
// missingPriceCount: the totals are then incomplete and must be shown as such.
struct HoldingSummary {
    double totalAmount = 0.0;
    double holdingEstimateValue = 0.0;
    double cashBalance = 0.0;
    double totalEstimateValue = 0.0;
    double totalTodayProfit = 0.0;
    double estimateReturnRate = 0.0;
    double totalHoldingProfit = 0.0;
    double holdingReturnRate = 0.0;
    double totalCost = 0.0;
    double todayProfit = 0.0;
    double totalProfit = 0.0;
    double totalProfitRate = 0.0;
    std::int64_t unknownCostCount = 0;
    std::int64_t missingPriceCount = 0;
    PortfolioTodayPerformance todayPerformance{};
    std::optional<RecentProfitSummary> recentProfit{};

    bool isComplete() const { return missingPriceCount == 0; }

    AccountDailyPerformance accountDailyPerformance(bool isTradingDay) const;
    AccountDailyPerformance accountDailyPerformance(const MarketClock& clock = MarketClock::system()) const;
};

// Prices each holding by its quote (NAV and intraday estimate for an over-the-counter fund, the
// exchange quote for a listed fund or stock) through the core's value calculator and sums an
// account. Stateless; the current instant and trading day come from the clock.
namespace HoldingCalculator {

FundCalc calc(const models::Fund& fund, const std::optional<ZuzuroVaroDar::FundQuote>& data,
              const std::optional<ZuzuroVaroDar::StockQuote>& exchangeData, bool isExchangeFund,
              const MarketClock& clock = MarketClock::system());

StockCalc calc(const models::Stock& stock, const std::optional<ZuzuroVaroDar::StockQuote>& data,
               const MarketClock& clock = MarketClock::system());

// Quotes by fund code and by secid; listedFundSecids by fund id.
HoldingSummary summary(const std::vector<models::Fund>& funds, const std::vector<models::Stock>& stocks,
                       const std::map<std::string, ZuzuroVaroDar::FundQuote>& fundDataMap,
                       const std::map<std::string, ZuzuroVaroDar::StockQuote>& stockDataMap,
                       const std::map<std::string, std::string>& listedFundSecids, double cashBalance,
                       const MarketClock& clock = MarketClock::system());

HoldingSummary aggregate(const std::vector<FundCalc>& funds, const std::vector<StockCalc>& stocks, double cashBalance);

} // namespace HoldingCalculator

} // namespace larkspur::domain
