#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using P = LedgerCommandPlanner;

namespace {
constexpr std::int64_t kNow = kJan1Ms + 5 * kHourMs;
}

TEST(LedgerDraftCancel, ReleasesTheReservationAndAsksForReplay)
{
    auto sale = draftOf("d1", LedgerTransactionType::SELL, "c1");
    sale.status = LedgerDraftStatus::READY_TO_CONFIRM;
    sale.replayStatus = LedgerReplayStatus::FAILED;
    sale.replayErrorCode = "NAV_HISTORY_INCOMPLETE";

    auto expected = sale;
    expected.status = LedgerDraftStatus::CANCELLED;
    expected.reservedShares = 0.0;
    expected.cancelledAt = kNow;
    expected.replayStatus = LedgerReplayStatus::PENDING;
    expected.replayErrorCode.reset();
    expected.updatedAt = kNow;
    EXPECT_EQ(P::cancelDraft(sale, kNow), expected);

    sale.navDate.reset();
    sale.orderDate.reset();
    EXPECT_EQ(P::cancelDraft(sale, kNow).replayStatus, LedgerReplayStatus::COMPLETED);
}

TEST(LedgerDraftCancel, RefusesAHandledDraft)
{
    const auto draft = draftOf("d1", LedgerTransactionType::BUY);
    EXPECT_REFUSED(P::cancelDraft(cancelledDraft(draft), kNow), LedgerError::kInvalidInput, "待确认记录已处理：d1");
    EXPECT_REFUSED(P::cancelDraft(deleted(draft), kNow), LedgerError::kInvalidInput, "待确认记录已处理：d1");
}

TEST(LedgerDraftReference, OnlyTheNavOfTheDraftsOwnDayApplies)
{
    const auto pending = draftOf("d1", LedgerTransactionType::BUY);
    auto noNavDay = pending;
    noNavDay.navDate.reset();
    struct Case {
        const char* name;
        FundTransactionDraft draft;
        std::optional<double> nav;
        std::optional<std::int64_t> navDate;
    } unchanged[] = {
        {"day one off", pending, 1.5, kJan1 + 1},
        {"no NAV", pending, std::nullopt, kJan1},
        {"no NAV day given", pending, 1.5, std::nullopt},
        {"draft without NAV day", noNavDay, 1.5, kJan1},
    };
    for (const auto& c : unchanged) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::refreshDraftReference(c.draft, c.nav, c.navDate, kNow), c.draft);
    }

    auto ready = pending;
    ready.referenceOfficialNav = 1.5;
    ready.status = LedgerDraftStatus::READY_TO_CONFIRM;
    ready.readyAt = kNow;
    ready.updatedAt = kNow;
    EXPECT_EQ(P::refreshDraftReference(pending, 1.5, kJan1, kNow), ready);

    // Already ready, or cancelled: the NAV is refreshed, status and readiness stay.
    auto again = ready;
    again.referenceOfficialNav = 1.6;
    again.updatedAt = kNow + 1;
    EXPECT_EQ(P::refreshDraftReference(ready, 1.6, kJan1, kNow + 1), again);
    const auto cancelled = cancelledDraft(pending);
    const auto refreshed = P::refreshDraftReference(cancelled, 1.6, kJan1, kNow);
    EXPECT_EQ(refreshed.status, LedgerDraftStatus::CANCELLED);
    EXPECT_EQ(refreshed.referenceOfficialNav, 1.6);
    EXPECT_FALSE(refreshed.readyAt);
}

TEST(LedgerReplayMark, StampsStatusAndCode)
{
    auto draft = deleted(draftOf("d1", LedgerTransactionType::BUY));
    draft.replayStatus = LedgerReplayStatus::PENDING;

    const auto failed = P::markReplay(draft, LedgerReplayStatus::FAILED, "NAV_HISTORY_INCOMPLETE", kNow);
    auto expected = draft;
    expected.replayStatus = LedgerReplayStatus::FAILED;
    expected.replayErrorCode = "NAV_HISTORY_INCOMPLETE";
    expected.updatedAt = kNow;
    EXPECT_EQ(failed, expected);

    const auto completed = P::markReplay(failed, LedgerReplayStatus::COMPLETED, std::nullopt, kNow + 1);
    EXPECT_EQ(completed.replayStatus, LedgerReplayStatus::COMPLETED);
    EXPECT_FALSE(completed.replayErrorCode);
    EXPECT_EQ(completed.status, draft.status);

    EXPECT_REFUSED(P::markReplay(draft, LedgerReplayStatus::NONE, std::nullopt, kNow), LedgerError::kInvalidInput,
                   "无效的回放状态：NONE");
}
