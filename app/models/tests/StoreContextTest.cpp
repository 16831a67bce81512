#include "app/models/StoreContext.h"

#include "StoreTestSupport.h"
#include "app/models/RowColumns.h"
#include "app/models/Sqlite.h"
#include "app/models/StoreErrors.h"
#include "app/models/StoreLog.h"

#include <gtest/gtest.h>

#include <thread>

using namespace larkspur::models;
using namespace larkspur::models::testing;

namespace {

// One row with every optional field present and one with every optional field absent.
template <class R> struct Sample;

template <> struct Sample<Wallet> {
    static Wallet full() { return wallet(1); }
    static Wallet bare() { return Wallet{.id = uuid(2), .name = "空", .icon = "3"}; }
};
template <> struct Sample<Fund> {
    static Fund full() { return fund(11, 1); }
    static Fund bare() { return Fund{.id = uuid(12), .code = "110011", .name = "易方达"}; }
};
template <> struct Sample<Stock> {
    static Stock full() { return stock(21, 1); }
    static Stock bare() { return Stock{.id = uuid(22), .secid = "116.00700", .name = "腾讯控股"}; }
};
template <> struct Sample<Alert> {
    static Alert full()
    {
        auto a = fundAlert(31, 11);
        a.watchedCode = "000001";
        a.watchedKind = "fund";
        a.isTriggered = true;
        return a;
    }
    static Alert bare() { return Alert{.id = uuid(32), .type = AlertType::nav, .threshold = 1.05}; }
};
template <> struct Sample<WatchedFund> {
    static WatchedFund full()
    {
        return WatchedFund{.code = "1.000300", .name = "沪深300", .kind = "index", .createdAt = 9};
    }
    static WatchedFund bare() { return WatchedFund{.code = "000001", .name = "华夏成长"}; }
};
template <> struct Sample<PortfolioSnapshot> {
    static PortfolioSnapshot full() { return snapshot(41, 1, 20161); }
    static PortfolioSnapshot bare()
    {
        PortfolioSnapshot s{.id = uuid(42), .scopeType = "all", .scopeName = "全部资产", .tradeDate = 20161};
        s.uniqueKey = PortfolioSnapshot::makeUniqueKey(s.scopeType, s.scopeID, s.tradeDate);
        return s;
    }
};
template <> struct Sample<FundPositionCycle> {
    static FundPositionCycle full() { return fundCycle(51, 1); }
    static FundPositionCycle bare()
    {
        return FundPositionCycle{.id = uuid(52),
                                 .walletId = uuid(1),
                                 .fundCode = "000001",
                                 .openingTypeRaw = "NONE",
                                 .historyCompletenessRaw = "COMPLETE"};
    }
};
template <> struct Sample<FundTransaction> {
    static FundTransaction full() { return fundTransaction(61, 1, 51); }
    static FundTransaction bare()
    {
        return FundTransaction{.id = uuid(62),
                               .operationId = uuid(63),
                               .walletId = uuid(1),
                               .fundCode = "000001",
                               .positionCycleId = uuid(52),
                               .typeRaw = "BUY",
                               .navSourceRaw = "NONE",
                               .sharesSourceRaw = "NONE",
                               .feeSourceRaw = "NONE",
                               .netProceedsSourceRaw = "NONE"};
    }
};
template <> struct Sample<FundTransactionDraft> {
    static FundTransactionDraft full() { return draft(71, 1); }
    static FundTransactionDraft bare()
    {
        return FundTransactionDraft{.id = uuid(72),
                                    .operationId = uuid(73),
                                    .walletId = uuid(1),
                                    .fundCode = "000001",
                                    .typeRaw = "BUY",
                                    .statusRaw = "PENDING_NAV",
                                    .navSourceRaw = "NONE",
                                    .sharesSourceRaw = "NONE",
                                    .feeSourceRaw = "NONE",
                                    .netProceedsSourceRaw = "NONE"};
    }
};
template <> struct Sample<StockPositionCycleDO> {
    static StockPositionCycleDO full() { return stockCycle(81, 1); }
    static StockPositionCycleDO bare()
    {
        return StockPositionCycleDO{.id = uuid(82),
                                    .walletId = uuid(1),
                                    .secid = "1.600000",
                                    .openingTypeRaw = "NONE",
                                    .historyCompletenessRaw = "COMPLETE"};
    }
};
template <> struct Sample<StockTransactionDO> {
    static StockTransactionDO full() { return stockFact(91, 1, 81); }
    static StockTransactionDO bare()
    {
        return StockTransactionDO{.id = uuid(92),
                                  .operationId = uuid(93),
                                  .walletId = uuid(1),
                                  .secid = "1.600000",
                                  .positionCycleId = uuid(82),
                                  .typeRaw = "BUY",
                                  .tradeDate = 19000,
                                  .eventSequence = 1,
                                  .priceBasisRaw = "RAW_EXECUTION"};
    }
};
template <> struct Sample<LedgerMigrationState> {
    static LedgerMigrationState full()
    {
        return LedgerMigrationState{.key = "ledger-migration", .migratedSchemaVersion = 9, .migratedAt = 5};
    }
    static LedgerMigrationState bare() { return LedgerMigrationState{.key = "ledger-migration"}; }
};
template <> struct Sample<HistoricalBackfillState> {
    static HistoricalBackfillState full() { return backfillState(1); }
    static HistoricalBackfillState bare() { return HistoricalBackfillState{.scopeID = uuid(2)}; }
};
template <> struct Sample<LedgerRebuildTaskDO> {
    static LedgerRebuildTaskDO full() { return rebuildTask(101); }
    static LedgerRebuildTaskDO bare()
    {
        auto t = rebuildTask(102);
        t.fundCode.reset();
        t.errorCode.reset();
        return t;
    }
};
template <> struct Sample<RegularInvestmentPlanDO> {
    static RegularInvestmentPlanDO full() { return plan(111); }
    static RegularInvestmentPlanDO bare()
    {
        return RegularInvestmentPlanDO{.id = uuid(112),
                                       .walletId = uuid(1),
                                       .fundCode = "000001",
                                       .fundNameSnapshot = "华夏成长",
                                       .currentScheduleVersion = 1,
                                       .statusRaw = "ACTIVE",
                                       .healthStatusRaw = "READY",
                                       .nextPeriodIndex = 1};
    }
};
template <> struct Sample<SavingsBackupBlobDO> {
    static SavingsBackupBlobDO full()
    {
        return SavingsBackupBlobDO{.sectionJSON = R"({"accounts":[]})", .updatedAt = 3};
    }
    static SavingsBackupBlobDO bare() { return SavingsBackupBlobDO{}; }
};
template <> struct Sample<RegularInvestmentScheduleRevisionDO> {
    static RegularInvestmentScheduleRevisionDO full() { return revision(121, 111, 12); }
    static RegularInvestmentScheduleRevisionDO bare()
    {
        auto r = revision(122, 111, 1);
        r.deductionDay.reset();
        r.manualFeeRate.reset();
        r.frequencyRaw = "DAILY";
        r.feePolicyRaw = "PLATFORM_SCHEDULE";
        return r;
    }
};
template <> struct Sample<RegularInvestmentPeriodDO> {
    static RegularInvestmentPeriodDO full() { return period(131, 111, 7); }
    static RegularInvestmentPeriodDO bare()
    {
        RegularInvestmentPeriodDO p{.id = uuid(132),
                                    .planId = uuid(111),
                                    .periodIndex = 8,
                                    .frequencySnapshotRaw = "DAILY",
                                    .feePolicySnapshotRaw = "PLATFORM_SCHEDULE",
                                    .statusRaw = "PENDING_DRAFT",
                                    .feeDataStatusRaw = "UNKNOWN"};
        return p.withNaturalKey();
    }
};

template <class R> class StoredClassRoundTrip : public ::testing::Test {
};

template <class Skipped, class... Rs> struct TypesAfter {
    using type = ::testing::Types<Rs...>;
};
#define AFTER_COMMA(R) , R
using AllStoredClasses = TypesAfter<void LARKSPUR_STORED_CLASSES(AFTER_COMMA)>::type;
#undef AFTER_COMMA

class ClassName {
  public:
    template <class T> static std::string GetName(int) { return std::string(T::kTypeName); }
};

} // namespace

TYPED_TEST_SUITE(StoredClassRoundTrip, AllStoredClasses, ClassName);

// Every field of every class survives a save, a close and a reopen, present or absent.
TYPED_TEST(StoredClassRoundTrip, RowsReadBackEqualAfterReopen)
{
    using R = TypeParam;
    TempDir dir;
    R full = Sample<R>::full();
    R bare = Sample<R>::bare();
    {
        StoreContext context(dir.store());
        // Holdings need their owners; the owners are saved in the same transaction.
        if constexpr (std::is_same_v<R, Fund> || std::is_same_v<R, Stock>) {
            auto w = wallet(1);
            context.insert(w);
        }
        if constexpr (std::is_same_v<R, Alert>) {
            auto w = wallet(1);
            auto f = fund(11, 1);
            context.insert(w);
            context.insert(f);
        }
        context.insert(full);
        context.insert(bare);
        context.save();
    }
    StoreContext reopened(dir.store());
    const auto rows = reopened.template fetch<R>({.orderBy = KeylessRow<R> ? "storeId" : "id"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], full);
    EXPECT_EQ(rows[1], bare);
    if constexpr (KeylessRow<R>) {
        EXPECT_EQ(rows[0].storeId, full.storeId);
        EXPECT_NE(full.storeId, 0);
    }
}

TEST(StoreContext, PendingWritesAreSeenByLaterReadsAndRollbackDiscardsThem)
{
    TempDir dir;
    StoreContext context(dir.store());
    auto w = wallet(1);
    context.insert(w);
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(context.count<Wallet>(), 1);

    StoreReader reader(dir.store());
    EXPECT_EQ(reader.count<Wallet>(), 0) << "a reader sees only saved rows";

    context.rollback();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(context.count<Wallet>(), 0);

    context.insert(w);
    context.save();
    EXPECT_EQ(reader.count<Wallet>(), 1);
}

TEST(StoreContext, AFailedSaveRollsBackEverythingPending)
{
    TempDir dir;
    StoreContext context(dir.store());
    auto kept = wallet(1);
    context.insert(kept);
    context.save();

    auto w = wallet(2);
    context.insert(w);
    auto orphan = fund(11, 99); // its account does not exist
    context.insert(orphan);
    EXPECT_THROW(context.save(), StoreSaveError);
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(context.fetch<Wallet>(), std::vector<Wallet>{kept});
    EXPECT_EQ(context.count<Fund>(), 0);

    // Nothing half-made is left for the next save.
    auto next = wallet(3);
    context.insert(next);
    context.save();
    StoreContext reopened(dir.store());
    EXPECT_EQ(reopened.count<Wallet>(), 2);
    EXPECT_EQ(reopened.count<Fund>(), 0);
}

TEST(StoreContext, AFailedWriteRollsBackEverythingPending)
{
    TempDir dir;
    StoreContext context(dir.store());
    auto w = wallet(1);
    context.insert(w);
    auto duplicate = wallet(1);
    EXPECT_THROW(context.insert(duplicate), StoreSaveError);
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(context.count<Wallet>(), 0);

    auto missing = wallet(5);
    EXPECT_THROW(context.update(missing), StoreSaveError);
}

TEST(StoreContext, DeletingAWalletCascadesToItsHoldingsAndAlertsOnly)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        auto w = wallet(1);
        auto other = wallet(2);
        auto f1 = fund(11, 1);
        auto f2 = fund(12, 1);
        auto s = stock(21, 1);
        auto keptFund = fund(13, 2);
        auto a1 = fundAlert(31, 11);
        auto a2 = fundAlert(32, 12);
        auto stockAlert = Alert{.id = uuid(33), .type = AlertType::nav, .threshold = 1, .stockId = uuid(21)};
        auto watchedAlert = Alert{
            .id = uuid(34), .type = AlertType::loss, .threshold = 5, .watchedCode = "000002", .watchedKind = "fund"};
        auto cycle = fundCycle(51, 1);
        auto snap = snapshot(41, 1, 20000);
        for (Wallet* r : {&w, &other})
            context.insert(*r);
        for (Fund* r : {&f1, &f2, &keptFund})
            context.insert(*r);
        context.insert(s);
        for (Alert* r : {&a1, &a2, &stockAlert, &watchedAlert})
            context.insert(*r);
        context.insert(cycle);
        context.insert(snap);
        context.save();

        context.remove(w);
        context.save();
    }
    StoreContext reopened(dir.store());
    EXPECT_EQ(reopened.fetch<Fund>(), std::vector<Fund>{fund(13, 2)});
    EXPECT_EQ(reopened.count<Stock>(), 0);
    const auto alerts = reopened.fetch<Alert>();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].watchedCode, "000002");
    // Rows that only carry the account's id stay.
    EXPECT_EQ(reopened.count<FundPositionCycle>(), 1);
    EXPECT_EQ(reopened.count<PortfolioSnapshot>(), 1);
}

TEST(StoreContext, DeletingAnAlertLeavesItsHoldingAndUpsertingAnOwnerKeepsWhatItOwns)
{
    TempDir dir;
    StoreContext context(dir.store());
    auto w = wallet(1);
    auto f = fund(11, 1);
    auto a = fundAlert(31, 11);
    context.insert(w);
    context.insert(f);
    context.insert(a);
    context.save();

    context.remove(a);
    context.save();
    EXPECT_EQ(context.count<Fund>(), 1);
    EXPECT_EQ(context.count<Alert>({.where = "fundId = ?", .params = {uuid(11)}}), 0);

    auto b = fundAlert(32, 11);
    context.insert(b);
    w.name = "改名";
    context.upsert(w); // an update in place, never delete-and-insert
    f.shares = 1;
    context.upsert(f);
    context.save();
    EXPECT_EQ(context.count<Fund>(), 1);
    EXPECT_EQ(context.count<Alert>(), 1);
    EXPECT_EQ(context.fetchOne<Wallet>({.where = "id = ?", .params = {uuid(1)}})->name, "改名");
}

TEST(StoreContext, RowsWithoutAnIdKeepTheirStoreIdThroughVacuum)
{
    TempDir dir;
    std::int64_t secondId = 0;
    {
        StoreContext context(dir.store());
        for (int i = 0; i < 3; ++i) {
            WatchedFund w{.code = "00000" + std::to_string(i), .name = "n", .createdAt = i};
            context.insert(w);
            if (i == 1)
                secondId = w.storeId;
        }
        context.save();
        auto first = context.fetch<WatchedFund>({.orderBy = "storeId"}).front();
        context.remove(first);
        context.save();
    }
    {
        SqliteDatabase db(dir.store().string(), SqliteDatabase::Mode::ReadWriteCreate);
        db.exec("VACUUM");
    }
    StoreContext reopened(dir.store());
    const auto row = reopened.fetchOne<WatchedFund>({.where = "code = ?", .params = {std::string("000001")}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->storeId, secondId);
}

// A row stored by an older build without a field reads that field's declared default.
TEST(StoreContext, FieldsStoredWithoutAValueReadTheirDeclaredDefaults)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
    }
    {
        SqliteDatabase db(dir.store().string(), SqliteDatabase::Mode::ReadWriteCreate);
        db.exec("INSERT INTO WatchedFund (code, name, createdAt) VALUES ('000001', '华夏成长', 1)");
        db.exec("INSERT INTO FundPositionCycle (id, walletId, fundCode, openingTypeRaw, openingShares, openedAt, "
                "historyCompletenessRaw, syncRevision, syncDirty) VALUES ('" +
                uuid(1) + "', '" + uuid(2) + "', '000001', 'NONE', 0, 0, 'COMPLETE', 0, 0)");
        db.exec("INSERT INTO PortfolioSnapshot (id, scopeType, scopeName, tradeDate, uniqueKey, totalAssets, "
                "totalCost, totalProfit, totalProfitRate, todayProfit, source, revision, createdAt, updatedAt) VALUES "
                "('" +
                uuid(3) + "', 'all', '全部资产', 20000, 'all||2024-10-04', 1, 1, 0, 0, 0, 'localSnapshot', 1, 1, 1)");
        db.exec("INSERT INTO Wallet (id, name, icon, isDefault, createdAt, updatedAt) VALUES ('" + uuid(4) +
                "', 'w', '0', 0, 1, 1)");
    }
    StoreContext context(dir.store());
    EXPECT_EQ(context.fetch<WatchedFund>().at(0).kind, "fund");
    const auto cycle = context.fetch<FundPositionCycle>().at(0);
    EXPECT_EQ(cycle.pricingVenueRaw, "UNKNOWN");
    EXPECT_EQ(cycle.pricingVenue(), FundPricingVenue::UNKNOWN);
    const auto snap = context.fetch<PortfolioSnapshot>().at(0);
    EXPECT_TRUE(snap.lifetimeComplete);
    EXPECT_TRUE(snap.todayProfitKnown);
    EXPECT_TRUE(snap.qualityFlags.empty());
    EXPECT_EQ(snap.calculatorVersion, 0);
    EXPECT_EQ(context.fetch<Wallet>().at(0).availableBalance, 0.0);
}

TEST(StoreContext, ARowThatDoesNotDecodeIsSkippedByBulkReadsAndReportedByItsOwnRead)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        for (int n : {61, 62, 63}) {
            auto t = fundTransaction(n, 1, 51);
            t.deletedAt.reset();
            context.insert(t);
        }
        context.save();
    }
    {
        SqliteDatabase db(dir.store().string(), SqliteDatabase::Mode::ReadWriteCreate);
        db.exec(R"(UPDATE FundTransaction SET fifoAllocations = '[{"sourceType":"BUY","sourceId":"x","shares":1}]' )"
                "WHERE id = '" +
                uuid(62) + "'");
    }
    std::vector<std::string> lines;
    setStoreLogSink([&](const std::string& line) { lines.push_back(line); });
    StoreContext context(dir.store());
    const auto rows = context.fetch<FundTransaction>({.orderBy = "id"});
    setStoreLogSink({});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, uuid(61));
    EXPECT_EQ(rows[1].id, uuid(63));
    EXPECT_EQ(context.skippedRowCount(), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(uuid(62)), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("fifoAllocations"), std::string::npos) << lines[0];

    EXPECT_THROW(context.fetchOne<FundTransaction>({.where = "id = ?", .params = {uuid(62)}}), RowDecodeError);
}

TEST(StoreContext, AnAlertTypeNoCaseHasIsAnErrorOfThatRow)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        auto a = Alert{.id = uuid(1), .type = AlertType::profit, .threshold = 1, .watchedCode = "000001"};
        context.insert(a);
        context.save();
    }
    {
        SqliteDatabase db(dir.store().string(), SqliteDatabase::Mode::ReadWriteCreate);
        db.exec("UPDATE Alert SET type = 'Profit'");
    }
    setStoreLogSink([](const std::string&) {});
    StoreContext context(dir.store());
    EXPECT_TRUE(context.fetch<Alert>().empty());
    setStoreLogSink({});
    EXPECT_THROW(context.fetchOne<Alert>({}), RowDecodeError);
}

TEST(StoreContext, TheReaderCannotWrite)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
    }
    StoreReader reader(dir.store());
    EXPECT_EQ(reader.count<Wallet>(), 0);
    SqliteDatabase readOnly(dir.store().string(), SqliteDatabase::Mode::ReadOnly);
    EXPECT_THROW(readOnly.exec("DELETE FROM Wallet"), SqliteError);
}

TEST(StoreContext, ValuesAreBoundNotSplicedIntoSql)
{
    TempDir dir;
    StoreContext context(dir.store());
    auto w = wallet(1);
    w.name = "x'); DROP TABLE Wallet; --";
    context.insert(w);
    context.save();
    EXPECT_EQ(context.fetchOne<Wallet>({.where = "name = ?", .params = {w.name}}), w);
}

TEST(StoreContext, ClosingWithoutSaveKeepsNothingPending)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        auto w = wallet(1);
        context.insert(w);
    }
    StoreContext reopened(dir.store());
    EXPECT_EQ(reopened.count<Wallet>(), 0);
}

// A worker's reader is not held up by the GUI thread's pending writes and sees the last save.
TEST(StoreContext, AReaderOnAnotherThreadReadsWhileWritesArePending)
{
    TempDir dir;
    StoreContext context(dir.store());
    for (int n = 1; n <= 3; ++n) {
        auto w = wallet(n);
        context.insert(w);
    }
    context.save();
    auto pending = wallet(4);
    context.insert(pending);

    std::int64_t seen = -1;
    std::thread worker([&] {
        StoreReader reader(dir.store());
        seen = reader.count<Wallet>();
    });
    worker.join();
    EXPECT_EQ(seen, 3);
    context.save();
}
