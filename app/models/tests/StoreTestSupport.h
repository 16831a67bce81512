#pragma once

#include "app/models/StoredClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace larkspur::models::testing {

// A fresh folder under the system's temp folder, removed with the object.
class TempDir {
  public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "larkspur-store-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path store() const { return path_ / "Larkspur" / "Larkspur.store"; }

  private:
    std::filesystem::path path_;
};

// A lower-case UUID text numbered n: "00000000-0000-4000-8000-00000000000n".
inline std::string uuid(std::int64_t n)
{
    std::string digits = std::to_string(n);
    return "00000000-0000-4000-8000-" + std::string(12 - std::min<std::size_t>(12, digits.size()), '0') + digits;
}

inline Wallet wallet(std::int64_t n)
{
    return Wallet{.id = uuid(n),
                  .name = "账户" + std::to_string(n),
                  .icon = "0",
                  .isDefault = n == 1,
                  .availableBalance = 100.5,
                  .createdAt = 1'700'000'000'000,
                  .updatedAt = 1'700'000'000'001};
}

inline Fund fund(std::int64_t n, std::int64_t walletN)
{
    return Fund{.id = uuid(n),
                .code = "000001",
                .name = "华夏成长",
                .shares = 1000.25,
                .costPrice = 1.2345,
                .memo = "备注",
                .createdAt = 1'700'000'000'000,
                .updatedAt = 1'700'000'000'000,
                .walletId = uuid(walletN)};
}

inline Stock stock(std::int64_t n, std::int64_t walletN)
{
    return Stock{.id = uuid(n),
                 .secid = "1.600000",
                 .name = "浦发银行",
                 .shares = 300,
                 .costPrice = 9.87,
                 .openingDate = 19000,
                 .approximationStartEpochDay = 18635,
                 .memo = std::nullopt,
                 .createdAt = 1'700'000'000'000,
                 .updatedAt = 1'700'000'000'000,
                 .walletId = uuid(walletN)};
}

inline Alert fundAlert(std::int64_t n, std::int64_t fundN)
{
    return Alert{.id = uuid(n),
                 .type = AlertType::gainRate,
                 .threshold = 3,
                 .enabled = true,
                 .createdAt = 1'700'000'000'000,
                 .updatedAt = 1'700'000'000'000,
                 .fundId = uuid(fundN)};
}

inline FifoAllocationCodable allocation(std::string sourceType)
{
    return FifoAllocationCodable{.sourceType = std::move(sourceType),
                                 .sourceId = uuid(77),
                                 .shares = 12.5,
                                 .confirmationDate = 19001,
                                 .holdingDays = 400,
                                 .feeRule = "365天以上",
                                 .fee = 0.5};
}

inline FundPositionCycle fundCycle(std::int64_t n, std::int64_t walletN)
{
    return FundPositionCycle{.id = uuid(n),
                             .walletId = uuid(walletN),
                             .fundCode = "000001",
                             .fundId = uuid(9000 + n),
                             .openingTypeRaw = "EXISTING_HOLDING",
                             .openingShares = 1000,
                             .openingCostPrice = 1.5,
                             .openingCostAmount = 1500,
                             .openingDate = 19000,
                             .approximationStartEpochDay = 18635,
                             .openedAt = 1'700'000'000'000,
                             .closedAt = 1'700'100'000'000,
                             .closeReasonRaw = "CLEARED",
                             .historyCompletenessRaw = "PARTIAL",
                             .pricingVenueRaw = "OTC",
                             .deletedAt = 5,
                             .syncRevision = 3,
                             .syncDirty = true,
                             .lastSyncedAt = 7};
}

inline FundTransaction fundTransaction(std::int64_t n, std::int64_t walletN, std::int64_t cycleN)
{
    FundTransaction t{.id = uuid(n),
                      .operationId = uuid(100'000 + n),
                      .walletId = uuid(walletN),
                      .fundCode = "000001",
                      .positionCycleId = uuid(cycleN),
                      .typeRaw = "SELL"};
    t.sourceDraftId = uuid(200'000 + n);
    t.settlementAccountId = "settle-1";
    t.fundId = uuid(9000);
    t.orderDate = 19010;
    t.before1500 = false;
    t.navDate = 19011;
    t.confirmationDate = 19012;
    t.confirmedNav = 1.2345;
    t.referenceOfficialNav = 1.2345;
    t.shares = 100;
    t.grossAmount = 123.45;
    t.grossRedemptionAmount = 123.45;
    t.netProceeds = 122.95;
    t.fee = 0.5;
    t.feeRate = 0.005;
    t.navSourceRaw = "OFFICIAL_NAV";
    t.sharesSourceRaw = "USER_CONFIRMED";
    t.feeSourceRaw = "SYSTEM_ACCEPTED";
    t.netProceedsSourceRaw = "SYSTEM_CALCULATED";
    t.fifoAllocations = {allocation("OPENING"), allocation("BUY")};
    t.realizedProfit = -3.25;
    t.recordDate = 19013;
    t.cashDividendAmount = 1;
    t.exDividendDate = 19014;
    t.paymentDate = 19015;
    t.perShareAmount = 0.01;
    t.addedShares = 2;
    t.dividendAmount = 3;
    t.reinvestNav = 1.5;
    t.supersedesTransactionId = uuid(300'000 + n);
    t.memo = "卖出";
    t.createdAt = 1'700'000'000'000 + n;
    t.updatedAt = 1'700'000'000'000 + n;
    t.deletedAt = 9;
    t.syncRevision = 2;
    t.syncDirty = true;
    t.lastSyncedAt = 8;
    return t;
}

inline FundTransactionDraft draft(std::int64_t n, std::int64_t walletN)
{
    FundTransactionDraft d{
        .id = uuid(n), .operationId = uuid(100'000 + n), .walletId = uuid(walletN), .fundCode = "000001"};
    d.settlementAccountId = "settle-1";
    d.fundName = "华夏成长";
    d.positionCycleId = uuid(5);
    d.typeRaw = "SELL";
    d.statusRaw = "PENDING_NAV";
    d.orderDate = 19010;
    d.before1500 = true;
    d.navDate = 19010;
    d.confirmationDate = 19011;
    d.confirmedNav = 1.1;
    d.referenceOfficialNav = 1.2;
    d.shares = 50;
    d.grossAmount = 55;
    d.grossRedemptionAmount = 55;
    d.netProceeds = 54.5;
    d.fee = 0.5;
    d.feeRate = 0.01;
    d.navSourceRaw = "USER_CONFIRMED";
    d.sharesSourceRaw = "USER_CONFIRMED";
    d.feeSourceRaw = "USER_CONFIRMED";
    d.netProceedsSourceRaw = "SYSTEM_CALCULATED";
    d.fifoAllocations = {allocation("REINVEST")};
    d.realizedProfit = 4.5;
    d.reservedShares = 50;
    d.cashDividendAmount = 1;
    d.exDividendDate = 19014;
    d.paymentDate = 19015;
    d.perShareAmount = 0.01;
    d.addedShares = 2;
    d.dividendAmount = 3;
    d.reinvestNav = 1.5;
    d.memo = "草稿";
    d.readyAt = 11;
    d.notifiedAt = 12;
    d.cancelledAt = 13;
    d.replayStatusRaw = "FAILED";
    d.replayErrorCode = "LEDGER_REPLAY_INCOMPLETE";
    d.createdAt = 1'700'000'000'000 + n;
    d.updatedAt = 1'700'000'000'000 + n;
    d.deletedAt = 14;
    d.syncRevision = 1;
    d.syncDirty = true;
    d.lastSyncedAt = 15;
    return d;
}

inline StockPositionCycleDO stockCycle(std::int64_t n, std::int64_t walletN)
{
    return StockPositionCycleDO{.id = uuid(n),
                                .walletId = uuid(walletN),
                                .secid = "0.000001",
                                .stockId = uuid(8000),
                                .openingTypeRaw = "CALIBRATED",
                                .openingShares = 100,
                                .openingCostPrice = 10.1234,
                                .openingCostAmount = 1012.34,
                                .openingDate = 19000,
                                .approximationStartEpochDay = 18000,
                                .openedAt = 1'700'000'000'000,
                                .closedAt = 1'700'000'500'000,
                                .closeReasonRaw = "MANUAL",
                                .historyCompletenessRaw = "PARTIAL",
                                .deletedAt = 3,
                                .syncRevision = 4,
                                .syncDirty = true,
                                .lastSyncedAt = 5};
}

inline StockTransactionDO stockFact(std::int64_t n, std::int64_t walletN, std::int64_t cycleN)
{
    return StockTransactionDO{.id = uuid(n),
                              .operationId = uuid(100'000 + n),
                              .walletId = uuid(walletN),
                              .secid = "0.000001",
                              .stockId = uuid(8000),
                              .positionCycleId = uuid(cycleN),
                              .typeRaw = "CASH_DIVIDEND",
                              .tradeDate = 19020,
                              .eventSequence = 2,
                              .quantity = 10,
                              .price = 9.5,
                              .priceBasisRaw = "QFQ_NORMALIZED",
                              .cashAmount = 12.34,
                              .perShare = 0.1234,
                              .recordDate = 19019,
                              .paymentDate = 19022,
                              .memo = "分红",
                              .createdAt = 1'700'000'000'000,
                              .updatedAt = 1'700'000'000'001,
                              .deletedAt = 2,
                              .syncRevision = 3,
                              .syncDirty = true,
                              .lastSyncedAt = 4};
}

inline PortfolioSnapshot snapshot(std::int64_t n, std::optional<std::int64_t> walletN, std::int64_t day)
{
    PortfolioSnapshot s{.id = uuid(n)};
    s.scopeType = walletN ? "account" : "all";
    if (walletN)
        s.scopeID = uuid(*walletN);
    s.scopeName = walletN ? "账户" : std::string(PortfolioSnapshot::kAllScopeName);
    s.tradeDate = day;
    s.uniqueKey = PortfolioSnapshot::makeUniqueKey(s.scopeType, s.scopeID, day);
    s.totalAssets = 10'000.5;
    s.totalCost = 9'000;
    s.totalProfit = 1'000.5;
    s.totalProfitRate = 11.11;
    s.todayProfit = -12.5;
    s.costUnknownCount = 1;
    s.source = "historicalBackfill";
    s.revision = 1;
    s.createdAt = 1'700'000'000'000;
    s.updatedAt = 1'700'000'000'000;
    s.calculatorVersion = 6;
    s.basisFingerprint = "fp";
    s.qualityFlags = {"STALE_NAV_CARRIED", "UNKNOWN_DAILY_PROFIT"};
    s.updatedNavCycleCount = 3;
    s.valuedCycleCount = 4;
    s.todayProfitKnown = false;
    s.realizedProfit = 5;
    s.cashDividend = 6;
    s.lifetimeProfit = 1'011.5;
    s.lifetimeProfitRate = 11.2;
    s.lifetimeComplete = false;
    return s;
}

inline RegularInvestmentPlanDO plan(std::int64_t n)
{
    return RegularInvestmentPlanDO{.id = uuid(n),
                                   .walletId = uuid(1),
                                   .fundCode = "000001",
                                   .fundNameSnapshot = "华夏成长",
                                   .fundId = uuid(9000),
                                   .currentScheduleVersion = 2,
                                   .statusRaw = "PAUSED",
                                   .healthStatusRaw = "TYPE_REVIEW_REQUIRED",
                                   .lastErrorCode = "RI_PLAN_TYPE_UNSUPPORTED",
                                   .lastCheckedAt = 123,
                                   .nextPeriodIndex = 7,
                                   .memo = "定投",
                                   .autoConfirm = true,
                                   .createdAt = 1,
                                   .updatedAt = 2};
}

inline RegularInvestmentScheduleRevisionDO revision(std::int64_t n, std::int64_t planN, std::int64_t version)
{
    RegularInvestmentScheduleRevisionDO r{.id = uuid(n),
                                          .planId = uuid(planN),
                                          .scheduleVersion = version,
                                          .effectiveFromDate = 19000,
                                          .planStatusRaw = "ACTIVE",
                                          .amount = 500,
                                          .frequencyRaw = "WEEKLY",
                                          .deductionDay = 3,
                                          .feePolicyRaw = "USER_OVERRIDE",
                                          .manualFeeRate = 0.15,
                                          .startDate = 19000,
                                          .reminderEnabled = true,
                                          .reminderMinuteOfDay = 570,
                                          .createdAt = 3};
    r.withNaturalKey();
    return r;
}

inline RegularInvestmentPeriodDO period(std::int64_t n, std::int64_t planN, std::int64_t index)
{
    RegularInvestmentPeriodDO p{.id = uuid(n),
                                .planId = uuid(planN),
                                .periodIndex = index,
                                .scheduleVersion = 1,
                                .amountSnapshot = 500,
                                .frequencySnapshotRaw = "MONTHLY",
                                .deductionDaySnapshot = 15,
                                .feePolicySnapshotRaw = "PLATFORM_SCHEDULE",
                                .manualFeeRateSnapshot = std::nullopt,
                                .nominalDate = 19005,
                                .effectiveDeductionDate = 19006,
                                .expectedNavDate = 19006,
                                .statusRaw = "WAITING_NAV",
                                .draftId = uuid(600 + n),
                                .transactionId = uuid(700 + n),
                                .actualOrderDate = 19006,
                                .actualBefore1500 = false,
                                .feeScheduleFingerprint = "fee-fp",
                                .feeScheduleFetchedAt = 99,
                                .feeScheduleSource = "eastmoney",
                                .feeDataStatusRaw = "CACHED",
                                .feeRuleMinAmount = 0,
                                .feeRuleMaxAmount = 1'000'000,
                                .feeRuleSourcePercent = 1.5,
                                .feeRuleDiscountedPercent = 0.15,
                                .feeRuleFixedFee = 1000,
                                .cancelReasonRaw = "USER_SKIPPED",
                                .lastErrorCode = "RI_X",
                                .createdAt = 5,
                                .updatedAt = 6};
    p.withNaturalKey();
    return p;
}

inline LedgerRebuildTaskDO rebuildTask(std::int64_t n)
{
    LedgerRebuildTaskDO t{.taskId = uuid(n),
                          .walletId = uuid(1),
                          .fundCode = "000001",
                          .fromEpochDay = 19000,
                          .throughEpochDay = 19010,
                          .basisFingerprint = "ledger-rebuild",
                          .statusRaw = "FAILED",
                          .errorCode = "LEDGER_REBUILD_FAILED",
                          .createdAt = 1,
                          .updatedAt = 2};
    t.dedupKey = LedgerRebuildTaskDO::makeDedupKey(t.walletId, t.fromEpochDay, t.throughEpochDay, t.basisFingerprint);
    return t;
}

inline HistoricalBackfillState backfillState(std::int64_t walletN)
{
    HistoricalBackfillState s{.scopeID = uuid(walletN),
                              .basisFingerprint = "basis",
                              .autoCheckedThroughEpochDay = 19030,
                              .lastAttemptAt = 1'700'000'000'000,
                              .retryAfter = 5,
                              .lastFailureCode = "NAV_RANGE_INCOMPLETE",
                              .lastFailureIssuesJSON = std::nullopt,
                              .lastCompletedRange = "19000..19030",
                              .compositionReplayVersion = 1,
                              .stockPriceBasisFingerprint = "spf",
                              .stockPriceCheckedThroughEpochDay = 19030};
    s.setLastFailureIssues({{.failureCode = "NAV_RANGE_INCOMPLETE",
                             .target = BackfillFailureTarget{.assetType = "fund", .assetKey = "000001"}}});
    return s;
}

} // namespace larkspur::models::testing
