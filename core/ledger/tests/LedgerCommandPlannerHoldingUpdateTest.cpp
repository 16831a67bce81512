#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using P = LedgerCommandPlanner;

namespace {

constexpr std::int64_t kToday = kJan1 + 30;
constexpr const char* kViolation = "LEDGER_COMPLETE_OPENING_VIOLATION";

FundTransaction withOrderDay(FundTransaction t, std::optional<std::int64_t> order, std::optional<std::int64_t> nav,
                             std::optional<std::int64_t> confirmation)
{
    t.orderDate = order;
    t.navDate = nav;
    t.confirmationDate = confirmation;
    return t;
}

} // namespace

TEST(LedgerOpeningDateBound, FirstLiveTransactionOfTheCycleAtMostToday)
{
    const auto t = buyOf("t1", "c1", kJan1, 1.0, 1.0, 1.0);
    struct Case {
        const char* name;
        std::vector<FundTransaction> transactions;
        std::int64_t bound;
    } cases[] = {
        {"no transactions", {}, kToday},
        {"order day first", {withOrderDay(t, kJan1 + 5, kJan1 + 6, kJan1 + 7)}, kJan1 + 5},
        {"NAV day without order day", {withOrderDay(t, std::nullopt, kJan1 + 6, kJan1 + 7)}, kJan1 + 6},
        {"confirmation day last", {withOrderDay(t, std::nullopt, std::nullopt, kJan1 + 7)}, kJan1 + 7},
        {"undated is skipped", {withOrderDay(t, std::nullopt, std::nullopt, std::nullopt)}, kToday},
        {"earliest of several", {withOrderDay(t, kJan1 + 9, {}, {}), withOrderDay(t, kJan1 + 3, {}, {})}, kJan1 + 3},
        {"deleted skipped", {deleted(withOrderDay(t, kJan1 + 3, {}, {}))}, kToday},
        {"other cycle skipped", {buyOf("t2", "c2", kJan1, 1.0, 1.0, 1.0)}, kToday},
        {"future transaction capped by today", {withOrderDay(t, kToday + 3, {}, {})}, kToday},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::openingDateUpperBound("c1", c.transactions, kToday), c.bound);
    }
}

TEST(LedgerHoldingUpdate, OpeningDateRules)
{
    auto existing = cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 100.0);
    existing.openingDate = kJan1 - 100;
    const std::vector<FundTransaction> history{withOrderDay(buyOf("t1", "c1", kJan1, 1, 1, 1), kJan1 + 10, {}, {})};
    // Calibrated at 2024-01-01 17:00 UTC, which is already 2 January in China.
    auto calibrated = cycleOf("c2", LedgerOpeningType::CALIBRATED, 100.0);
    calibrated.openedAt = kJan1Ms + 17 * kHourMs;
    auto calibratedAtZero = calibrated;
    calibratedAtZero.openedAt = 0;

    struct Case {
        const char* name;
        FundPositionCycle cycle;
        std::int64_t openingDate;
        const char* message; // nullptr: accepted
    } cases[] = {
        {"replaces an existing date", existing, kJan1 - 10, nullptr},
        {"equal to the first transaction", existing, kJan1 + 10, nullptr},
        {"after the first transaction", existing, kJan1 + 11, "持有起始日不能晚于该周期第一笔交易"},
        {"opened by first buy", cycleOf("c1"), kJan1, "真实首笔买入周期的持有起始日由交易记录确定"},
        {"calibration day", calibrated, kJan1 + 1, nullptr},
        {"before calibration day", calibrated, kJan1, "校准周期的持有起始日不能早于校准日"},
        {"calibrated without instant", calibratedAtZero, kJan1 - 1000, nullptr},
        {"today", calibrated, kToday, nullptr},
        {"after today", calibrated, kToday + 1, "持有起始日不能晚于今天"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto call = [&] {
            return P::updateHoldingCycle(c.cycle, kWallet, c.openingDate, kToday, {}, history, {});
        };
        if (c.message) {
            EXPECT_REFUSED(call(), kViolation, c.message);
            continue;
        }
        auto expected = c.cycle;
        expected.openingDate = c.openingDate;
        EXPECT_EQ(call(), expected);
    }
}

TEST(LedgerHoldingUpdate, MovesUnderTheAccountGuard)
{
    const auto existing = cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 100.0);
    EXPECT_EQ(P::updateHoldingCycle(existing, kWallet, std::nullopt, kToday, {}, {}, {}), existing);

    auto moved = existing;
    moved.walletId = "w2";
    moved.openingDate = kJan1;
    EXPECT_EQ(P::updateHoldingCycle(existing, "w2", kJan1, kToday, {existing}, {}, {}), moved);

    EXPECT_REFUSED(P::updateHoldingCycle(existing, "w2", std::nullopt, kToday, {}, {},
                                         {draftOf("d1", LedgerTransactionType::SELL, "c1")}),
                   LedgerError::kAccountMoveDenied, "已有交易或待确认记录，所属账户不可修改");
}
