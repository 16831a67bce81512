#pragma once

// The one set of fund ledger record builders for tests and benchmarks: account "w1", fund "000001",
// cycle ids as given, operation ids "op-<id>". Each builder fills what a record needs to be one of
// its kind; a test sets the figures its case is about on the copy it gets.
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"
#include "core/ledger/LedgerError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace lkx::ledger::fixtures {

inline constexpr const char* kWallet = "w1";
inline constexpr const char* kFund = "000001";
// 2024-01-01 00:00 UTC and its epoch day.
inline constexpr std::int64_t kJan1Ms = 1'704'067'200'000;
inline constexpr std::int64_t kJan1 = 19723;
inline constexpr std::int64_t kHourMs = 3'600'000;

// The instant of hh:00 Beijing time on China day `day`.
constexpr std::int64_t beijingMs(std::int64_t day, int hour)
{
    return day * 86'400'000 + (hour - 8) * 3'600'000LL;
}

// ---- cycles ------------------------------------------------------------------------------------

// A cycle of nothing yet, opened at 10:00 on day 19000.
inline FundPositionCycle cycle(std::string id, std::string fundCode = kFund, std::string walletId = kWallet)
{
    FundPositionCycle c;
    c.id = std::move(id);
    c.walletId = std::move(walletId);
    c.fundCode = std::move(fundCode);
    c.openedAt = beijingMs(19000, 10);
    return c;
}

// A cycle of holding "f1" opened at the start of kJan1, the command planner's accounts.
inline FundPositionCycle cycleOf(std::string id, LedgerOpeningType type = LedgerOpeningType::NONE,
                                 double openingShares = 0.0)
{
    FundPositionCycle c = cycle(std::move(id));
    c.fundId = "f1";
    c.openingType = type;
    c.openingShares = openingShares;
    c.openedAt = kJan1Ms;
    return c;
}

// A cycle of `openingShares` (costing `openingCostAmount` when known) opened at `openedAt`.
inline FundPositionCycle openingCycle(double openingShares, std::optional<double> openingCostAmount = std::nullopt,
                                      std::optional<std::int64_t> openingDate = std::nullopt, std::int64_t openedAt = 1,
                                      std::string id = "c1")
{
    FundPositionCycle c = cycle(std::move(id));
    c.openingShares = openingShares;
    c.openingCostAmount = openingCostAmount;
    c.openingDate = openingDate;
    c.openedAt = openedAt;
    return c;
}

inline FundPositionCycle closed(FundPositionCycle c, LedgerCloseReason reason = LedgerCloseReason::CLEARED,
                                std::optional<std::int64_t> at = kJan1Ms + 1)
{
    c.closedAt = at;
    c.closeReason = reason;
    return c;
}

template <class R> R deleted(R r, std::int64_t at = kJan1Ms + 2)
{
    r.deletedAt = at;
    return r;
}

// ---- confirmed transactions --------------------------------------------------------------------

// A fact of the type in the cycle, priced on `navDate` (the ex-dividend day of a cash dividend
// goes in separately).
inline FundTransaction tx(std::string id, std::string cycleId, LedgerTransactionType type,
                          std::optional<std::int64_t> navDate = std::nullopt)
{
    FundTransaction t;
    t.id = std::move(id);
    t.operationId = "op-" + t.id;
    t.walletId = kWallet;
    t.fundCode = kFund;
    t.positionCycleId = std::move(cycleId);
    t.type = type;
    t.navDate = navDate;
    return t;
}

// A fact of the type in cycle "c1" confirmed on `confirmationDate` and created at `createdAt`, the
// order the replay and FIFO walks go by.
inline FundTransaction confirmedTx(std::string id, LedgerTransactionType type,
                                   std::optional<std::int64_t> confirmationDate, std::int64_t createdAt = 0)
{
    FundTransaction t = tx(std::move(id), "c1", type);
    t.confirmationDate = confirmationDate;
    t.createdAt = createdAt;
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

// A trade the user confirmed from draft "d-<id>": ordered and priced on `day`, confirmed the day
// after, no fee.
inline FundTransaction confirmedTrade(std::string id, std::string cycleId, LedgerTransactionType type, std::int64_t day,
                                      double shares, double nav)
{
    FundTransaction t = tx(id, std::move(cycleId), type, day);
    t.sourceDraftId = "d-" + id;
    t.orderDate = day;
    t.confirmationDate = day + 1;
    t.confirmedNav = nav;
    t.shares = shares;
    t.fee = 0.0;
    t.sharesSource = SharesSource::USER_CONFIRMED;
    t.createdAt = kJan1Ms + day;
    t.updatedAt = t.createdAt;
    return t;
}

inline FundTransaction buyOf(std::string id, std::string cycleId, std::int64_t day, double shares, double gross,
                             double nav)
{
    FundTransaction t = confirmedTrade(std::move(id), std::move(cycleId), LedgerTransactionType::BUY, day, shares, nav);
    t.grossAmount = gross;
    return t;
}

inline FundTransaction sellOf(std::string id, std::string cycleId, std::int64_t day, double shares, double nav,
                              std::optional<double> fee = 0.0)
{
    FundTransaction t =
        confirmedTrade(std::move(id), std::move(cycleId), LedgerTransactionType::SELL, day, shares, nav);
    t.fee = fee;
    return t;
}

// ---- drafts ------------------------------------------------------------------------------------

// A draft ordered and priced on kJan1 with the one figure its type needs.
inline FundTransactionDraft draftOf(std::string id, LedgerTransactionType type,
                                    std::optional<std::string> cycleId = std::nullopt)
{
    FundTransactionDraft d{.id = id, .operationId = "op-" + id, .walletId = kWallet, .fundCode = kFund};
    d.positionCycleId = std::move(cycleId);
    d.type = type;
    d.orderDate = kJan1;
    d.navDate = kJan1;
    if (type == LedgerTransactionType::BUY)
        d.grossAmount = 1000.0;
    if (type == LedgerTransactionType::SELL)
        d.shares = 10.0, d.reservedShares = 10.0;
    if (type == LedgerTransactionType::DIVIDEND_REINVEST)
        d.addedShares = 1.0;
    if (type == LedgerTransactionType::CASH_DIVIDEND)
        d.cashDividendAmount = 1.0;
    d.createdAt = kJan1Ms;
    d.updatedAt = kJan1Ms;
    return d;
}

inline FundTransactionDraft cancelledDraft(FundTransactionDraft d)
{
    d.status = LedgerDraftStatus::CANCELLED;
    return d;
}

// ---- refusals ----------------------------------------------------------------------------------

// The refusal a call throws, or nothing when it returns.
template <class F> std::optional<LedgerError> refusalOf(F&& call)
{
    try {
        call();
    } catch (const LedgerError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace lkx::ledger::fixtures

// Asserts a refusal by code and machine message (a gtest assertion: include gtest first).
#define EXPECT_REFUSED(call, expectedCode, expectedMessage)                                                            \
    do {                                                                                                               \
        const auto refusal_ = ::lkx::ledger::fixtures::refusalOf([&] { (void)(call); });                               \
        if (!refusal_) {                                                                                               \
            ADD_FAILURE() << "no refusal from " #call;                                                                 \
        } else {                                                                                                       \
            EXPECT_EQ(refusal_->code(), expectedCode);                                                                 \
            EXPECT_EQ(refusal_->message(), expectedMessage);                                                           \
        }                                                                                                              \
    } while (0)
