#include "app/services/ledger/LedgerStoreAdapter.h"

#include "app/models/StoreContext.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"

#include <functional>
#include <sqlite3.h>

namespace larkspur::services {
namespace {

using namespace testing;

LedgerChange oneOfEach()
{
    return LedgerChange{.cycles = {fundCycle(1, 10)},
                        .transactions = {buyRow(2, 10, 1)},
                        .drafts = {sellDraft(3, 10)},
                        .stockCycles = {stockCycle(4, 10)},
                        .stockTransactions = {stockBuy(5, 10, 4)}};
}

TEST(LedgerStoreAdapter, ACommitIsSavedOnceAndReadsBackAfterReopen)
{
    TempDir dir;
    const auto change = oneOfEach();
    {
        models::StoreContext context(dir.store());
        LedgerStoreAdapter(context).commit(change);
        EXPECT_FALSE(context.hasChanges());
    }
    models::StoreContext context(dir.store());
    LedgerStoreAdapter adapter(context);
    EXPECT_EQ(adapter.cycles(), change.cycles);
    EXPECT_EQ(adapter.transactions(), change.transactions);
    EXPECT_EQ(adapter.drafts(), change.drafts);
    EXPECT_EQ(adapter.stockCycles(), change.stockCycles);
    EXPECT_EQ(adapter.stockTransactions(), change.stockTransactions);
    // The fixture cycle is soft-deleted; reads by id and by cycle still see it.
    EXPECT_EQ(adapter.cycle(uuid(1)), change.cycles[0]);
    EXPECT_EQ(adapter.transactionsOfCycle(uuid(1)), change.transactions);
    EXPECT_TRUE(adapter.transactionsOfCycle(uuid(99)).empty());
    EXPECT_EQ(adapter.stockTransactionsOfCycle(uuid(4)), change.stockTransactions);
    EXPECT_FALSE(adapter.draft(uuid(99)));
}

TEST(LedgerStoreAdapter, AStoredRowTakesTheIncomingValuesButKeepsItsSettlementAccount)
{
    TempDir dir;
    models::StoreContext context(dir.store());
    LedgerStoreAdapter adapter(context);
    auto stored = buyRow(2, 10, 1);
    stored.deletedAt = 42;
    auto storedDraft = sellDraft(3, 10);
    adapter.commit({.transactions = {stored}, .drafts = {storedDraft}});

    auto first = buyRow(2, 10, 1);
    first.settlementAccountId = "settle-2";
    first.memo = "first";
    auto second = first;
    second.memo = "second";
    second.syncRevision = 9;
    auto incomingDraft = sellDraft(3, 10);
    incomingDraft.settlementAccountId.reset();
    incomingDraft.statusRaw = "CANCELLED";
    incomingDraft.deletedAt = 7;
    adapter.commit({.transactions = {first, second}, .drafts = {incomingDraft}});

    models::StoreContext reopened(dir.store());
    LedgerStoreAdapter after(reopened);
    ASSERT_EQ(after.transactions().size(), 1U);
    auto expected = second;
    expected.settlementAccountId = "settle-1";
    // The incoming row clears the soft delete; the last row with the id wins.
    EXPECT_EQ(after.transactions()[0], expected);
    auto expectedDraft = incomingDraft;
    expectedDraft.settlementAccountId = "settle-1";
    EXPECT_EQ(after.draft(uuid(3)), expectedDraft);
}

TEST(LedgerStoreAdapter, ARefusedRowSavesNothingAndDiscardsWhatWasPending)
{
    struct Case {
        const char* name;
        std::function<void(LedgerChange&)> spoil;
        const char* reasonPart;
    };
    const std::vector<Case> cases{
        {"lower-case transaction type", [](auto& c) { c.transactions[0].typeRaw = "sell"; }, "typeRaw“sell”"},
        {"transaction wallet id", [](auto& c) { c.transactions[0].walletId = "wallet-1"; }, "walletId“wallet-1”"},
        {"transaction cycle id", [](auto& c) { c.transactions[0].positionCycleId = ""; }, "positionCycleId"},
        {"allocation source", [](auto& c) { c.transactions[0].fifoAllocations[0].sourceType = "reinvest"; },
         "sourceType“reinvest”"},
        {"core refuses a BUY without shares", [](auto& c) { c.transactions[0].shares.reset(); }, "shares"},
        {"draft status", [](auto& c) { c.drafts[0].statusRaw = "READY"; }, "statusRaw“READY”"},
        {"empty replay status", [](auto& c) { c.drafts[0].replayStatusRaw = ""; }, "replayStatusRaw"},
        {"draft id", [](auto& c) { c.drafts[0].id = "draft"; }, "id“draft”"},
        {"cycle opening type", [](auto& c) { c.cycles[0].openingTypeRaw = "existing_holding"; }, "openingTypeRaw"},
        {"cycle completeness", [](auto& c) { c.cycles[0].historyCompletenessRaw = "partial"; }, "partial"},
        {"stock cycle close reason", [](auto& c) { c.stockCycles[0].closeReasonRaw = "CLOSED"; }, "CLOSED"},
        {"stock cycle baseline", [](auto& c) { c.stockCycles[0].openingShares = -1; }, ""},
        {"stock fact type", [](auto& c) { c.stockTransactions[0].typeRaw = "sell"; }, "typeRaw“sell”"},
        {"stock fact price basis", [](auto& c) { c.stockTransactions[0].priceBasisRaw = ""; }, "priceBasisRaw"},
        {"stock fact cycle id", [](auto& c) { c.stockTransactions[0].positionCycleId = "x"; }, "positionCycleId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        {
            models::StoreContext context(dir.store());
            auto change = oneOfEach();
            c.spoil(change);
            // Pending work of someone else in the same context.
            context.upsert(wallet(10));
            try {
                LedgerStoreAdapter(context).commit(change);
                ADD_FAILURE() << "commit accepted";
            } catch (const LedgerStoreError& e) {
                EXPECT_EQ(e.kind(), LedgerStoreError::Kind::validation);
                EXPECT_EQ(std::string(e.what()), "账本校验失败：" + e.reason());
                EXPECT_NE(e.reason().find(c.reasonPart), std::string::npos) << e.reason();
            }
            EXPECT_FALSE(context.hasChanges());
            context.save();
        }
        models::StoreContext context(dir.store());
        LedgerStoreAdapter adapter(context);
        EXPECT_TRUE(adapter.cycles().empty());
        EXPECT_TRUE(adapter.transactions().empty());
        EXPECT_TRUE(adapter.drafts().empty());
        EXPECT_TRUE(adapter.stockCycles().empty());
        EXPECT_TRUE(adapter.stockTransactions().empty());
        EXPECT_TRUE(context.fetch<models::Wallet>().empty());
    }
}

TEST(LedgerStoreAdapter, StockRowsAndRegularInvestmentRowsAreWrittenInTheSameSave)
{
    TempDir dir;
    {
        models::StoreContext context(dir.store());
        LedgerStoreAdapter(context).commit(
            {.stockTransactions = {stockBuy(5, 10, 4)},
             .riPlans = {plan(1), plan(2)},
             .riRevisions = {revision(11, 1, 1), revision(12, 2, 1)},
             .riPeriods = {riPeriod(21, 1, 1, uuid(621)), riPeriod(22, 2, 1, uuid(622))}});
    }
    auto replaced = stockBuy(5, 10, 4);
    replaced.operationId = uuid(555);
    replaced.createdAt = 1;
    auto revised = revision(13, 1, 1); // same natural key as revision 11
    revised.amount = 800;
    {
        models::StoreContext context(dir.store());
        LedgerStoreAdapter(context).commit(
            {.stockTransactions = {replaced}, .riRevisions = {revised}, .removedRiPlanIds = {uuid(2)}});
    }
    models::StoreContext context(dir.store());
    // A stock fact takes everything but its id, creation time and operation included.
    EXPECT_EQ(LedgerStoreAdapter(context).stockTransactions(), std::vector{replaced});
    EXPECT_EQ(context.count<models::RegularInvestmentPlanDO>(), 1);
    EXPECT_EQ(context.count<models::RegularInvestmentPeriodDO>(), 1);
    const auto revisions = context.fetch<models::RegularInvestmentScheduleRevisionDO>();
    ASSERT_EQ(revisions.size(), 1U);
    EXPECT_EQ(revisions[0].id, uuid(11));
    EXPECT_EQ(revisions[0].amount, 800);
}

LedgerChange regularInvestmentChange()
{
    auto paused = revision(12, 1, 2); // took effect long ago, and its predecessor is not in the change
    paused.planStatusRaw = "PAUSED";
    paused.effectiveFromDate = 19'050;
    return LedgerChange{.transactions = {buyRow(2, 10, 1)},
                        .riPlans = {plan(1)},
                        .riRevisions = {revision(11, 1, 1), paused},
                        .riPeriods = {riPeriod(21, 1, 1, uuid(621))}};
}

TEST(LedgerStoreAdapter, SoundRegularInvestmentRowsAreWrittenWithTheLedgerRows)
{
    TempDir dir;
    const auto change = regularInvestmentChange();
    {
        models::StoreContext context(dir.store());
        LedgerStoreAdapter(context).commit(change);
    }
    models::StoreContext context(dir.store());
    EXPECT_EQ(LedgerStoreAdapter(context).transactions(), change.transactions);
    EXPECT_EQ(context.fetch<models::RegularInvestmentPlanDO>(), change.riPlans);
    EXPECT_EQ(context.fetch<models::RegularInvestmentScheduleRevisionDO>({.orderBy = "rowid"}), change.riRevisions);
    EXPECT_EQ(context.fetch<models::RegularInvestmentPeriodDO>(), change.riPeriods);
}

// Plans are checked first, then periods, then revisions, each after the ledger rows; the first
// refusal is reported with the core's message and nothing of the change is written, neither now
// nor by a later save of the same context.
TEST(LedgerStoreAdapter, ARefusedRegularInvestmentRowSavesNothing)
{
    struct Case {
        const char* name;
        std::function<void(LedgerChange&)> spoil;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"blank fund name", [](auto& c) { c.riPlans[0].fundNameSnapshot = " "; },
         "fundNameSnapshot must not be blank (detail view relies on it without a holding)"},
        {"plan before period",
         [](auto& c) {
             c.riPlans[0].nextPeriodIndex = 0;
             c.riPeriods[0].periodIndex = 0;
         },
         "nextPeriodIndex(0) must be >= 1"},
        {"plan status text", [](auto& c) { c.riPlans[0].statusRaw = "paused"; },
         "RegularInvestmentPlan " + uuid(1) + " 的 statusRaw“paused”不是可识别的取值"},
        {"plan wallet id", [](auto& c) { c.riPlans[0].walletId = "wallet-1"; },
         "RegularInvestmentPlan " + uuid(1) + " 的 walletId“wallet-1”不是有效的 UUID"},
        {"period draft id", [](auto& c) { c.riPeriods[0].draftId = "draft"; },
         "RegularInvestmentPeriod " + uuid(21) + " 的 draftId“draft”不是有效的 UUID"},
        {"waiting period without a draft", [](auto& c) { c.riPeriods[0].draftId.reset(); },
         "WAITING_NAV requires draftId and forbids transactionId/cancelReason"},
        {"period before revision",
         [](auto& c) {
             c.riPeriods[0].expectedNavDate = 19'005;
             c.riRevisions[0].amount = 0;
         },
         "pricing date order must satisfy actualOrderDate(19006) <= expectedNavDate(19005)"},
        {"cancel reason text",
         [](auto& c) {
             c.riPeriods[0].statusRaw = "CANCELLED";
             c.riPeriods[0].cancelReasonRaw = "SKIPPED";
         },
         "RegularInvestmentPeriod " + uuid(21) + " 的 cancelReasonRaw“SKIPPED”不是可识别的取值"},
        {"revision amount", [](auto& c) { c.riRevisions[1].amount = 0.001; }, "amount(0.001) exceeds 2 decimals"},
        {"first revision off its start", [](auto& c) { c.riRevisions[0].effectiveFromDate = 19'001; },
         "first revision effectiveFromDate(19001) must equal startDate(19000)"},
        {"weekly on Saturday", [](auto& c) { c.riRevisions[0].deductionDay = 6; },
         "WEEKLY deductionDay(6) must be in 1..5 (Mon-Fri)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        {
            models::StoreContext context(dir.store());
            auto change = regularInvestmentChange();
            c.spoil(change);
            context.upsert(wallet(10));
            try {
                LedgerStoreAdapter(context).commit(change);
                ADD_FAILURE() << "commit accepted";
            } catch (const LedgerStoreError& e) {
                EXPECT_EQ(e.kind(), LedgerStoreError::Kind::validation);
                EXPECT_EQ(std::string(e.what()), "账本校验失败：" + c.reason);
            }
            // An unrelated commit afterwards saves only its own row.
            LedgerStoreAdapter(context).commit({.stockTransactions = {stockBuy(5, 10, 4)}});
        }
        models::StoreContext context(dir.store());
        EXPECT_EQ(LedgerStoreAdapter(context).stockTransactions().size(), 1U);
        EXPECT_TRUE(LedgerStoreAdapter(context).transactions().empty());
        EXPECT_TRUE(context.fetch<models::Wallet>().empty());
        EXPECT_EQ(context.count<models::RegularInvestmentPlanDO>(), 0);
        EXPECT_EQ(context.count<models::RegularInvestmentScheduleRevisionDO>(), 0);
        EXPECT_EQ(context.count<models::RegularInvestmentPeriodDO>(), 0);
    }
}

TEST(LedgerStoreAdapter, AnEmptyCommitSavesWhatIsPending)
{
    TempDir dir;
    {
        models::StoreContext context(dir.store());
        context.upsert(wallet(1));
        LedgerStoreAdapter(context).commit({});
    }
    models::StoreContext context(dir.store());
    EXPECT_EQ(context.fetch<models::Wallet>().size(), 1U);
}

// A stored row that cannot be read back: its look-up fails instead of reporting "none", and the
// commit writes nothing rather than a second copy.
TEST(LedgerStoreAdapter, AFailedLookUpFailsTheCommit)
{
    TempDir dir;
    {
        models::StoreContext context(dir.store());
        LedgerStoreAdapter(context).commit({.transactions = {buyRow(2, 10, 1)}});
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.store().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(db, "UPDATE FundTransaction SET fifoAllocations = 'not json'", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    models::StoreContext context(dir.store());
    context.upsert(wallet(10));
    auto incoming = buyRow(2, 10, 1);
    incoming.memo = "again";
    try {
        LedgerStoreAdapter(context).commit({.transactions = {incoming}});
        ADD_FAILURE() << "commit accepted";
    } catch (const LedgerStoreError& e) {
        EXPECT_EQ(e.kind(), LedgerStoreError::Kind::saveFailed);
        EXPECT_EQ(std::string(e.what()).rfind("账本保存失败：", 0), 0U);
    }
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(context.count<models::FundTransaction>(), 1);
    EXPECT_TRUE(context.fetch<models::Wallet>().empty());
}

} // namespace
} // namespace larkspur::services
