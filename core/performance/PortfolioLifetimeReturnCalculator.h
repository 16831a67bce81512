#pragma once

#include "core/common/Record.h"
#include "core/performance/FundLifetimeReturnCalculator.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::performance {

// One position's share of an account's lifetime figures, on the cash basis: realised profit at
// the prices actually paid and received, cash dividends on their own.
struct LifetimePositionContribution {
    std::optional<double> realizedProfit{};
    double cashDividend = 0.0;
    std::optional<double> investedCost{};
    bool complete = false;

    // The contribution of an over-the-counter fund.
    static LifetimePositionContribution fromFund(const FundLifetimeReturnSummary& summary);

    static constexpr std::string_view kTypeName = "LifetimePositionContribution";
    static constexpr auto fields()
    {
        using common::field;
        using R = LifetimePositionContribution;
        return lkx::common::FieldList{field("realizedProfit", &R::realizedProfit),
                                      field("cashDividend", &R::cashDividend), field("investedCost", &R::investedCost),
                                      field("complete", &R::complete)};
    }
    LKX_RECORD(LifetimePositionContribution)
};

struct PortfolioLifetimeReturnSummary {
    double holdingProfit = 0.0;
    double holdingCost = 0.0;
    double realizedProfit = 0.0;
    double cashDividend = 0.0;
    double lifetimeTotalProfit = 0.0;
    // Only when every figure behind it is proven and the invested cost is known and positive.
    std::optional<double> lifetimeReturnRate{};
    std::optional<double> cumulativeInvestedCost{};
    bool complete = false;
    // Holdings with an unknown cost plus positions that cannot be proven complete.
    std::int32_t unprovablePositionCount = 0;
    std::int32_t positionCount = 0;

    static constexpr std::string_view kTypeName = "PortfolioLifetimeReturnSummary";
    static constexpr auto fields()
    {
        using common::field;
        using R = PortfolioLifetimeReturnSummary;
        return lkx::common::FieldList{field("holdingProfit", &R::holdingProfit),
                                      field("holdingCost", &R::holdingCost),
                                      field("realizedProfit", &R::realizedProfit),
                                      field("cashDividend", &R::cashDividend),
                                      field("lifetimeTotalProfit", &R::lifetimeTotalProfit),
                                      field("lifetimeReturnRate", &R::lifetimeReturnRate),
                                      field("cumulativeInvestedCost", &R::cumulativeInvestedCost),
                                      field("complete", &R::complete),
                                      field("unprovablePositionCount", &R::unprovablePositionCount),
                                      field("positionCount", &R::positionCount)};
    }
    LKX_RECORD(PortfolioLifetimeReturnSummary)
};

// What an account (or all accounts) earned since the first purchase: holding profit plus realised
// profit plus cash dividends, over the cash ever invested. Stateless; never fails.
//
// Every contribution is on the cash basis. For a listed fund that means: realised profit at the
// raw execution prices (not restated onto the forward-adjusted close basis) and the cash
// dividends of both ledgers added here. The listed-fund daily-profit report works on the
// forward-adjusted basis instead, where the dividend is already inside the price change and is
// not added again; both give the same lifetime profit for the same position.
class PortfolioLifetimeReturnCalculator {
  public:
    static const PortfolioLifetimeReturnCalculator& shared();

    LifetimePositionContribution contribution(std::optional<double> realizedProfit, double cashDividend,
                                              std::optional<double> investedCost, bool complete) const;
    // Complete exactly when both the realised profit and the invested cost are known.
    LifetimePositionContribution exchangeContribution(std::optional<double> realizedProfit, double cashDividend,
                                                      std::optional<double> investedCost) const;
    LifetimePositionContribution fromFund(const FundLifetimeReturnSummary& summary) const;

    // A position without a realised profit cannot be proven, even when it says it is complete:
    // it adds nothing to the realised sum and counts as unprovable, so no rate is given.
    PortfolioLifetimeReturnSummary summarize(double holdingProfit, double holdingCost,
                                             std::int32_t unknownHoldingCostCount,
                                             const std::vector<LifetimePositionContribution>& positions) const;
};

} // namespace lkx::performance
