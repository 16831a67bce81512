#pragma once

// The one set of stock ledger record builders for tests and benchmarks: account "w1", security
// "1.600000" unless given, cycle "c1" unless given, operation ids "op-<id>".
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace lkx::ledger::stock::fixtures {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
// 10:00 Beijing time on an epoch day.
inline constexpr std::int64_t atTen(std::int64_t day)
{
    return day * kMsPerDay + 2 * 3'600'000;
}

inline StockPositionCycle noneCycle(std::string id = "c1", std::string secid = "1.600000")
{
    StockPositionCycle c;
    c.id = std::move(id);
    c.walletId = "w1";
    c.secid = std::move(secid);
    return c;
}

inline StockPositionCycle baselineCycle(std::string id, LedgerOpeningType type, double shares,
                                        std::optional<double> costPrice, std::optional<std::int64_t> openingDate,
                                        std::optional<std::int64_t> anchor = std::nullopt)
{
    StockPositionCycle c = noneCycle(std::move(id));
    c.openingType = type;
    c.openingShares = shares;
    c.openingCostPrice = costPrice;
    if (costPrice)
        c.openingCostAmount = LedgerRounding::money(shares * *costPrice);
    c.openingDate = openingDate;
    c.approximationStartEpochDay = anchor;
    return c;
}

// A fact of the type on `day` with no figures yet.
inline StockTransaction fact(StockTransactionType type, std::string id, std::int64_t day, std::int64_t sequence,
                             std::string cycleId = "c1", std::string secid = "1.600000")
{
    StockTransaction f;
    f.id = std::move(id);
    f.operationId = "op-" + f.id;
    f.walletId = "w1";
    f.secid = std::move(secid);
    f.positionCycleId = std::move(cycleId);
    f.type = type;
    f.tradeDate = day;
    f.eventSequence = sequence;
    return f;
}

inline StockTransaction trade(StockTransactionType type, std::string id, std::int64_t day, std::int64_t sequence,
                              double quantity, double price, std::string cycleId = "c1")
{
    StockTransaction f = fact(type, std::move(id), day, sequence, std::move(cycleId));
    f.quantity = quantity;
    f.price = price;
    return f;
}

inline StockTransaction buy(std::string id, std::int64_t day, std::int64_t sequence, double quantity, double price,
                            std::string cycleId = "c1")
{
    return trade(StockTransactionType::BUY, std::move(id), day, sequence, quantity, price, std::move(cycleId));
}

inline StockTransaction sell(std::string id, std::int64_t day, std::int64_t sequence, double quantity, double price,
                             std::string cycleId = "c1")
{
    return trade(StockTransactionType::SELL, std::move(id), day, sequence, quantity, price, std::move(cycleId));
}

inline StockTransaction dividend(std::string id, std::int64_t day, std::int64_t sequence, double cash,
                                 std::string cycleId = "c1")
{
    StockTransaction f = fact(StockTransactionType::CASH_DIVIDEND, std::move(id), day, sequence, std::move(cycleId));
    f.cashAmount = cash;
    return f;
}

inline StockTransaction qfq(StockTransaction f)
{
    f.priceBasis = StockPriceBasis::QFQ_NORMALIZED;
    return f;
}

inline StockTransaction deleted(StockTransaction f)
{
    f.deletedAt = 1;
    return f;
}

} // namespace lkx::ledger::stock::fixtures
