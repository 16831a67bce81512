#pragma once

#include "core/holdings/DailyCycleProjection.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/testsupport/LedgerBuilders.h"
#include "core/ledger/testsupport/StockBuilders.h"
#include "core/performance/FundDailyProfitReport.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Builders for the daily-profit and lifetime tests, on top of the ledger's record builders.
namespace lkx::performance::fixtures {

using namespace lkx::ledger::fixtures;
using holdings::DailyCycleProjection;
using ledger::stock::StockPositionCycle;
using ledger::stock::StockPriceBasis;
using ledger::stock::StockTransaction;
using ledger::stock::StockTransactionType;
using Report = FundDailyProfitReport::Report;
using Contribution = FundDailyProfitReport::Contribution;
using ProjectedContribution = FundDailyProfitReport::ProjectedContribution;
using UnknownDaysContribution = FundDailyProfitReport::UnknownDaysContribution;

inline DailyCycleProjection projection(std::string key, std::int64_t day, double effectiveShares,
                                       std::optional<double> todayProfit, double dividendAdjustment = 0.0,
                                       bool carried = false)
{
    DailyCycleProjection p;
    p.cycleKey = std::move(key);
    p.epochDay = day;
    p.effectiveShares = effectiveShares;
    p.endingShares = effectiveShares;
    p.todayProfit = todayProfit;
    p.dividendAdjustment = dividendAdjustment;
    p.dividendAdjustmentCarried = carried;
    p.realizedProfitDelta = 0.0;
    return p;
}

// A purchase priced on `day` at `nav` with no fee: the gross amount buys shares at the NAV.
inline ledger::FundTransaction pricedBuy(std::string id, std::string cycleId, std::int64_t day, double shares,
                                         double nav)
{
    auto t = buy(std::move(id), std::move(cycleId), day, shares, ledger::LedgerRounding::money(shares * nav));
    t.confirmedNav = nav;
    t.fee = 0.0;
    return t;
}

inline ledger::FundTransaction pricedSell(std::string id, std::string cycleId, std::int64_t day, double shares,
                                          double nav, double fee = 0.0)
{
    auto t = sell(std::move(id), std::move(cycleId), day, shares);
    t.confirmedNav = nav;
    t.grossRedemptionAmount = ledger::LedgerRounding::money(shares * nav);
    t.fee = fee;
    t.netProceeds = ledger::LedgerRounding::money(*t.grossRedemptionAmount - fee);
    return t;
}

inline std::vector<std::int64_t> daysBetween(std::int64_t from, std::int64_t to)
{
    std::vector<std::int64_t> days;
    for (std::int64_t d = from; d <= to; ++d)
        days.push_back(d);
    return days;
}

inline StockPositionCycle stockCycle(std::string id, std::string secid, std::string walletId = "w1")
{
    auto c = ledger::stock::fixtures::noneCycle(std::move(id), std::move(secid));
    c.walletId = std::move(walletId);
    c.openedAt = beijingMs(19000, 10);
    return c;
}

inline StockTransaction stockFact(std::string id, std::string cycleId, std::string secid, StockTransactionType type,
                                  std::int64_t day, std::int64_t sequence = 1)
{
    return ledger::stock::fixtures::fact(type, std::move(id), day, sequence, std::move(cycleId), std::move(secid));
}

inline StockTransaction stockTrade(std::string id, std::string cycleId, std::string secid, StockTransactionType type,
                                   std::int64_t day, double quantity, double price,
                                   StockPriceBasis basis = StockPriceBasis::QFQ_NORMALIZED, std::int64_t sequence = 1)
{
    auto f = stockFact(std::move(id), std::move(cycleId), std::move(secid), type, day, sequence);
    f.quantity = quantity;
    f.price = price;
    f.priceBasis = basis;
    return f;
}

inline const FundDailyProfitReport::Row* rowOf(const Report& report, std::int64_t day)
{
    for (const auto& row : report.rows)
        if (row.epochDay == day)
            return &row;
    return nullptr;
}

} // namespace lkx::performance::fixtures
