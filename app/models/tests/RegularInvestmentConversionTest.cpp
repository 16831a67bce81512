#include "app/models/RegularInvestmentConversion.h"

#include "StoreTestSupport.h"
#include "app/models/RegularInvestmentRows.h"

#include <gtest/gtest.h>

using namespace larkspur::models;
using namespace larkspur::models::testing;
namespace ri = lkx::regularinvestment;
using Convert = RegularInvestmentConversion;

namespace {

ri::RegularInvestmentPlan corePlanSample(std::string id)
{
    return {.id = std::move(id),
            .walletId = uuid(1),
            .fundCode = "000001",
            .fundNameSnapshot = "示例成长混合",
            .fundId = uuid(9000),
            .currentScheduleVersion = 3,
            .status = ri::RiPlanStatus::PAUSED,
            .healthStatus = ri::RiPlanHealthStatus::CALENDAR_UNAVAILABLE,
            .lastErrorCode = "RI_CALENDAR_UNAVAILABLE",
            .lastCheckedAt = 1'700'000'000'123,
            .nextPeriodIndex = 8,
            .memo = "每月",
            .autoConfirm = true,
            .createdAt = 1'700'000'000'000,
            .updatedAt = 1'700'000'000'500};
}

ri::RegularInvestmentScheduleRevision coreRevisionSample(std::int64_t version)
{
    return {.id = uuid(500 + version),
            .planId = uuid(1),
            .scheduleVersion = version,
            .effectiveFromDate = 19800,
            .planStatus = ri::RiPlanStatus::ENDED,
            .amount = 300.25,
            .frequency = ri::RiFrequency::BIWEEKLY,
            .deductionDay = 4,
            .feePolicy = ri::RiFeePolicy::USER_OVERRIDE,
            .manualFeeRate = 0.12,
            .startDate = 19700,
            .reminderEnabled = false,
            .reminderMinuteOfDay = 0,
            .createdAt = 42};
}

ri::RegularInvestmentPeriod corePeriodSample(std::int64_t index, std::optional<bool> before1500)
{
    return {.id = uuid(700 + index),
            .planId = uuid(1),
            .periodIndex = index,
            .scheduleVersion = 2,
            .amountSnapshot = 300.25,
            .frequencySnapshot = ri::RiFrequency::DAILY,
            .deductionDaySnapshot = std::nullopt,
            .feePolicySnapshot = ri::RiFeePolicy::USER_OVERRIDE,
            .manualFeeRateSnapshot = 0.12,
            .nominalDate = 19800,
            .effectiveDeductionDate = 19801,
            .expectedNavDate = 19802,
            .status = ri::RiPeriodStatus::CANCELLED,
            .draftId = uuid(800 + index),
            .transactionId = uuid(900 + index),
            .actualOrderDate = before1500 ? std::optional<std::int64_t>(19801) : std::nullopt,
            .actualBefore1500 = before1500,
            .feeScheduleFingerprint = "fee-fp",
            .feeScheduleFetchedAt = 1'700'000'000'000,
            .feeScheduleSource = "eastmoney",
            .feeDataStatus = ri::RiFeeDataStatus::LIVE,
            .resolvedFeeRule = ri::RiResolvedFeeRule{.minAmount = 0.0, .maxAmount = 1'000'000.0, .sourcePercent = 1.5},
            .cancelReason = ri::RiCancelReason::PAYMENT_FAILED,
            .lastErrorCode = "RI_X",
            .createdAt = 5,
            .updatedAt = 6};
}

} // namespace

TEST(RegularInvestmentConversion, RecordsSurviveTheStoreAndReopen)
{
    TempDir dir;
    const auto plan = corePlanSample(uuid(1));
    const ri::RegularInvestmentPlan barePlan{
        .id = uuid(2), .walletId = uuid(1), .fundCode = "1", .fundNameSnapshot = "n"};
    const auto revision = coreRevisionSample(12);
    const ri::RegularInvestmentScheduleRevision bareRevision{.id = uuid(600), .planId = uuid(2), .amount = 10};
    std::vector<ri::RegularInvestmentPeriod> periods;
    for (std::int64_t i = 1; i <= 3; ++i)
        periods.push_back(corePeriodSample(i, i == 1   ? std::optional<bool>(true)
                                              : i == 2 ? std::optional<bool>(false)
                                                       : std::nullopt));
    periods.push_back({.id = uuid(799), .planId = uuid(2), .periodIndex = 1});
    {
        StoreContext context(dir.store());
        RegularInvestmentRows rows(context);
        rows.stagePlan(Convert::doPlan(plan));
        rows.stagePlan(Convert::doPlan(barePlan));
        rows.stageRevision(Convert::doRevision(revision));
        rows.stageRevision(Convert::doRevision(bareRevision));
        for (const auto& p : periods)
            rows.stagePeriod(Convert::doPeriod(p));
        context.save();
    }
    StoreContext reopened(dir.store());
    RegularInvestmentRows rows(reopened);
    EXPECT_EQ(Convert::corePlan(*rows.plan(uuid(1))), plan);
    EXPECT_EQ(Convert::corePlan(*rows.plan(uuid(2))), barePlan);
    EXPECT_EQ(Convert::coreRevision(rows.revisions(uuid(1)).at(0)), revision);
    EXPECT_EQ(Convert::coreRevision(rows.revisions(uuid(2)).at(0)), bareRevision);
    std::vector<ri::RegularInvestmentPeriod> read;
    for (const auto& planId : {uuid(1), uuid(2)})
        for (const auto& row : rows.periods(planId))
            read.push_back(Convert::corePeriod(row));
    EXPECT_EQ(read, periods);
}

TEST(RegularInvestmentConversion, StoredTextsThatNameNoEntryReadAsTheFallback)
{
    auto planRow = Convert::doPlan(corePlanSample(uuid(1)));
    struct PlanCase {
        const char* status;
        const char* health;
        ri::RiPlanStatus expectedStatus;
        ri::RiPlanHealthStatus expectedHealth;
    };
    const PlanCase planCases[] = {
        {"PAUSED", "TYPE_REVIEW_REQUIRED", ri::RiPlanStatus::PAUSED, ri::RiPlanHealthStatus::TYPE_REVIEW_REQUIRED},
        {"paused", "UNKNOWN", ri::RiPlanStatus::ACTIVE, ri::RiPlanHealthStatus::READY},
        {"ENDED", "", ri::RiPlanStatus::ENDED, ri::RiPlanHealthStatus::READY},
    };
    for (const auto& c : planCases) {
        planRow.statusRaw = c.status;
        planRow.healthStatusRaw = c.health;
        const auto plan = Convert::corePlan(planRow);
        EXPECT_EQ(plan.status, c.expectedStatus) << c.status;
        EXPECT_EQ(plan.healthStatus, c.expectedHealth) << c.health;
    }

    auto revisionRow = Convert::doRevision(coreRevisionSample(1));
    revisionRow.frequencyRaw = "YEARLY";
    revisionRow.feePolicyRaw = "";
    revisionRow.planStatusRaw = "Ended";
    const auto revision = Convert::coreRevision(revisionRow);
    EXPECT_EQ(revision.frequency, ri::RiFrequency::MONTHLY);
    EXPECT_EQ(revision.feePolicy, ri::RiFeePolicy::PLATFORM_SCHEDULE);
    EXPECT_EQ(revision.planStatus, ri::RiPlanStatus::ACTIVE);

    auto periodRow = Convert::doPeriod(corePeriodSample(1, true));
    periodRow.statusRaw = "DONE";
    periodRow.feeDataStatusRaw = "";
    periodRow.cancelReasonRaw = "OTHER";
    periodRow.frequencySnapshotRaw = "daily";
    const auto period = Convert::corePeriod(periodRow);
    EXPECT_EQ(period.status, ri::RiPeriodStatus::PENDING_DRAFT);
    EXPECT_EQ(period.feeDataStatus, ri::RiFeeDataStatus::UNKNOWN);
    EXPECT_FALSE(period.cancelReason);
    EXPECT_EQ(period.frequencySnapshot, ri::RiFrequency::MONTHLY);
}

TEST(RegularInvestmentConversion, FeeRuleExistsExactlyWithItsMinimum)
{
    auto row = Convert::doPeriod(corePeriodSample(1, std::nullopt));
    row.feeRuleMinAmount.reset();
    row.feeRuleFixedFee = 2.0;
    EXPECT_FALSE(Convert::corePeriod(row).resolvedFeeRule);

    auto minimumOnly = corePeriodSample(1, std::nullopt);
    minimumOnly.resolvedFeeRule = ri::RiResolvedFeeRule{.minAmount = 100.0};
    const auto stored = Convert::doPeriod(minimumOnly);
    EXPECT_EQ(stored.feeRuleMinAmount, 100.0);
    EXPECT_FALSE(stored.feeRuleMaxAmount || stored.feeRuleSourcePercent || stored.feeRuleDiscountedPercent ||
                 stored.feeRuleFixedFee);
    EXPECT_EQ(Convert::corePeriod(stored), minimumOnly);

    auto noRule = corePeriodSample(1, std::nullopt);
    noRule.resolvedFeeRule.reset();
    noRule.cancelReason.reset();
    const auto bare = Convert::doPeriod(noRule);
    EXPECT_FALSE(bare.feeRuleMinAmount || bare.feeRuleFixedFee || bare.cancelReasonRaw);
}

TEST(RegularInvestmentConversion, IdsBecomeUuidsAndKeysLowerCase)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"E7340EB3-B310-57B2-B4B1-903E62543736", "e7340eb3-b310-57b2-b4b1-903e62543736"},
        {"plan-1", "e7340eb3-b310-57b2-b4b1-903e62543736"},
        {"", "cbf29ce4-8422-5325-95c5-e55dfb685f30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convert::entityUuid(c.text), c.expected) << c.text;

    auto revision = coreRevisionSample(12);
    revision.planId = "AAAAAAAA-0000-4000-8000-00000000000B";
    const auto row = Convert::doRevision(revision);
    EXPECT_EQ(row.naturalKey, "aaaaaaaa-0000-4000-8000-00000000000b|12");
    EXPECT_EQ(Convert::coreRevision(row).planId, "aaaaaaaa-0000-4000-8000-00000000000b");
    EXPECT_EQ(Convert::doPeriod(corePeriodSample(7, std::nullopt)).naturalKey, uuid(1) + "|7");
}

TEST(RegularInvestmentConversion, ARecordWithATextIdFindsItsRowAgain)
{
    TempDir dir;
    auto plan = corePlanSample("legacy-plan");
    ri::RegularInvestmentPeriod period{.id = "legacy-period", .planId = "legacy-plan", .periodIndex = 4};
    {
        StoreContext context(dir.store());
        RegularInvestmentRows rows(context);
        rows.stagePlan(Convert::doPlan(plan));
        rows.stagePeriod(Convert::doPeriod(period));
        context.save();
    }
    StoreContext context(dir.store());
    RegularInvestmentRows rows(context);
    plan.memo = "改过";
    period.status = ri::RiPeriodStatus::PAUSED;
    rows.stagePlan(Convert::doPlan(plan));
    rows.stagePeriod(Convert::doPeriod(period));
    context.save();

    const auto planId = Convert::entityUuid("legacy-plan");
    ASSERT_TRUE(rows.plan(planId));
    EXPECT_EQ(rows.plan(planId)->memo, "改过");
    const auto periods = rows.periods(planId);
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].id, Convert::entityUuid("legacy-period"));
    EXPECT_EQ(periods[0].statusRaw, "PAUSED");
}
