#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::performance {

// What one fund has earned for one account over its whole life in the ledger. The position,
// realised and total figures are present only when every one of them is proven from the ledger;
// the dividend figures and the invested cost stand on their own.
struct FundLifetimeReturnSummary {
    // Shares still held times the NAV, over the open cycles.
    std::optional<double> positionMarketValue{};
    std::optional<double> unrealizedPositionProfit{};
    std::optional<double> realizedSellProfit{};
    double cumulativeCashDividend = 0.0;
    std::int32_t cashDividendCount = 0;
    std::int32_t reinvestDividendCount = 0;
    // Realised + unrealised + cash dividends.
    std::optional<double> lifetimeTotalProfit{};
    bool lifetimeComplete = false;
    std::optional<double> cumulativeInvestedCost{};
    // The day of the NAV used, as passed in.
    std::optional<std::int64_t> priceEpochDay{};

    static constexpr std::string_view kTypeName = "FundLifetimeReturnSummary";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundLifetimeReturnSummary;
        return lkx::common::FieldList{field("positionMarketValue", &R::positionMarketValue),
                                      field("unrealizedPositionProfit", &R::unrealizedPositionProfit),
                                      field("realizedSellProfit", &R::realizedSellProfit),
                                      field("cumulativeCashDividend", &R::cumulativeCashDividend),
                                      field("cashDividendCount", &R::cashDividendCount),
                                      field("reinvestDividendCount", &R::reinvestDividendCount),
                                      field("lifetimeTotalProfit", &R::lifetimeTotalProfit),
                                      field("lifetimeComplete", &R::lifetimeComplete),
                                      field("cumulativeInvestedCost", &R::cumulativeInvestedCost),
                                      field("priceEpochDay", &R::priceEpochDay)};
    }
    LKX_RECORD(FundLifetimeReturnSummary)
};

// Lifetime figures of a fund position on the cash basis: sells at their net proceeds, cash
// dividends added on their own. Stateless; never fails (a cycle that cannot be replayed makes
// the figures incomplete instead).
class FundLifetimeReturnCalculator {
  public:
    static const FundLifetimeReturnCalculator& shared();

    // The account's live cycles of the fund and their live transactions, the holding valued at
    // latestNav (ignored unless positive and finite).
    FundLifetimeReturnSummary forNavFund(const std::string& walletId, const std::string& fundCode,
                                         const std::vector<ledger::FundPositionCycle>& cycles,
                                         const std::vector<ledger::FundTransaction>& transactions,
                                         std::optional<double> latestNav,
                                         std::optional<std::int64_t> priceEpochDay) const;

    // Only the dividend figures, over every live transaction given (the caller filters).
    FundLifetimeReturnSummary dividendFacts(const std::vector<ledger::FundTransaction>& transactions) const;

    // Cash invested from the earliest cycle whose opening baseline has a known cost: that cost
    // plus every later purchase. Absent when a baseline or a purchase has no known cost.
    std::optional<double> cumulativeInvestedCost(const std::vector<ledger::FundPositionCycle>& cycles,
                                                 const std::vector<ledger::FundTransaction>& transactions) const;
};

} // namespace lkx::performance
