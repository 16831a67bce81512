#pragma once

#include "app/domain/MarketDataAdapterRecords.h"
#include "core/ledger/stock/ExecutionPriceNormalizer.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace larkspur::services {

// A security's forward-adjusted daily closes over a range of days with the execution-price
// normaliser of that series. Blocking (it goes to the network), so it runs on a worker; a failure
// is thrown.
using StockRangeFetcher = std::function<domain::StockRangeFetchPayload(
    const std::string& normalizedSecid, std::int64_t fromEpochDay, std::int64_t toEpochDay, std::stop_token stop)>;

// The fetched payload when it carries a normaliser. A cancellation is rethrown; any other failure
// leaves the series unknown and gives nothing, as does a payload without a normaliser.
std::optional<domain::StockRangeFetchPayload> fetchNormalizableRange(const StockRangeFetcher& fetch,
                                                                     const std::string& normalizedSecid,
                                                                     std::int64_t fromEpochDay, std::int64_t toEpochDay,
                                                                     std::stop_token stop);

// The days of a listed fund's adjusted series and the normaliser of its execution prices.
struct ExchangeFundQfqPayload {
    std::vector<std::int64_t> pricedDays;
    lkx::ledger::stock::ExecutionPriceNormalizer normalize;
};

// Realised spread of each cycle of one holding, by cycle id.
using CycleSpreads = std::map<std::string, double>;

// Everything the realised spread of one holding needs. The store is read on the GUI thread when
// the query is made; `run` only fetches prices and calls the core, so it can go to a worker.
struct StockSpreadQuery {
    std::string normalizedSecid;
    std::int64_t fromEpochDay = 0;
    std::int64_t toEpochDay = 0;
    // The holding's cycles in their order, each with every stored fact of it; soft-deleted facts
    // stay in (the core metric skips them).
    std::vector<std::pair<lkx::ledger::stock::StockPositionCycle, std::vector<lkx::ledger::stock::StockTransaction>>>
        cycles;
    StockRangeFetcher fetch;

    // One entry per cycle; nothing when the fetch fails, its payload has no normaliser or the core
    // cannot compute any one cycle.
    std::optional<CycleSpreads> run(std::stop_token stop) const;
};

// The money-rounded sum of the cycle spreads; nothing for nothing.
std::optional<double> totalSpread(const std::optional<CycleSpreads>& spreads);

// The two questions the lifetime-return service asks the stock ledger.
class StockLedgerQueries {
  public:
    virtual ~StockLedgerQueries() = default;
    // GUI thread. Nothing without a range fetcher, for an unknown holding, a holding without
    // cycles or live facts, or a secid that does not normalise for replay.
    virtual std::optional<StockSpreadQuery> realizedSpreadQuery(const std::string& stockId) const = 0;
    // Any thread, blocking; reads no store row. Nothing without a range fetcher, for a secid that
    // does not normalise, a failed fetch or a payload without a normaliser.
    virtual std::optional<ExchangeFundQfqPayload> exchangeFundQfqPayload(const std::string& secid,
                                                                         std::int64_t fromEpochDay,
                                                                         std::int64_t toEpochDay,
                                                                         std::stop_token stop) const = 0;
};

} // namespace larkspur::services
