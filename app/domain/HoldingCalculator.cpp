#include "app/domain/HoldingCalculator.h"

namespace larkspur::domain {

namespace {

using lkx::holdings::HoldingValueCalculator;
using lkx::holdings::HoldingValueResult;

template <class T> std::optional<double> quoteField(const std::optional<T>& quote, std::optional<double> T::*member)
{
    return quote ? (*quote).*member : std::nullopt;
}

template <class Calc> void copyValues(Calc& calc, const HoldingValueResult& r)
{
    calc.shares = r.shares;
    calc.costPrice = r.costPrice;
    calc.currentPrice = r.currentPrice;
    calc.costAmount = r.costAmount;
    calc.holdingAmount = r.holdingAmount;
    calc.estimateValue = r.estimateValue;
    calc.holdingProfit = r.holdingProfit;
    calc.holdingReturnRate = r.holdingReturnRate;
    calc.currentProfit = r.currentProfit;
    calc.currentReturnRate = r.currentReturnRate;
    calc.todayProfit = r.latestProfit;
    calc.estimateChangeRate = r.latestChangeRate;
    calc.estimateCumulativeRate = r.cumulativeReturnRate;
    calc.coreValue = r;
}

template <class K, class V> const V* find(const std::map<K, V>& map, const K& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

template <class V> std::optional<V> optionalAt(const std::map<std::string, V>& map, const std::string& key)
{
    const V* found = find(map, key);
    return found ? std::optional<V>(*found) : std::nullopt;
}

} // namespace

FundCalc HoldingCalculator::calc(const models::Fund& fund, const std::optional<ZuzuroVaroDar::FundQuote>& data,
                                 const std::optional<ZuzuroVaroDar::StockQuote>& exchangeData, bool isExchangeFund,
                                 const MarketClock& clock)
{
    using ZuzuroVaroDar::FundQuote;
    using ZuzuroVaroDar::StockQuote;
    const auto& calculator = HoldingValueCalculator::shared();
    const std::int64_t now = clock.nowMs();
    FundCalc out;
    out.fund = fund;
    out.data = data;
    if (isExchangeFund || exchangeData) {
        const auto r = calculator.calculateStock(
            fund.shares, fund.costPrice, quoteField(exchangeData, &StockQuote::latest),
            quoteField(exchangeData, &StockQuote::previousClose), quoteField(exchangeData, &StockQuote::changeRate));
        copyValues(out, r);
        if (!exchangeData) {
            // A listed fund without its exchange quote has no profit to show, not the fund NAV's.
            out.holdingProfit.reset();
            out.holdingReturnRate.reset();
            out.currentProfit.reset();
            out.currentReturnRate.reset();
            out.estimateChangeRate.reset();
            out.estimateCumulativeRate.reset();
            out.todayProfit = 0.0;
        }
        out.navTodayProfit.reset();
        out.exchangeData = exchangeData;
        out.dailyPerformance = DailyPerformanceDomain::stock(fund.shares, exchangeData, now);
        return out;
    }
    const auto r =
        calculator.calculateFund(fund.shares, fund.costPrice, quoteField(data, &FundQuote::unitNAV),
                                 quoteField(data, &FundQuote::navChangeRate), quoteField(data, &FundQuote::estimateNAV),
                                 quoteField(data, &FundQuote::estimateChangeRate), clock.isTradingToday());
    copyValues(out, r);
    out.navTodayProfit = r.navLatestProfit;
    out.dailyPerformance = DailyPerformanceDomain::fund(fund.shares, data, now, clock);
    return out;
}

StockCalc HoldingCalculator::calc(const models::Stock& stock, const std::optional<ZuzuroVaroDar::StockQuote>& data,
                                  const MarketClock& clock)
{
    using ZuzuroVaroDar::StockQuote;
    StockCalc out;
    out.stock = stock;
    out.data = data;
    const auto r = HoldingValueCalculator::shared().calculateStock(
        stock.shares, stock.costPrice, quoteField(data, &StockQuote::latest),
        quoteField(data, &StockQuote::previousClose), quoteField(data, &StockQuote::changeRate));
    copyValues(out, r);
    out.dailyPerformance = DailyPerformanceDomain::stock(stock.shares, data, clock.nowMs());
    return out;
}

HoldingSummary HoldingCalculator::summary(const std::vector<models::Fund>& funds,
                                          const std::vector<models::Stock>& stocks,
                                          const std::map<std::string, ZuzuroVaroDar::FundQuote>& fundDataMap,
                                          const std::map<std::string, ZuzuroVaroDar::StockQuote>& stockDataMap,
                                          const std::map<std::string, std::string>& listedFundSecids,
                                          double cashBalance, const MarketClock& clock)
{
    std::vector<FundCalc> fundCalcs;
    fundCalcs.reserve(funds.size());
    for (const auto& fund : funds) {
        const std::string* secid = find(listedFundSecids, fund.id);
        const auto exchangeQuote =
            secid ? optionalAt(stockDataMap, *secid) : std::optional<ZuzuroVaroDar::StockQuote>{};
        fundCalcs.push_back(calc(fund, optionalAt(fundDataMap, fund.code), exchangeQuote, secid != nullptr, clock));
    }
    std::vector<StockCalc> stockCalcs;
    stockCalcs.reserve(stocks.size());
    for (const auto& stock : stocks)
        stockCalcs.push_back(calc(stock, optionalAt(stockDataMap, stock.secid), clock));
    return aggregate(fundCalcs, stockCalcs, cashBalance);
}

HoldingSummary HoldingCalculator::aggregate(const std::vector<FundCalc>& funds, const std::vector<StockCalc>& stocks,
                                            double cashBalance)
{
    std::vector<HoldingValueResult> values;
    std::vector<HoldingDailyPerformance> performances;
    values.reserve(funds.size() + stocks.size());
    performances.reserve(funds.size() + stocks.size());
    for (const auto& f : funds) {
        values.push_back(f.coreValue);
        performances.push_back(f.dailyPerformance);
    }
    for (const auto& s : stocks) {
        values.push_back(s.coreValue);
        performances.push_back(s.dailyPerformance);
    }
    const auto a = HoldingValueCalculator::shared().aggregate(values, cashBalance);
    HoldingSummary out;
    out.totalAmount = a.totalAmount;
    out.holdingEstimateValue = a.holdingEstimateValue;
    out.cashBalance = a.cashBalance;
    out.totalEstimateValue = a.totalEstimateValue;
    out.totalTodayProfit = a.totalLatestProfit;
    out.estimateReturnRate = a.estimateReturnRate;
    out.totalHoldingProfit = a.totalHoldingProfit;
    out.holdingReturnRate = a.holdingReturnRate;
    out.totalCost = a.totalCost;
    out.todayProfit = a.totalLatestProfit;
    out.totalProfit = a.totalProfit;
    out.totalProfitRate = a.totalProfitRate;
    out.unknownCostCount = a.unknownCostCount;
    out.missingPriceCount = a.missingPriceCount;
    out.todayPerformance =
        DailyPerformanceDomain::aggregate(performances, static_cast<std::int32_t>(performances.size()));
    out.recentProfit = DailyPerformanceDomain::recentProfit(performances);
    return out;
}

AccountDailyPerformance HoldingSummary::accountDailyPerformance(bool isTradingDay) const
{
    AccountDailyPerformance out;
    if (isTradingDay) {
        out.periodLabel = "今日";
        out.profit = todayPerformance.todayProfit;
        out.returnRate = todayPerformance.todayReturnRate;
        out.dataDate = todayPerformance.latestLatestDate;
        out.isToday = true;
        return out;
    }
    out.periodLabel = "最近交易日";
    if (!recentProfit || !recentProfit->dataDate)
        return out;
    out.profit = recentProfit->combinedProfit;
    out.dataDate = recentProfit->dataDate;
    if (out.profit) {
        const double base = holdingEstimateValue - *out.profit;
        if (base > 0.0)
            out.returnRate = *out.profit / base * 100.0;
    }
    return out;
}

AccountDailyPerformance HoldingSummary::accountDailyPerformance(const MarketClock& clock) const
{
    return accountDailyPerformance(clock.isTradingToday());
}

} // namespace larkspur::domain
