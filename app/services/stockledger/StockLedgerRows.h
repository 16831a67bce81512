#pragma once

#include "app/models/StockPositionCycleDO.h"
#include "app/models/StockTransactionDO.h"
#include "core/ledger/LedgerEnums.h"
#include "core/ledger/stock/StockLedgerEnums.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The stock ledger's rules over stored rows, shared by the service's commands and queries. Pure:
// rows in, values out.
namespace larkspur::services::stockrows {

using Cycles = std::vector<models::StockPositionCycleDO>;
using Facts = std::vector<models::StockTransactionDO>;
using CoreFacts = std::vector<lkx::ledger::stock::StockTransaction>;

lkx::ledger::stock::StockPositionCycle core(const models::StockPositionCycleDO& row);
lkx::ledger::stock::StockTransaction core(const models::StockTransactionDO& row);
CoreFacts core(const Facts& rows);
// Every fact of the list by its cycle id, soft-deleted ones included, in list order.
std::map<std::string, CoreFacts> coreFactsByCycle(const Facts& facts);

// The live facts of the list that belong to the cycle, in list order.
Facts factsOfCycle(const std::string& cycleId, const Facts& facts);
// The memo as given when anything but white space and line breaks is in it.
std::optional<std::string> keptMemo(const std::optional<std::string>& memo);
// The UTC day of the cycle's close instant.
std::optional<std::int64_t> closeDay(const models::StockPositionCycleDO& cycle);
// The core's first day of the cycle over the given facts.
std::optional<std::int64_t> cycleStartEpochDay(const models::StockPositionCycleDO& cycle, const Facts& facts);
// The shares held just before `fact`: the opening shares moved by every buy and sell that comes
// before it by day, then event sequence. Unrounded.
double sellableShares(const models::StockPositionCycleDO& cycle, const Facts& cycleFacts,
                      const models::StockTransactionDO& fact);
// The smallest trade day of the facts.
std::optional<std::int64_t> earliestTradeDay(const Facts& facts);

// New row objects the commit writes onto the stored row with the same id.
models::StockPositionCycleDO makeClosedCycle(const models::StockPositionCycleDO& cycle, std::int64_t closedAt);
models::StockPositionCycleDO tombstoneCycle(const models::StockPositionCycleDO& cycle, std::int64_t at);
// A fact already soft-deleted keeps its deletion instant.
models::StockTransactionDO tombstoneFact(const models::StockTransactionDO& fact, std::int64_t at);

// Exact and case-sensitive; nothing for any other text.
std::optional<lkx::ledger::LedgerCloseReason> closeReason(const std::optional<std::string>& raw);

} // namespace larkspur::services::stockrows
