#pragma once

#include "app/models/StoreContext.h"
#include "app/models/tests/StoreTestSupport.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/snapshots/PortfolioSnapshotService.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace larkspur::services::testing {

using namespace larkspur::models::testing;

// Epoch days of one week: 2024-10-04 is a Friday.
inline constexpr std::int64_t kFri = 20000;
inline constexpr std::int64_t kSat = 20001;
inline constexpr std::int64_t kMon = 20003;
inline constexpr std::int64_t kTue = 20004;
inline constexpr std::int64_t kWed = 20005;

// 10:00 in China on an epoch day, as epoch milliseconds.
inline constexpr std::int64_t atTen(std::int64_t day)
{
    return day * 86'400'000 + 2 * 3'600'000;
}

inline models::Wallet account(std::int64_t n, double cash = 0.0)
{
    auto w = wallet(n);
    w.availableBalance = cash;
    return w;
}

inline models::Fund navFund(std::int64_t n, std::int64_t walletN, std::string code, double shares,
                            std::optional<double> costPrice)
{
    auto f = fund(n, walletN);
    f.code = std::move(code);
    f.shares = shares;
    f.costPrice = costPrice;
    return f;
}

inline models::Stock heldStock(std::int64_t n, std::int64_t walletN, std::string secid, double shares,
                               std::optional<double> costPrice, std::optional<std::int64_t> openingDate = std::nullopt)
{
    auto s = stock(n, walletN);
    s.secid = std::move(secid);
    s.shares = shares;
    s.costPrice = costPrice;
    s.openingDate = openingDate;
    return s;
}

inline domain::ZuzuroVaroDar::FundQuote navQuote(std::string code, std::optional<std::int64_t> navDay,
                                                 std::optional<double> unitNAV, std::optional<double> changeRate)
{
    domain::ZuzuroVaroDar::FundQuote q;
    q.code = std::move(code);
    if (navDay)
        q.navDate = *navDay * 86'400'000 - 8 * 3'600'000; // 00:00 in China
    q.unitNAV = unitNAV;
    q.navChangeRate = changeRate;
    // Estimates never enter a snapshot.
    q.estimateNAV = 99.0;
    q.estimateChangeRate = 50.0;
    return q;
}

inline domain::ZuzuroVaroDar::StockQuote stockQuote(std::string secid, std::optional<std::int64_t> quoteDay,
                                                    std::optional<double> latest, std::optional<double> previousClose)
{
    domain::ZuzuroVaroDar::StockQuote q;
    q.secid = std::move(secid);
    if (quoteDay)
        q.quoteTime = atTen(*quoteDay);
    q.latest = latest;
    q.previousClose = previousClose;
    return q;
}

// The inputs of one recording, with a clock and a holiday list the test sets.
struct Recording {
    std::vector<models::Wallet> wallets;
    std::vector<models::Fund> funds;
    std::vector<models::Stock> stocks;
    PortfolioSnapshotService::FundQuotes fundQuotes;
    PortfolioSnapshotService::StockQuotes stockQuotes;
    PortfolioSnapshotService::ListedFundSecids listedFundSecids;
    std::set<std::string> frozenWalletIds;
    std::int64_t nowMs = atTen(kTue);
    std::set<std::int64_t> holidays;
    std::vector<std::string> log;

    PortfolioSnapshotService::Environment environment()
    {
        auto calendar =
            std::make_shared<PlatformTradingCalendar>([this](std::int64_t day) { return holidays.contains(day); });
        return {.clock = {.nowMs = [this] { return nowMs; }, .calendar = std::move(calendar)},
                .info = [this](const std::string& line) { log.push_back(line); }};
    }

    PortfolioSnapshotService::RecordResult run(models::StoreContext& context)
    {
        return PortfolioSnapshotService::recordToday(context, wallets, funds, stocks, fundQuotes, stockQuotes,
                                                     listedFundSecids, frozenWalletIds, environment());
    }
};

inline std::optional<models::PortfolioSnapshot> accountRow(models::StoreContext& context, std::int64_t walletN,
                                                           std::int64_t day)
{
    PortfolioSnapshotService service(context);
    for (auto& row : service.fetchAll("account", uuid(walletN)))
        if (row.tradeDate == day)
            return row;
    return std::nullopt;
}

inline std::optional<models::PortfolioSnapshot> allRow(models::StoreContext& context, std::int64_t day)
{
    PortfolioSnapshotService service(context);
    for (auto& row : service.fetchAll("all", std::nullopt))
        if (row.tradeDate == day)
            return row;
    return std::nullopt;
}

} // namespace larkspur::services::testing
