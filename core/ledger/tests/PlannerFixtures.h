#pragma once

// Small hand-checked records for the command planner's tests: one account "w1", fund "000001".
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"
#include "core/ledger/LedgerError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::ledger::fixtures {

inline constexpr const char* kWallet = "w1";
inline constexpr const char* kFund = "000001";
// 2024-01-01 00:00 UTC and its epoch day.
inline constexpr std::int64_t kJan1Ms = 1'704'067'200'000;
inline constexpr std::int64_t kJan1 = 19723;
inline constexpr std::int64_t kHourMs = 3'600'000;

inline FundPositionCycle cycleOf(std::string id, LedgerOpeningType type = LedgerOpeningType::NONE,
                                 double openingShares = 0.0)
{
    FundPositionCycle c{.id = std::move(id), .walletId = kWallet, .fundCode = kFund};
    c.fundId = "f1";
    c.openingType = type;
    c.openingShares = openingShares;
    c.openedAt = kJan1Ms;
    return c;
}

inline FundPositionCycle closed(FundPositionCycle c, LedgerCloseReason reason = LedgerCloseReason::CLEARED,
                                std::int64_t at = kJan1Ms + 1)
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

inline FundTransaction buyOf(std::string id, std::string cycleId, std::int64_t day, double shares, double gross,
                             double nav)
{
    FundTransaction t{.id = id,
                      .operationId = "op-" + id,
                      .walletId = kWallet,
                      .fundCode = kFund,
                      .positionCycleId = std::move(cycleId),
                      .type = LedgerTransactionType::BUY};
    t.sourceDraftId = "d-" + id;
    t.orderDate = day;
    t.navDate = day;
    t.confirmationDate = day + 1;
    t.confirmedNav = nav;
    t.shares = shares;
    t.grossAmount = gross;
    t.fee = 0.0;
    t.sharesSource = SharesSource::USER_CONFIRMED;
    t.createdAt = kJan1Ms + day;
    t.updatedAt = t.createdAt;
    return t;
}

inline FundTransaction sellOf(std::string id, std::string cycleId, std::int64_t day, double shares, double nav,
                              std::optional<double> fee = 0.0)
{
    FundTransaction t{.id = id,
                      .operationId = "op-" + id,
                      .walletId = kWallet,
                      .fundCode = kFund,
                      .positionCycleId = std::move(cycleId),
                      .type = LedgerTransactionType::SELL};
    t.sourceDraftId = "d-" + id;
    t.orderDate = day;
    t.navDate = day;
    t.confirmationDate = day + 1;
    t.confirmedNav = nav;
    t.shares = shares;
    t.fee = fee;
    t.sharesSource = SharesSource::USER_CONFIRMED;
    t.createdAt = kJan1Ms + day;
    t.updatedAt = t.createdAt;
    return t;
}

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

// Asserts a refusal by code and machine message.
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
