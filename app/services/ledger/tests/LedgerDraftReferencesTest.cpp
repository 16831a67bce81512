#include "app/models/RegularInvestmentRows.h"
#include "app/models/StoreContext.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"

namespace larkspur::services {
namespace {

using namespace testing;

constexpr std::int64_t kToday = 19010;
constexpr std::int64_t kNowMs = 1'800'000'000'000;

models::FundTransactionDraft openDraft(std::int64_t n, std::int64_t walletN, std::string code, std::int64_t navDay)
{
    auto d = sellDraft(n, walletN);
    d.fundCode = std::move(code);
    d.navDate = navDay;
    d.orderDate = navDay;
    d.confirmationDate = navDay + 1;
    d.replayStatusRaw = "NONE";
    d.readyAt.reset();
    d.notifiedAt.reset();
    d.cancelledAt.reset();
    d.referenceOfficialNav.reset();
    return d;
}

models::FundPositionCycle activeCycle(std::int64_t n, std::int64_t walletN, std::string code)
{
    auto c = fundCycle(n, walletN);
    c.fundCode = std::move(code);
    c.closedAt.reset();
    c.closeReasonRaw.reset();
    c.deletedAt.reset();
    return c;
}

TEST(LedgerFrozenState, DraftsPastTheirNavDayFreezeTheirPositionWhileInPlay)
{
    TempDir dir;
    {
        models::StoreContext context(dir.store());
        auto deletedButReplaying = openDraft(5, 10, "E", kToday - 3);
        deletedButReplaying.deletedAt = 1;
        deletedButReplaying.replayStatusRaw = "PENDING";
        auto cancelledReplayFailed = openDraft(6, 10, "F", kToday - 3);
        cancelledReplayFailed.statusRaw = "CANCELLED";
        cancelledReplayFailed.replayStatusRaw = "FAILED";
        auto cancelled = openDraft(7, 10, "G", kToday - 3);
        cancelled.statusRaw = "CANCELLED";
        cancelled.replayStatusRaw = "COMPLETED";
        auto deleted = openDraft(8, 10, "H", kToday - 3);
        deleted.deletedAt = 1;
        auto noNavDay = openDraft(9, 10, "I", kToday - 3);
        noNavDay.navDate.reset();
        noNavDay.orderDate.reset();
        noNavDay.confirmationDate.reset();
        auto closed = activeCycle(24, 10, "C");
        closed.closedAt = 5;
        LedgerStoreAdapter(context).commit(
            {.cycles = {activeCycle(21, 10, "A"), activeCycle(22, 10, "A"), activeCycle(23, 10, "B"), closed,
                        activeCycle(25, 11, "B")},
             .drafts = {openDraft(1, 10, "A", kToday - 1), openDraft(2, 11, "A", kToday - 1),
                        openDraft(3, 10, "B", kToday), deletedButReplaying, cancelledReplayFailed, cancelled, deleted,
                        noNavDay}});
    }
    models::StoreContext context(dir.store());
    const auto state = LedgerStoreAdapter(context).frozenState(kToday);
    EXPECT_EQ(state.frozenFundCodes, (std::set<std::string>{"A", "E", "F"}));
    EXPECT_EQ(state.frozenWalletIds, (std::set<std::string>{uuid(10), uuid(11)}));
    EXPECT_EQ(state.frozenPositionKeys,
              (std::set<std::string>{uuid(10) + "|A", uuid(11) + "|A", uuid(10) + "|E", uuid(10) + "|F"}));
    // Wallet 10 holds A (twice) and B; only A waits. Wallet 11 holds B, free of its A draft.
    EXPECT_EQ(state.confirmedCoverage,
              (std::map<std::string, LedgerFrozenState::Coverage>{{uuid(10), {.confirmed = 1, .total = 2}},
                                                                  {uuid(11), {.confirmed = 1, .total = 1}}}));
    EXPECT_TRUE(state.isFrozen(uuid(10), "A"));
    EXPECT_FALSE(state.isFrozen(uuid(10), "B"));
    EXPECT_FALSE(state.isFrozen(std::nullopt, "A"));
}

TEST(LedgerDraftReference, TheNavOfTheDraftsDayMakesItReadyAndMovesItsWaitingPeriod)
{
    TempDir dir;
    auto pending = openDraft(1, 10, "A", kToday - 1);
    pending.statusRaw = "PENDING_NAV";
    pending.id = uuid(601); // bound to the fixture period 1
    {
        models::StoreContext context(dir.store());
        LedgerStoreAdapter(context).commit({.drafts = {pending}});
        models::RegularInvestmentRows ri(context);
        ri.stagePlan(plan(1));
        ri.stagePeriod(period(1, 1, 1));
        context.save();
    }
    {
        models::StoreContext context(dir.store());
        LedgerStoreAdapter adapter(context, [] { return kNowMs; });
        // Another day's NAV and an unknown draft change nothing.
        adapter.refreshDraftReference(pending.id, 1.5, kToday - 2);
        adapter.refreshDraftReference(uuid(999), 1.5, kToday - 1);
        EXPECT_FALSE(context.hasChanges());
        EXPECT_EQ(adapter.draft(pending.id), pending);
        adapter.refreshDraftReference(pending.id, 1.5, kToday - 1);
    }
    models::StoreContext context(dir.store());
    auto expected = pending;
    expected.statusRaw = "READY_TO_CONFIRM";
    expected.referenceOfficialNav = 1.5;
    expected.readyAt = kNowMs;
    expected.updatedAt = kNowMs;
    EXPECT_EQ(LedgerStoreAdapter(context).draft(pending.id), expected);
    const auto period = models::RegularInvestmentRows(context).periodByDraftId(pending.id);
    ASSERT_TRUE(period);
    EXPECT_EQ(period->statusRaw, "READY_TO_CONFIRM");
    EXPECT_EQ(period->updatedAt, kNowMs);

    // Again with the same NAV: a new stamp, the first readyAt kept.
    LedgerStoreAdapter later(context, [] { return kNowMs + 5; });
    later.refreshDraftReference(pending.id, 1.5, kToday - 1);
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(later.draft(pending.id)->updatedAt, kNowMs + 5);
    EXPECT_EQ(later.draft(pending.id)->readyAt, kNowMs);
}

// Friday 18999 before 15:00, Monday 19002 a holiday.
constexpr std::int64_t kFriday = 18999;
bool mondayOff(std::int64_t day)
{
    return day == kFriday + 3;
}

TEST(LedgerDraftTradeDates, OpenDraftsGetTheDaysOfTheCurrentHolidaysAndTheirFundsLag)
{
    TempDir dir;
    auto stale = openDraft(1, 10, "000001", kFriday);
    stale.before1500 = true;
    stale.navDate = kFriday + 3; // written before Monday was known as a holiday
    stale.confirmationDate = kFriday + 4;
    stale.statusRaw = "READY_TO_CONFIRM";
    stale.readyAt = 5;
    stale.notifiedAt = 6;
    stale.referenceOfficialNav = 1.1;
    auto qdii = stale;
    qdii.id = uuid(2);
    qdii.operationId = uuid(102);
    qdii.fundCode = "QDII01";
    auto handSet = stale; // right NAV day, a later confirmation day the user chose
    handSet.id = uuid(3);
    handSet.operationId = uuid(103);
    handSet.navDate = kFriday;
    handSet.confirmationDate = kFriday + 7;
    auto noConfirmation = handSet;
    noConfirmation.id = uuid(4);
    noConfirmation.operationId = uuid(104);
    noConfirmation.confirmationDate.reset();
    auto noCutOff = stale;
    noCutOff.id = uuid(5);
    noCutOff.operationId = uuid(105);
    noCutOff.before1500.reset();
    auto cancelled = stale;
    cancelled.id = uuid(6);
    cancelled.operationId = uuid(106);
    cancelled.statusRaw = "CANCELLED";
    {
        models::StoreContext context(dir.store());
        LedgerStoreAdapter(context).commit({.drafts = {stale, qdii, handSet, noConfirmation, noCutOff, cancelled}});
    }
    const auto lag = [](const std::string& code) { return code == "QDII01" ? 2 : 1; };
    models::StoreContext context(dir.store());
    LedgerStoreAdapter adapter(context, [] { return kNowMs; });
    EXPECT_EQ(adapter.repairOpenDraftTradeDates(mondayOff, lag), 3);
    EXPECT_FALSE(context.hasChanges());

    const auto reset = [](models::FundTransactionDraft d, std::int64_t confirmation) {
        d.navDate = kFriday;
        d.confirmationDate = confirmation;
        d.referenceOfficialNav.reset();
        d.statusRaw = "PENDING_NAV";
        d.readyAt.reset();
        d.notifiedAt.reset();
        d.updatedAt = kNowMs;
        return d;
    };
    models::StoreContext reopened(dir.store());
    LedgerStoreAdapter after(reopened, [] { return kNowMs + 1; });
    EXPECT_EQ(after.draft(stale.id), reset(stale, kFriday + 4));
    EXPECT_EQ(after.draft(qdii.id), reset(qdii, kFriday + 5));
    EXPECT_EQ(after.draft(handSet.id), handSet);
    EXPECT_EQ(after.draft(noConfirmation.id), reset(noConfirmation, kFriday + 4));
    EXPECT_EQ(after.draft(noCutOff.id), noCutOff);
    EXPECT_EQ(after.draft(cancelled.id), cancelled);
    EXPECT_EQ(after.repairOpenDraftTradeDates(mondayOff, lag), 0);
}

} // namespace
} // namespace larkspur::services
