#include "app/models/StoreSchema.h"

#include "app/models/StoreErrors.h"

#include <string>

namespace larkspur::models {

namespace {

// Version 1. STRICT tables keep every value in its declared type. Foreign keys are deferred to
// the commit, so one save may insert a holding before its account; a dangling one fails the save.
constexpr std::string_view kStep1 = R"sql(
CREATE TABLE Wallet (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    icon TEXT NOT NULL,
    isDefault INTEGER NOT NULL,
    availableBalance REAL NOT NULL DEFAULT 0,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL
) STRICT;

CREATE TABLE Fund (
    id TEXT PRIMARY KEY NOT NULL,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    shares REAL NOT NULL,
    costPrice REAL,
    memo TEXT,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    walletId TEXT REFERENCES Wallet(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED
) STRICT;
CREATE INDEX Fund_walletId ON Fund(walletId);
CREATE INDEX Fund_code ON Fund(code);

CREATE TABLE Stock (
    id TEXT PRIMARY KEY NOT NULL,
    secid TEXT NOT NULL,
    name TEXT NOT NULL,
    shares REAL NOT NULL,
    costPrice REAL,
    openingDate INTEGER,
    approximationStartEpochDay INTEGER,
    memo TEXT,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    walletId TEXT REFERENCES Wallet(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED
) STRICT;
CREATE INDEX Stock_walletId ON Stock(walletId);
CREATE INDEX Stock_secid ON Stock(secid);

CREATE TABLE Alert (
    id TEXT PRIMARY KEY NOT NULL,
    type TEXT NOT NULL,
    threshold REAL NOT NULL,
    enabled INTEGER NOT NULL,
    isTriggered INTEGER NOT NULL DEFAULT 0,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    fundId TEXT REFERENCES Fund(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED,
    stockId TEXT REFERENCES Stock(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED,
    watchedCode TEXT,
    watchedKind TEXT
) STRICT;
CREATE INDEX Alert_fundId ON Alert(fundId);
CREATE INDEX Alert_stockId ON Alert(stockId);
CREATE INDEX Alert_watchedCode ON Alert(watchedCode);

CREATE TABLE WatchedFund (
    storeId INTEGER PRIMARY KEY,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'fund',
    createdAt INTEGER NOT NULL
) STRICT;
CREATE INDEX WatchedFund_code ON WatchedFund(code);

CREATE TABLE PortfolioSnapshot (
    id TEXT PRIMARY KEY NOT NULL,
    scopeType TEXT NOT NULL,
    scopeID TEXT,
    scopeName TEXT NOT NULL,
    tradeDate INTEGER NOT NULL,
    uniqueKey TEXT NOT NULL,
    totalAssets REAL NOT NULL,
    totalCost REAL NOT NULL,
    totalProfit REAL NOT NULL,
    totalProfitRate REAL NOT NULL,
    todayProfit REAL NOT NULL,
    costUnknownCount INTEGER NOT NULL DEFAULT 0,
    source TEXT NOT NULL,
    revision INTEGER NOT NULL,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    calculatorVersion INTEGER NOT NULL DEFAULT 0,
    basisFingerprint TEXT,
    qualityFlags TEXT NOT NULL DEFAULT '[]',
    updatedNavCycleCount INTEGER NOT NULL DEFAULT 0,
    valuedCycleCount INTEGER NOT NULL DEFAULT 0,
    todayProfitKnown INTEGER NOT NULL DEFAULT 1,
    realizedProfit REAL NOT NULL DEFAULT 0,
    cashDividend REAL NOT NULL DEFAULT 0,
    lifetimeProfit REAL NOT NULL DEFAULT 0,
    lifetimeProfitRate REAL NOT NULL DEFAULT 0,
    lifetimeComplete INTEGER NOT NULL DEFAULT 1
) STRICT;
CREATE INDEX PortfolioSnapshot_uniqueKey ON PortfolioSnapshot(uniqueKey);
CREATE INDEX PortfolioSnapshot_scopeDay ON PortfolioSnapshot(scopeType, scopeID, tradeDate);
CREATE INDEX PortfolioSnapshot_calculatorVersion ON PortfolioSnapshot(calculatorVersion);

CREATE TABLE FundPositionCycle (
    id TEXT PRIMARY KEY NOT NULL,
    walletId TEXT NOT NULL,
    fundCode TEXT NOT NULL,
    fundId TEXT,
    openingTypeRaw TEXT NOT NULL,
    openingShares REAL NOT NULL,
    openingCostPrice REAL,
    openingCostAmount REAL,
    openingDate INTEGER,
    approximationStartEpochDay INTEGER,
    openedAt INTEGER NOT NULL,
    closedAt INTEGER,
    closeReasonRaw TEXT,
    historyCompletenessRaw TEXT NOT NULL,
    pricingVenueRaw TEXT NOT NULL DEFAULT 'UNKNOWN',
    deletedAt INTEGER,
    syncRevision INTEGER NOT NULL,
    syncDirty INTEGER NOT NULL,
    lastSyncedAt INTEGER
) STRICT;
CREATE INDEX FundPositionCycle_walletFund ON FundPositionCycle(walletId, fundCode);
CREATE INDEX FundPositionCycle_fundId ON FundPositionCycle(fundId);

CREATE TABLE FundTransaction (
    id TEXT PRIMARY KEY NOT NULL,
    operationId TEXT NOT NULL,
    sourceDraftId TEXT,
    walletId TEXT NOT NULL,
    fundCode TEXT NOT NULL,
    settlementAccountId TEXT,
    fundId TEXT,
    positionCycleId TEXT NOT NULL,
    typeRaw TEXT NOT NULL,
    orderDate INTEGER,
    before1500 INTEGER,
    navDate INTEGER,
    confirmationDate INTEGER,
    confirmedNav REAL,
    referenceOfficialNav REAL,
    shares REAL,
    grossAmount REAL,
    grossRedemptionAmount REAL,
    netProceeds REAL,
    fee REAL,
    feeRate REAL,
    navSourceRaw TEXT NOT NULL,
    sharesSourceRaw TEXT NOT NULL,
    feeSourceRaw TEXT NOT NULL,
    netProceedsSourceRaw TEXT NOT NULL,
    fifoAllocations TEXT NOT NULL,
    realizedProfit REAL,
    recordDate INTEGER,
    cashDividendAmount REAL,
    exDividendDate INTEGER,
    paymentDate INTEGER,
    perShareAmount REAL,
    addedShares REAL,
    dividendAmount REAL,
    reinvestNav REAL,
    supersedesTransactionId TEXT,
    memo TEXT,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    deletedAt INTEGER,
    syncRevision INTEGER NOT NULL,
    syncDirty INTEGER NOT NULL,
    lastSyncedAt INTEGER
) STRICT;
CREATE INDEX FundTransaction_walletFund ON FundTransaction(walletId, fundCode);
CREATE INDEX FundTransaction_positionCycleId ON FundTransaction(positionCycleId);
CREATE INDEX FundTransaction_operationId ON FundTransaction(operationId);

CREATE TABLE FundTransactionDraft (
    id TEXT PRIMARY KEY NOT NULL,
    operationId TEXT NOT NULL,
    walletId TEXT NOT NULL,
    fundCode TEXT NOT NULL,
    settlementAccountId TEXT,
    fundName TEXT,
    positionCycleId TEXT,
    typeRaw TEXT NOT NULL,
    statusRaw TEXT NOT NULL,
    orderDate INTEGER,
    before1500 INTEGER,
    navDate INTEGER,
    confirmationDate INTEGER,
    confirmedNav REAL,
    referenceOfficialNav REAL,
    shares REAL,
    grossAmount REAL,
    grossRedemptionAmount REAL,
    netProceeds REAL,
    fee REAL,
    feeRate REAL,
    navSourceRaw TEXT NOT NULL,
    sharesSourceRaw TEXT NOT NULL,
    feeSourceRaw TEXT NOT NULL,
    netProceedsSourceRaw TEXT NOT NULL,
    fifoAllocations TEXT NOT NULL,
    realizedProfit REAL,
    reservedShares REAL NOT NULL,
    cashDividendAmount REAL,
    exDividendDate INTEGER,
    paymentDate INTEGER,
    perShareAmount REAL,
    addedShares REAL,
    dividendAmount REAL,
    reinvestNav REAL,
    memo TEXT,
    readyAt INTEGER,
    notifiedAt INTEGER,
    cancelledAt INTEGER,
    replayStatusRaw TEXT NOT NULL DEFAULT 'NONE',
    replayErrorCode TEXT,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    deletedAt INTEGER,
    syncRevision INTEGER NOT NULL,
    syncDirty INTEGER NOT NULL,
    lastSyncedAt INTEGER
) STRICT;
CREATE INDEX FundTransactionDraft_statusDeleted ON FundTransactionDraft(statusRaw, deletedAt);
CREATE INDEX FundTransactionDraft_walletFund ON FundTransactionDraft(walletId, fundCode);
-- A submission finds an earlier draft of the same operation.
CREATE INDEX FundTransactionDraft_operationId ON FundTransactionDraft(operationId);
-- The frozen-ledger read: live drafts, and drafts whose replay is still pending or failed.
CREATE INDEX FundTransactionDraft_liveNavDate ON FundTransactionDraft(navDate) WHERE deletedAt IS NULL;
CREATE INDEX FundTransactionDraft_replayStatus ON FundTransactionDraft(replayStatusRaw);

CREATE TABLE StockPositionCycleDO (
    id TEXT PRIMARY KEY NOT NULL,
    walletId TEXT NOT NULL,
    secid TEXT NOT NULL,
    stockId TEXT,
    openingTypeRaw TEXT NOT NULL,
    openingShares REAL NOT NULL,
    openingCostPrice REAL,
    openingCostAmount REAL,
    openingDate INTEGER,
    approximationStartEpochDay INTEGER,
    openedAt INTEGER NOT NULL,
    closedAt INTEGER,
    closeReasonRaw TEXT,
    historyCompletenessRaw TEXT NOT NULL,
    deletedAt INTEGER,
    syncRevision INTEGER NOT NULL,
    syncDirty INTEGER NOT NULL,
    lastSyncedAt INTEGER
) STRICT;
CREATE INDEX StockPositionCycleDO_walletSecid ON StockPositionCycleDO(walletId, secid);
CREATE INDEX StockPositionCycleDO_stockId ON StockPositionCycleDO(stockId);

CREATE TABLE StockTransactionDO (
    id TEXT PRIMARY KEY NOT NULL,
    operationId TEXT NOT NULL,
    walletId TEXT NOT NULL,
    secid TEXT NOT NULL,
    stockId TEXT,
    positionCycleId TEXT NOT NULL,
    typeRaw TEXT NOT NULL,
    tradeDate INTEGER NOT NULL,
    eventSequence INTEGER NOT NULL,
    quantity REAL,
    price REAL,
    priceBasisRaw TEXT NOT NULL,
    cashAmount REAL,
    perShare REAL,
    recordDate INTEGER,
    paymentDate INTEGER,
    memo TEXT,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    deletedAt INTEGER,
    syncRevision INTEGER NOT NULL,
    syncDirty INTEGER NOT NULL,
    lastSyncedAt INTEGER
) STRICT;
CREATE INDEX StockTransactionDO_walletSecidDay ON StockTransactionDO(walletId, secid, tradeDate);
CREATE INDEX StockTransactionDO_positionCycleId ON StockTransactionDO(positionCycleId);

CREATE TABLE LedgerMigrationState (
    storeId INTEGER PRIMARY KEY,
    key TEXT NOT NULL,
    migratedSchemaVersion INTEGER,
    migratedAt INTEGER
) STRICT;
CREATE INDEX LedgerMigrationState_key ON LedgerMigrationState(key);

CREATE TABLE HistoricalBackfillState (
    storeId INTEGER PRIMARY KEY,
    scopeID TEXT NOT NULL,
    basisFingerprint TEXT,
    autoCheckedThroughEpochDay INTEGER,
    lastAttemptAt INTEGER,
    retryAfter INTEGER,
    lastFailureCode TEXT,
    lastFailureIssuesJSON TEXT,
    lastCompletedRange TEXT,
    compositionReplayVersion INTEGER,
    stockPriceBasisFingerprint TEXT,
    stockPriceCheckedThroughEpochDay INTEGER
) STRICT;
CREATE INDEX HistoricalBackfillState_scopeID ON HistoricalBackfillState(scopeID);

CREATE TABLE LedgerRebuildTaskDO (
    storeId INTEGER PRIMARY KEY,
    taskId TEXT NOT NULL,
    walletId TEXT NOT NULL,
    fundCode TEXT,
    fromEpochDay INTEGER NOT NULL,
    throughEpochDay INTEGER NOT NULL,
    basisFingerprint TEXT NOT NULL,
    statusRaw TEXT NOT NULL,
    errorCode TEXT,
    dedupKey TEXT NOT NULL,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL
) STRICT;
CREATE INDEX LedgerRebuildTaskDO_dedupKey ON LedgerRebuildTaskDO(dedupKey);
CREATE INDEX LedgerRebuildTaskDO_taskId ON LedgerRebuildTaskDO(taskId);
CREATE INDEX LedgerRebuildTaskDO_status ON LedgerRebuildTaskDO(statusRaw, walletId);

CREATE TABLE RegularInvestmentPlanDO (
    id TEXT PRIMARY KEY NOT NULL,
    walletId TEXT NOT NULL,
    fundCode TEXT NOT NULL,
    fundNameSnapshot TEXT NOT NULL,
    fundId TEXT,
    currentScheduleVersion INTEGER NOT NULL,
    statusRaw TEXT NOT NULL,
    healthStatusRaw TEXT NOT NULL,
    lastErrorCode TEXT,
    lastCheckedAt INTEGER,
    nextPeriodIndex INTEGER NOT NULL,
    memo TEXT,
    autoConfirm INTEGER NOT NULL DEFAULT 0,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL
) STRICT;
CREATE INDEX RegularInvestmentPlanDO_walletId ON RegularInvestmentPlanDO(walletId);

CREATE TABLE SavingsBackupBlobDO (
    storeId INTEGER PRIMARY KEY,
    sectionJSON TEXT NOT NULL,
    updatedAt INTEGER NOT NULL
) STRICT;

CREATE TABLE RegularInvestmentScheduleRevisionDO (
    id TEXT PRIMARY KEY NOT NULL,
    planId TEXT NOT NULL,
    scheduleVersion INTEGER NOT NULL,
    effectiveFromDate INTEGER NOT NULL,
    planStatusRaw TEXT NOT NULL,
    amount REAL NOT NULL,
    frequencyRaw TEXT NOT NULL,
    deductionDay INTEGER,
    feePolicyRaw TEXT NOT NULL,
    manualFeeRate REAL,
    startDate INTEGER NOT NULL,
    reminderEnabled INTEGER NOT NULL,
    reminderMinuteOfDay INTEGER NOT NULL,
    createdAt INTEGER NOT NULL,
    naturalKey TEXT NOT NULL
) STRICT;
CREATE INDEX RegularInvestmentScheduleRevisionDO_naturalKey ON RegularInvestmentScheduleRevisionDO(naturalKey);
CREATE INDEX RegularInvestmentScheduleRevisionDO_planId ON RegularInvestmentScheduleRevisionDO(planId);

CREATE TABLE RegularInvestmentPeriodDO (
    id TEXT PRIMARY KEY NOT NULL,
    planId TEXT NOT NULL,
    periodIndex INTEGER NOT NULL,
    scheduleVersion INTEGER NOT NULL,
    amountSnapshot REAL NOT NULL,
    frequencySnapshotRaw TEXT NOT NULL,
    deductionDaySnapshot INTEGER,
    feePolicySnapshotRaw TEXT NOT NULL,
    manualFeeRateSnapshot REAL,
    nominalDate INTEGER NOT NULL,
    effectiveDeductionDate INTEGER NOT NULL,
    expectedNavDate INTEGER NOT NULL,
    statusRaw TEXT NOT NULL,
    draftId TEXT,
    transactionId TEXT,
    actualOrderDate INTEGER,
    actualBefore1500 INTEGER,
    feeScheduleFingerprint TEXT,
    feeScheduleFetchedAt INTEGER,
    feeScheduleSource TEXT,
    feeDataStatusRaw TEXT NOT NULL,
    feeRuleMinAmount REAL,
    feeRuleMaxAmount REAL,
    feeRuleSourcePercent REAL,
    feeRuleDiscountedPercent REAL,
    feeRuleFixedFee REAL,
    cancelReasonRaw TEXT,
    lastErrorCode TEXT,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    naturalKey TEXT NOT NULL
) STRICT;
CREATE INDEX RegularInvestmentPeriodDO_naturalKey ON RegularInvestmentPeriodDO(naturalKey);
CREATE INDEX RegularInvestmentPeriodDO_planId ON RegularInvestmentPeriodDO(planId);
CREATE INDEX RegularInvestmentPeriodDO_draftId ON RegularInvestmentPeriodDO(draftId);
)sql";

} // namespace

const std::vector<std::string_view>& StoreSchema::tableNames()
{
    static const std::vector<std::string_view> names{"Wallet",
                                                     "Fund",
                                                     "Stock",
                                                     "Alert",
                                                     "WatchedFund",
                                                     "PortfolioSnapshot",
                                                     "FundPositionCycle",
                                                     "FundTransaction",
                                                     "FundTransactionDraft",
                                                     "StockPositionCycleDO",
                                                     "StockTransactionDO",
                                                     "LedgerMigrationState",
                                                     "HistoricalBackfillState",
                                                     "LedgerRebuildTaskDO",
                                                     "RegularInvestmentPlanDO",
                                                     "SavingsBackupBlobDO",
                                                     "RegularInvestmentScheduleRevisionDO",
                                                     "RegularInvestmentPeriodDO"};
    return names;
}

const std::vector<std::string_view>& StoreSchema::steps()
{
    static const std::vector<std::string_view> all{kStep1};
    return all;
}

void StoreSchema::upgrade(SqliteDatabase& db, std::int64_t targetVersion)
{
    const std::int64_t version = db.pragmaInteger("user_version");
    if (version > kCurrentVersion || version < 0)
        throw StoreOpenError("数据文件来自更新版本的应用（数据版本 " + std::to_string(version) + "，本应用支持到 " +
                             std::to_string(kCurrentVersion) + "），请升级应用后再打开；文件未做任何改动");
    for (std::int64_t next = version + 1; next <= targetVersion; ++next) {
        db.exec("BEGIN IMMEDIATE");
        try {
            db.exec(steps()[static_cast<std::size_t>(next - 1)]);
            db.exec("PRAGMA user_version = " + std::to_string(next));
            db.exec("COMMIT");
        } catch (...) {
            db.exec("ROLLBACK");
            throw;
        }
    }
}

} // namespace larkspur::models
