#include "app/services/stockledger/StockSpreadQueries.h"

#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockPositionMetrics.h"
#include "marketdata/infrastructure/OperationCancelled.h"

namespace larkspur::services {

std::optional<domain::StockRangeFetchPayload> fetchNormalizableRange(const StockRangeFetcher& fetch,
                                                                     const std::string& normalizedSecid,
                                                                     std::int64_t fromEpochDay, std::int64_t toEpochDay,
                                                                     std::stop_token stop)
{
    domain::StockRangeFetchPayload payload;
    try {
        payload = fetch(normalizedSecid, fromEpochDay, toEpochDay, stop);
    } catch (const lkx::marketdata::infrastructure::OperationCancelled&) {
        throw;
    } catch (...) {
        // A failed fetch leaves the series unknown; callers show no figure.
        return std::nullopt;
    }
    if (!payload.normalizeExecutionPrice)
        return std::nullopt;
    return payload;
}

std::optional<CycleSpreads> StockSpreadQuery::run(std::stop_token stop) const
{
    if (!fetch)
        return std::nullopt;
    const auto payload = fetchNormalizableRange(fetch, normalizedSecid, fromEpochDay, toEpochDay, stop);
    if (!payload)
        return std::nullopt;
    CycleSpreads spreads;
    for (const auto& [cycle, facts] : cycles) {
        auto spread =
            lkx::ledger::stock::StockPositionMetrics::realizedSpread(cycle, facts, payload->normalizeExecutionPrice);
        if (!spread)
            return std::nullopt;
        spreads[cycle.id] = *spread;
    }
    return spreads;
}

std::optional<double> totalSpread(const std::optional<CycleSpreads>& spreads)
{
    if (!spreads)
        return std::nullopt;
    double sum = 0.0;
    for (const auto& [id, value] : *spreads)
        sum += value;
    return lkx::ledger::LedgerRounding::money(sum);
}

} // namespace larkspur::services
