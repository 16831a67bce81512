#include "StoreTestSupport.h"
#include "app/models/LedgerRebuildTaskRows.h"
#include "app/models/MaintenanceRows.h"
#include "app/models/RegularInvestmentRows.h"
#include "app/models/SnapshotRows.h"
#include "app/models/Sqlite.h"
#include "app/models/StoreLog.h"
#include "app/models/StoredLedgerConversion.h"
#include "core/ledger/LedgerError.h"

#include <gtest/gtest.h>

using namespace larkspur::models;
using namespace larkspur::models::testing;
namespace ledger = lkx::ledger;

namespace {

ledger::LedgerRebuildTask task(std::int64_t n, std::string fingerprint = "ledger-rebuild",
                               std::optional<std::string> fundCode = "000001")
{
    return ledger::LedgerRebuildTask{.taskId = uuid(n),
                                     .walletId = uuid(1),
                                     .fundCode = std::move(fundCode),
                                     .fromEpochDay = 19000,
                                     .throughEpochDay = 19010,
                                     .basisFingerprint = std::move(fingerprint),
                                     .createdAt = n,
                                     .updatedAt = n};
}

} // namespace

TEST(LedgerRebuildTaskRows, OneRowPerAccountRangeAndBasis)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        LedgerRebuildTaskRows tasks(context);
        tasks.upsert(task(10));
        tasks.upsert(task(11, "ledger-rebuild", "1.600000")); // raised by another holding: same key
        tasks.upsert(task(12, "venue-rebuild"));
        auto running = task(12, "venue-rebuild");
        running.status = ledger::LedgerRebuildStatus::RUNNING;
        tasks.upsert(running);
    }
    StoreContext reopened(dir.store());
    LedgerRebuildTaskRows tasks(reopened);
    const auto all = tasks.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].taskId, uuid(11));
    EXPECT_EQ(all[0].fundCode, "1.600000");
    EXPECT_EQ(all[1].basisFingerprint, "venue-rebuild");
}

// A task a stopped process left RUNNING is queued again when the store opens.
TEST(LedgerRebuildTaskRows, ATaskLeftRunningIsPendingAfterReopen)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        LedgerRebuildTaskRows tasks(context);
        auto running = task(10);
        running.status = ledger::LedgerRebuildStatus::RUNNING;
        tasks.upsert(running);
        auto done = task(11, "venue-rebuild");
        done.status = ledger::LedgerRebuildStatus::COMPLETED;
        tasks.upsert(done);
        EXPECT_TRUE(tasks.pendingOrFailed().empty());
    }
    std::vector<std::string> lines;
    setStoreLogSink([&](const std::string& line) { lines.push_back(line); });
    StoreContext reopened(dir.store());
    setStoreLogSink({});
    LedgerRebuildTaskRows tasks(reopened);
    const auto pending = tasks.pendingOrFailed(uuid(1));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].taskId, uuid(10));
    EXPECT_EQ(pending[0].status, ledger::LedgerRebuildStatus::PENDING);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(tasks.pendingOrFailed(uuid(2)).empty());
}

TEST(LedgerRebuildTaskRows, AnUnreadableStatusRunsAgainAndOlderCompletedDuplicatesArePruned)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
    }
    {
        // Rows as an older build could leave them: a mixed-case status, and several rows of one key.
        StoreContext context(dir.store());
        auto mixed = rebuildTask(20);
        mixed.statusRaw = "Running";
        mixed.dedupKey = "k1";
        context.insert(mixed);
        for (std::int64_t at : {1, 3, 2}) {
            auto row = rebuildTask(30 + at);
            row.statusRaw = "COMPLETED";
            row.dedupKey = "k2";
            row.updatedAt = at;
            context.insert(row);
        }
        context.save();
    }
    StoreContext reopened(dir.store());
    LedgerRebuildTaskRows tasks(reopened);
    const auto pending = tasks.pendingOrFailed();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].taskId, uuid(20));
    const auto k2 = reopened.fetch<LedgerRebuildTaskDO>({.where = "dedupKey = ?", .params = {std::string("k2")}});
    ASSERT_EQ(k2.size(), 1u);
    EXPECT_EQ(k2[0].updatedAt, 3);
}

TEST(LedgerRebuildTaskRows, ATaskWhoseIdsAreNoUuidsIsRefusedAndNothingIsWritten)
{
    TempDir dir;
    StoreContext context(dir.store());
    LedgerRebuildTaskRows tasks(context);
    tasks.upsert(task(10));
    auto bad = task(11);
    bad.walletId = "wallet-1";
    EXPECT_THROW(tasks.upsert(bad), ledger::LedgerError);
    bad = task(10);
    bad.taskId = "task-1";
    EXPECT_THROW(tasks.upsert(bad), ledger::LedgerError);
    EXPECT_EQ(tasks.all().size(), 1u);
    EXPECT_FALSE(context.hasChanges());
}

TEST(MigrationMarker, OneRowUpsertedByKey)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        MaintenanceRows rows(context);
        EXPECT_FALSE(rows.isMigrated(9));
        rows.upsertMigrationMarker(8, 100);
        rows.upsertMigrationMarker(9, 200);
        context.save();
    }
    StoreContext reopened(dir.store());
    MaintenanceRows rows(reopened);
    EXPECT_EQ(reopened.count<LedgerMigrationState>(), 1);
    EXPECT_TRUE(rows.isMigrated(9));
    EXPECT_EQ(rows.migrationMarker()->migratedAt, 200);
}

TEST(MigrationMarker, AnEmptyVersionDoesNotCountAndLegacyDuplicatesCollapse)
{
    TempDir dir;
    StoreContext context(dir.store());
    for (auto version : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{8}}) {
        LedgerMigrationState marker{.key = "ledger-migration", .migratedSchemaVersion = version};
        context.insert(marker);
    }
    context.save();
    MaintenanceRows rows(context);
    EXPECT_FALSE(rows.isMigrated(9));
    rows.upsertMigrationMarker(9, 1);
    context.save();
    EXPECT_EQ(context.count<LedgerMigrationState>(), 1);
    EXPECT_TRUE(rows.isMigrated(9));
}

TEST(SavingsBlob, ReplacedByTheRestoredSectionOrByNothing)
{
    TempDir dir;
    StoreContext context(dir.store());
    MaintenanceRows rows(context);
    EXPECT_FALSE(rows.savingsBlob());
    rows.replaceSavingsBlob(std::string(R"({"accounts":[1]})"), 5);
    rows.replaceSavingsBlob(std::string(R"({"accounts":[2]})"), 6);
    context.save();
    EXPECT_EQ(context.count<SavingsBackupBlobDO>(), 1);
    EXPECT_EQ(rows.savingsBlob()->sectionJSON, R"({"accounts":[2]})");
    rows.replaceSavingsBlob(std::nullopt, 7);
    context.save();
    EXPECT_FALSE(rows.savingsBlob());
}

TEST(BackfillState, CreatedOnFirstUseClearedWithEveryRowOfTheAccount)
{
    TempDir dir;
    StoreContext context(dir.store());
    MaintenanceRows rows(context);
    auto state = rows.backfillState(uuid(1));
    EXPECT_NE(state.storeId, 0);
    EXPECT_EQ(state, HistoricalBackfillState{.scopeID = uuid(1)});
    state.lastAttemptAt = 5;
    state.setLastFailureIssues({{.failureCode = "NAV_RANGE_INCOMPLETE"}});
    context.update(state);
    context.save();
    EXPECT_EQ(rows.backfillState(uuid(1)), state);

    HistoricalBackfillState duplicate{.scopeID = uuid(1)};
    context.insert(duplicate);
    rows.clearBackfillState(uuid(1));
    context.save();
    EXPECT_EQ(context.count<HistoricalBackfillState>(), 0);
}

TEST(SnapshotWriter, OneRowPerKeyRewrittenInPlace)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        SnapshotWriter snapshots(context);
        snapshots.upsertByKey(snapshot(1, 1, 20161));
        auto again = snapshot(2, 1, 20161);
        again.totalAssets = 1;
        again.createdAt = 99;
        again.updatedAt = 100;
        const auto stored = snapshots.upsertByKey(again);
        EXPECT_EQ(stored.id, uuid(1));
        snapshots.upsertByKey(snapshot(3, 1, 20162));
        snapshots.upsertByKey(snapshot(4, std::nullopt, 20161));
        context.save();
    }
    StoreContext reopened(dir.store());
    SnapshotRows snapshots(reopened);
    const auto rows = snapshots.fetchAll("account", uuid(1));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, uuid(1));
    EXPECT_EQ(rows[0].revision, 2);
    EXPECT_EQ(rows[0].createdAt, 1'700'000'000'000);
    EXPECT_EQ(rows[0].updatedAt, 100);
    EXPECT_EQ(rows[0].totalAssets, 1);
    EXPECT_EQ(rows[1].tradeDate, 20162);
    const auto all = snapshots.fetchAll("all", std::nullopt);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].uniqueKey, "all||2025-03-14");
    EXPECT_EQ(snapshots.fetchByUniqueKey(all[0].uniqueKey), all[0]);
}

// Trade days are market days, not local midnights: the machine's zone plays no part.
TEST(SnapshotWriter, TheTradeDayDoesNotMoveWithTheMachinesZone)
{
    TempDir dir;
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
    {
        StoreContext context(dir.store());
        SnapshotWriter(context).upsertByKey(snapshot(1, 1, 20161));
        context.save();
    }
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    StoreContext reopened(dir.store());
    const auto rows = SnapshotRows(reopened).fetchAll("account", uuid(1));
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tradeDate, 20161);
    EXPECT_EQ(rows[0].uniqueKey, PortfolioSnapshot::makeUniqueKey("account", uuid(1), 20161));
}

TEST(SnapshotWriter, ReplacingARangeDeletesOnlyThatScopesDays)
{
    TempDir dir;
    StoreContext context(dir.store());
    SnapshotWriter snapshots(context);
    for (std::int64_t day = 20000; day < 20005; ++day) {
        snapshots.upsertByKey(snapshot(day, 1, day));
        snapshots.upsertByKey(snapshot(day + 100, std::nullopt, day));
    }
    EXPECT_EQ(snapshots.removeRange("account", uuid(1), 20001, 20003), 3);
    context.save();
    EXPECT_EQ(snapshots.fetchAll("account", uuid(1)).size(), 2u);
    EXPECT_EQ(snapshots.fetchAll("all", std::nullopt).size(), 5u);
}

TEST(RegularInvestmentRows, StagingMatchesByNaturalKeyAndKeepsTheStoredId)
{
    TempDir dir;
    StoreContext context(dir.store());
    RegularInvestmentRows rows(context);
    rows.stagePlan(plan(1));
    rows.stageRevision(revision(10, 1, 1));
    rows.stagePeriod(period(20, 1, 7));
    context.save();

    auto changedPlan = plan(1);
    changedPlan.statusRaw = "ENDED";
    rows.stagePlan(changedPlan);
    auto rederived = revision(11, 1, 1); // another id, same plan and version
    rederived.amount = 800;
    rows.stageRevision(rederived);
    auto period7 = period(21, 1, 7);
    period7.statusRaw = "CONFIRMED";
    rows.stagePeriod(period7);
    context.save();

    EXPECT_EQ(rows.plan(uuid(1))->statusRaw, "ENDED");
    const auto revisions = rows.revisions(uuid(1));
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].id, uuid(10));
    EXPECT_EQ(revisions[0].amount, 800);
    const auto periods = rows.periods(uuid(1));
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].id, uuid(20));
    EXPECT_EQ(periods[0].statusRaw, "CONFIRMED");
    EXPECT_EQ(rows.periodByDraftId(uuid(621))->id, uuid(20));
}

TEST(RegularInvestmentRows, DeletingAPlanLeavesNoRevisionOrPeriodOfIt)
{
    TempDir dir;
    StoreContext context(dir.store());
    RegularInvestmentRows rows(context);
    for (std::int64_t p : {1, 2}) {
        rows.stagePlan(plan(p));
        rows.stageRevision(revision(10 + p, p, 1));
        rows.stagePeriod(period(20 + p, p, 1));
        rows.stagePeriod(period(30 + p, p, 2));
    }
    context.save();
    rows.deletePlanRows(uuid(1));
    context.save();
    EXPECT_FALSE(rows.plan(uuid(1)));
    EXPECT_TRUE(rows.revisions(uuid(1)).empty());
    EXPECT_TRUE(rows.periods(uuid(1)).empty());
    EXPECT_EQ(rows.periods(uuid(2)).size(), 2u);
}
