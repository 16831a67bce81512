#pragma once

#include "app/domain/ZuzuroVaroDar.h"
#include "app/models/Fund.h"
#include "app/models/Stock.h"
#include "core/holdings/HoldingValueCalculator.h"
#include "core/holdings/PortfolioDayReplayAggregator.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// One holding and its latest quote as the day aggregator's cycle input: exactly one projection,
// the holding on its quote day. Intraday estimates never enter a snapshot. Pure computations,
// except StockLedger::load.
namespace SnapshotDayInputs {

using CycleReplayInput = lkx::holdings::PortfolioDayReplayAggregator::CycleReplayInput;

// Every stock cycle and fact of every account (deleted ones too) as core records, read once per
// recording and shared by all accounts.
struct StockLedger {
    std::vector<lkx::ledger::stock::StockPositionCycle> cycles{};
    std::vector<lkx::ledger::stock::StockTransaction> transactions{};
    // Positions in `transactions` by positionCycleId, in ledger order.
    std::map<std::string, std::vector<std::size_t>> factsByCycle{};

    // A failed read throws the store's error: an unread ledger would value ledger-kept stocks as
    // if they had no facts.
    static StockLedger load(models::StoreContext& context);
    static StockLedger of(std::vector<lkx::ledger::stock::StockPositionCycle> cycles,
                          std::vector<lkx::ledger::stock::StockTransaction> transactions);
};

// The fund's figures at the official NAV; the estimate is left out.
lkx::holdings::HoldingValueResult confirmedCalc(const models::Fund& fund, const domain::ZuzuroVaroDar::FundQuote& quote,
                                                double unitNAV);

// A fund valued at its NAV of `epochDay` (the NAV day).
CycleReplayInput fundCycleInput(const models::Fund& fund, const domain::ZuzuroVaroDar::FundQuote& quote, double unitNAV,
                                std::int64_t epochDay);

// A fund priced on the exchange at `price` on the quote's day.
CycleReplayInput listedFundCycleInput(const models::Fund& fund, const domain::ZuzuroVaroDar::StockQuote& quote,
                                      double price, std::int64_t epochDay);

// A stock through its ledger when one of its live cycles has facts, else from its stored shares
// and cost. Nothing when its ledger gives no cycle covering the day or no projection.
std::optional<CycleReplayInput> stockCycleInput(const models::Stock& stock,
                                                const domain::ZuzuroVaroDar::StockQuote& quote, double price,
                                                std::int64_t epochDay, const StockLedger& ledger);

// A stock without ledger facts: the day's profit runs from the cost on its opening day, from the
// previous close on later days.
CycleReplayInput legacyStockCycleInput(const models::Stock& stock, const domain::ZuzuroVaroDar::StockQuote& quote,
                                       double price, std::int64_t epochDay);

} // namespace SnapshotDayInputs

} // namespace larkspur::services
