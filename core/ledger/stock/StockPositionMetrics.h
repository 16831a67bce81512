#pragma once

#include "core/common/Record.h"
#include "core/ledger/stock/ExecutionPriceNormalizer.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <optional>
#include <span>

namespace lkx::ledger::stock {

// A cycle's end state replayed at average cost.
struct FinancialTerminal {
    double realizedSpread = 0.0;
    // Never below 0.
    double remainingShares = 0.0;
    // Never below 0.
    double remainingCostAmount = 0.0;

    static constexpr std::string_view kTypeName = "FinancialTerminal";
    static constexpr auto fields()
    {
        using common::field;
        using R = FinancialTerminal;
        return lkx::common::FieldList{field("realizedSpread", &R::realizedSpread),
                                      field("remainingShares", &R::remainingShares),
                                      field("remainingCostAmount", &R::remainingCostAmount)};
    }
    LKX_RECORD(FinancialTerminal)
};

// Summaries of one stock cycle from the cycle and the facts given (not filtered by cycle id).
// Never fails: input it cannot use gives nothing.
struct StockPositionMetrics {
    // Cash put in: the baseline cost plus quantity x price of every live buy, money-rounded.
    // Nothing when a buy's cash cannot be known, including a buy whose price was stored on the
    // forward-adjusted basis (that price is not what was paid).
    static std::optional<double> cashInvestedCost(const StockPositionCycle& cycle,
                                                  std::span<const StockTransaction> facts);
    static std::optional<std::int64_t> clearingEpochDay(const StockPositionCycle& cycle,
                                                        std::span<const StockTransaction> facts);
    // Cash of the live dividends, money-rounded.
    static double cumulativeDividend(std::span<const StockTransaction> facts);
    static double terminalShares(const StockPositionCycle& cycle, std::span<const StockTransaction> facts);
    static std::optional<FinancialTerminal> financialTerminal(const StockPositionCycle& cycle,
                                                              std::span<const StockTransaction> facts,
                                                              const ExecutionPriceNormalizer& normalizeExecutionPrice);
    static std::optional<double> realizedSpread(const StockPositionCycle& cycle,
                                                std::span<const StockTransaction> facts,
                                                const ExecutionPriceNormalizer& normalizeExecutionPrice);
};

} // namespace lkx::ledger::stock
