#pragma once

#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <optional>
#include <string>

// Small builders for hand-checked cycle fixtures.
namespace lkx::ledger::fixtures {

// The instant of hh:00 Beijing time on China day `day`.
constexpr std::int64_t beijingMs(std::int64_t day, int hour)
{
    return day * 86'400'000 + (hour - 8) * 3'600'000LL;
}

inline FundPositionCycle cycle(std::string id, std::string fundCode = "000001", std::string walletId = "w1")
{
    FundPositionCycle c;
    c.id = std::move(id);
    c.walletId = std::move(walletId);
    c.fundCode = std::move(fundCode);
    c.openedAt = beijingMs(19000, 10);
    return c;
}

inline FundTransaction tx(std::string id, std::string cycleId, LedgerTransactionType type,
                          std::optional<std::int64_t> navDate = std::nullopt)
{
    FundTransaction t;
    t.id = std::move(id);
    t.operationId = "op-" + t.id;
    t.walletId = "w1";
    t.fundCode = "000001";
    t.positionCycleId = std::move(cycleId);
    t.type = type;
    t.navDate = navDate;
    return t;
}

inline FundTransaction buy(std::string id, std::string cycleId, std::int64_t navDate, double shares,
                           std::optional<double> gross = std::nullopt)
{
    FundTransaction t = tx(std::move(id), std::move(cycleId), LedgerTransactionType::BUY, navDate);
    t.shares = shares;
    t.grossAmount = gross;
    return t;
}

inline FundTransaction sell(std::string id, std::string cycleId, std::int64_t navDate, double shares)
{
    FundTransaction t = tx(std::move(id), std::move(cycleId), LedgerTransactionType::SELL, navDate);
    t.shares = shares;
    return t;
}

inline FundTransaction reinvest(std::string id, std::string cycleId, std::int64_t navDate, std::int64_t exDate,
                                double addedShares, std::optional<double> amount = std::nullopt)
{
    FundTransaction t = tx(std::move(id), std::move(cycleId), LedgerTransactionType::DIVIDEND_REINVEST, navDate);
    t.addedShares = addedShares;
    t.exDividendDate = exDate;
    t.dividendAmount = amount;
    return t;
}

inline FundTransaction cashDividend(std::string id, std::string cycleId, std::optional<std::int64_t> exDate,
                                    std::optional<double> amount)
{
    FundTransaction t = tx(std::move(id), std::move(cycleId), LedgerTransactionType::CASH_DIVIDEND);
    t.exDividendDate = exDate;
    t.cashDividendAmount = amount;
    return t;
}

} // namespace lkx::ledger::fixtures
