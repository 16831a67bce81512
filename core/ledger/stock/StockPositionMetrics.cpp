#include "core/ledger/stock/StockPositionMetrics.h"

#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockCycleIntervalResolver.h"
#include "core/ledger/stock/StockFactOrder.h"

#include <cmath>

namespace lkx::ledger::stock {

namespace {

double round2(double v)
{
    return LedgerRounding::money(v);
}
double round4(double v)
{
    return LedgerRounding::shares(v);
}

bool positive(std::optional<double> v)
{
    return v && std::isfinite(*v) && *v > 0.0;
}

std::optional<double> executionPrice(const StockTransaction& fact, const ExecutionPriceNormalizer& normalize)
{
    if (!fact.price)
        return std::nullopt;
    if (fact.priceBasis == StockPriceBasis::QFQ_NORMALIZED)
        return fact.price;
    if (!normalize)
        return std::nullopt;
    return normalize(fact.tradeDate, *fact.price);
}

} // namespace

std::optional<double> StockPositionMetrics::cashInvestedCost(const StockPositionCycle& cycle,
                                                             std::span<const StockTransaction> facts)
{
    double total = 0.0;
    if (cycle.openingType != LedgerOpeningType::NONE) {
        if (cycle.openingCostAmount)
            total = *cycle.openingCostAmount;
        else if (cycle.openingCostPrice)
            total = round2(*cycle.openingCostPrice * cycle.openingShares);
        else
            return std::nullopt;
    }
    for (const auto& f : facts) {
        if (f.isDeleted() || f.type != StockTransactionType::BUY)
            continue;
        if (!positive(f.quantity) || !positive(f.price))
            return std::nullopt;
        // Only a raw execution price is the cash that was paid.
        if (f.priceBasis != StockPriceBasis::RAW_EXECUTION)
            return std::nullopt;
        total += *f.quantity * *f.price;
    }
    return round2(total);
}

std::optional<std::int64_t> StockPositionMetrics::clearingEpochDay(const StockPositionCycle& cycle,
                                                                   std::span<const StockTransaction> facts)
{
    return StockCycleIntervalResolver::clearingEpochDay(cycle, facts);
}

double StockPositionMetrics::cumulativeDividend(std::span<const StockTransaction> facts)
{
    double total = 0.0;
    for (const auto& f : facts)
        if (!f.isDeleted() && f.type == StockTransactionType::CASH_DIVIDEND)
            total += f.cashAmount.value_or(0.0);
    return round2(total);
}

double StockPositionMetrics::terminalShares(const StockPositionCycle& cycle, std::span<const StockTransaction> facts)
{
    return StockCycleIntervalResolver::terminalShares(cycle, facts);
}

std::optional<FinancialTerminal>
StockPositionMetrics::financialTerminal(const StockPositionCycle& cycle, std::span<const StockTransaction> facts,
                                        const ExecutionPriceNormalizer& normalizeExecutionPrice)
{
    if (cycle.openingType != LedgerOpeningType::NONE && !cycle.openingCostPrice)
        return std::nullopt;
    double shares = cycle.openingShares;
    double cost = cycle.openingCostAmount.value_or(0.0);
    double spread = 0.0;
    if (!std::isfinite(shares) || shares < -kShareEpsilon)
        return std::nullopt;

    for (const auto* f : StockFactOrder::live(facts)) {
        if (f->type == StockTransactionType::CASH_DIVIDEND)
            continue;
        if (!f->quantity)
            return std::nullopt;
        const double quantity = round4(*f->quantity);
        if (!std::isfinite(quantity) || !(quantity > 0.0))
            return std::nullopt;
        if (f->type == StockTransactionType::SELL && quantity > shares + kShareEpsilon)
            return std::nullopt;
        const std::optional<double> price = executionPrice(*f, normalizeExecutionPrice);
        if (!positive(price))
            return std::nullopt;
        if (f->type == StockTransactionType::BUY) {
            cost = round2(cost + quantity * *price);
            shares = round4(shares + quantity);
            continue;
        }
        if (shares <= kShareEpsilon)
            return std::nullopt;
        spread += quantity * (*price - cost / shares);
        cost = round2(cost * (shares - quantity) / shares);
        shares = round4(shares - quantity);
    }
    const double remainingCost = round2(cost);
    return FinancialTerminal{round2(spread), shares < 0.0 ? 0.0 : shares, remainingCost < 0.0 ? 0.0 : remainingCost};
}

std::optional<double> StockPositionMetrics::realizedSpread(const StockPositionCycle& cycle,
                                                           std::span<const StockTransaction> facts,
                                                           const ExecutionPriceNormalizer& normalizeExecutionPrice)
{
    const auto terminal = financialTerminal(cycle, facts, normalizeExecutionPrice);
    if (!terminal)
        return std::nullopt;
    return terminal->realizedSpread;
}

} // namespace lkx::ledger::stock
