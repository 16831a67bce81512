#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::holdings {

// The figures of one holding. The basis price (a fund's unit NAV, a stock's previous close)
// values holdingAmount and holdingProfit; the current price (the estimate or latest price when
// there is one) values estimateValue and currentProfit. A figure whose price is unknown is absent,
// never a value of 0 that would show the whole cost as lost.
struct HoldingValueResult {
    double shares = 0.0;
    std::optional<double> costPrice{};
    std::optional<double> currentPrice{};
    // Cost price times shares, rounded to cents; 0 when the cost is unknown.
    double costAmount = 0.0;
    // Absent when the basis price is unknown.
    std::optional<double> holdingAmount{};
    // Absent when the current price is unknown.
    std::optional<double> estimateValue{};
    std::optional<double> holdingProfit{};
    std::optional<double> holdingReturnRate{};
    std::optional<double> currentProfit{};
    std::optional<double> currentReturnRate{};
    // The latest trading day's profit; 0 when it cannot be formed.
    double latestProfit = 0.0;
    // Funds only: the profit of the last official NAV day.
    std::optional<double> navLatestProfit{};
    // Per cent, as passed in.
    std::optional<double> latestChangeRate{};
    std::optional<double> cumulativeReturnRate{};

    static constexpr std::string_view kTypeName = "HoldingValueResult";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingValueResult;
        return lkx::common::FieldList{field("shares", &R::shares),
                                      field("costPrice", &R::costPrice),
                                      field("currentPrice", &R::currentPrice),
                                      field("costAmount", &R::costAmount),
                                      field("holdingAmount", &R::holdingAmount),
                                      field("estimateValue", &R::estimateValue),
                                      field("holdingProfit", &R::holdingProfit),
                                      field("holdingReturnRate", &R::holdingReturnRate),
                                      field("currentProfit", &R::currentProfit),
                                      field("currentReturnRate", &R::currentReturnRate),
                                      field("latestProfit", &R::latestProfit),
                                      field("navLatestProfit", &R::navLatestProfit),
                                      field("latestChangeRate", &R::latestChangeRate),
                                      field("cumulativeReturnRate", &R::cumulativeReturnRate)};
    }
    LKX_RECORD(HoldingValueResult)
};

// The totals of one account. Holdings without a known price are left out of the sums their price
// would value and counted in missingPriceCount, which marks the totals incomplete.
struct HoldingAggregateResult {
    double totalAmount = 0.0;
    double holdingEstimateValue = 0.0;
    // Never below 0.
    double cashBalance = 0.0;
    double totalEstimateValue = 0.0;
    double totalLatestProfit = 0.0;
    double estimateReturnRate = 0.0;
    double totalHoldingProfit = 0.0;
    double holdingReturnRate = 0.0;
    double totalCost = 0.0;
    double totalProfit = 0.0;
    double totalProfitRate = 0.0;
    std::int32_t unknownCostCount = 0;
    // Holdings with shares whose basis or current price is unknown.
    std::int32_t missingPriceCount = 0;

    static constexpr std::string_view kTypeName = "HoldingAggregateResult";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingAggregateResult;
        return lkx::common::FieldList{field("totalAmount", &R::totalAmount),
                                      field("holdingEstimateValue", &R::holdingEstimateValue),
                                      field("cashBalance", &R::cashBalance),
                                      field("totalEstimateValue", &R::totalEstimateValue),
                                      field("totalLatestProfit", &R::totalLatestProfit),
                                      field("estimateReturnRate", &R::estimateReturnRate),
                                      field("totalHoldingProfit", &R::totalHoldingProfit),
                                      field("holdingReturnRate", &R::holdingReturnRate),
                                      field("totalCost", &R::totalCost),
                                      field("totalProfit", &R::totalProfit),
                                      field("totalProfitRate", &R::totalProfitRate),
                                      field("unknownCostCount", &R::unknownCostCount),
                                      field("missingPriceCount", &R::missingPriceCount)};
    }
    LKX_RECORD(HoldingAggregateResult)
};

// Values one holding from its shares, cost price and quote, and sums an account's holdings.
// Stateless; only the cost amount is rounded.
class HoldingValueCalculator {
  public:
    static const HoldingValueCalculator& shared();

    // Rates in per cent. useEstimateForLatestProfit: today is a trading day and the estimate's
    // move counts as the latest profit.
    HoldingValueResult calculateFund(double shares, std::optional<double> costPrice, std::optional<double> unitNAV,
                                     std::optional<double> navChangeRate, std::optional<double> estimateNAV,
                                     std::optional<double> estimateChangeRate, bool useEstimateForLatestProfit) const;

    HoldingValueResult calculateStock(double shares, std::optional<double> costPrice, std::optional<double> latest,
                                      std::optional<double> previousClose, std::optional<double> changeRate) const;

    HoldingAggregateResult aggregate(const std::vector<HoldingValueResult>& items, double cashBalance) const;

    // totalProfit over totalCost in per cent; 0 unless the cost is positive.
    double calculateReturnRate(double totalProfit, double totalCost) const;

  private:
    HoldingValueCalculator() = default;
};

} // namespace lkx::holdings
