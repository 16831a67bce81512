#include "core/regularinvestment/RegularInvestmentRecords.h"

#include "core/common/Json.h"

#include <gtest/gtest.h>

using namespace lkx::regularinvestment;
using lkx::common::fromJsonText;
using lkx::common::JsonDecodeError;
using lkx::common::JsonReadOptions;
using lkx::common::toJsonText;

namespace {

// How the backup document reads and writes these records.
const JsonReadOptions kBackupRead{.ignoreUnknownKeys = true};
const lkx::common::JsonWriteOptions kBackupWrite{.encodeDefaults = true};

const char* kPlanRequired = R"({"id":"p","walletId":"w","fundCode":"000001","fundNameSnapshot":"示例混合",)"
                            R"("currentScheduleVersion":2,"status":"PAUSED","nextPeriodIndex":3)";
const char* kPeriodRequired = R"({"id":"d","planId":"p","periodIndex":7,"scheduleVersion":1,"amountSnapshot":100.5,)"
                              R"("frequencySnapshot":"WEEKLY","nominalDate":19800,"effectiveDeductionDate":19801,)"
                              R"("expectedNavDate":19801,"status":"WAITING_NAV")";

template <class R> R read(const std::string& text)
{
    return fromJsonText<R>(text, kBackupRead);
}

RegularInvestmentPeriod fullPeriod()
{
    return {"d",
            "p",
            7,
            2,
            100.5,
            RiFrequency::BIWEEKLY,
            3,
            RiFeePolicy::USER_OVERRIDE,
            0.15,
            19800,
            19801,
            19802,
            RiPeriodStatus::CANCELLED,
            "dr",
            std::nullopt,
            19801,
            false,
            "fp",
            1'700'000'000'000,
            "eastmoney",
            RiFeeDataStatus::CACHED,
            RiResolvedFeeRule{0.0, 1'000'000.0, 1.5, 0.15, std::nullopt},
            RiCancelReason::USER_SKIPPED,
            "RI_X",
            1'700'000'000'001,
            1'700'000'000'002};
}

} // namespace

TEST(RegularInvestmentRecords, MissingKeysTakeTheirDefaults)
{
    const auto plan = read<RegularInvestmentPlan>(std::string(kPlanRequired) + "}");
    EXPECT_EQ(plan, (RegularInvestmentPlan{.id = "p",
                                           .walletId = "w",
                                           .fundCode = "000001",
                                           .fundNameSnapshot = "示例混合",
                                           .currentScheduleVersion = 2,
                                           .status = RiPlanStatus::PAUSED,
                                           .nextPeriodIndex = 3}));
    EXPECT_EQ(plan.healthStatus, RiPlanHealthStatus::READY);
    EXPECT_FALSE(plan.fundId || plan.lastErrorCode || plan.lastCheckedAt || plan.memo || plan.autoConfirm);

    const auto revision = read<RegularInvestmentScheduleRevision>(
        R"({"id":"r","planId":"p","scheduleVersion":1,"effectiveFromDate":19800,"planStatus":"ACTIVE",)"
        R"("amount":500.0,"frequency":"DAILY","startDate":19800})");
    EXPECT_FALSE(revision.deductionDay || revision.manualFeeRate);
    EXPECT_EQ(revision.feePolicy, RiFeePolicy::PLATFORM_SCHEDULE);
    EXPECT_TRUE(revision.reminderEnabled);
    EXPECT_EQ(revision.reminderMinuteOfDay, 570);
    EXPECT_EQ(revision.createdAt, 0);

    const auto period = read<RegularInvestmentPeriod>(std::string(kPeriodRequired) + "}");
    EXPECT_EQ(period.feePolicySnapshot, RiFeePolicy::PLATFORM_SCHEDULE);
    EXPECT_EQ(period.feeDataStatus, RiFeeDataStatus::UNKNOWN);
    EXPECT_EQ(period.createdAt, 0);
    EXPECT_EQ(period.updatedAt, 0);
    EXPECT_FALSE(period.deductionDaySnapshot || period.manualFeeRateSnapshot || period.draftId ||
                 period.transactionId || period.actualOrderDate || period.actualBefore1500 ||
                 period.feeScheduleFingerprint || period.feeScheduleFetchedAt || period.feeScheduleSource ||
                 period.resolvedFeeRule || period.cancelReason || period.lastErrorCode);

    EXPECT_EQ(read<RiResolvedFeeRule>(R"({"minAmount":10.0})"), RiResolvedFeeRule{.minAmount = 10.0});
    for (const char* rule : {"", R"(,"resolvedFeeRule":null)"})
        EXPECT_EQ(read<RegularInvestmentPeriod>(std::string(kPeriodRequired) + rule + "}"), period) << rule;
}

TEST(RegularInvestmentRecords, ReadsThatFailTheRecord)
{
    const std::string plan = kPlanRequired;
    struct Case {
        const char* what;
        std::string text;
        bool reads;
    };
    const Case cases[] = {
        {"null for an optional id", plan + R"(,"fundId":null})", true},
        {"unknown key in the backup", plan + R"(,"futureField":[1,2]})", true},
        {"null for a field with a default", plan + R"(,"healthStatus":null})", false},
        {"status in another letter case",
         R"({"id":"p","walletId":"w","fundCode":"1","fundNameSnapshot":"n",)"
         R"("currentScheduleVersion":1,"status":"paused","nextPeriodIndex":1})",
         false},
        {"health that is not an entry", plan + R"(,"healthStatus":"UNKNOWN"})", false},
        {"required key missing", R"({"id":"p","walletId":"w"})", false},
        {"text for a number", plan + R"(,"lastCheckedAt":"soon"})", false},
    };
    for (const auto& c : cases) {
        bool reads = true;
        try {
            (void)read<RegularInvestmentPlan>(c.text);
        } catch (const JsonDecodeError&) {
            reads = false;
        }
        EXPECT_EQ(reads, c.reads) << c.what;
    }
    EXPECT_EQ(read<RegularInvestmentPlan>(plan + R"(,"fundId":null})"), read<RegularInvestmentPlan>(plan + "}"));
}

TEST(RegularInvestmentRecords, WrittenWithEveryFieldAndReadBackEqual)
{
    const auto period = fullPeriod();
    EXPECT_EQ(read<RegularInvestmentPeriod>(toJsonText(period, kBackupWrite)), period);

    const RegularInvestmentPlan bare{.id = "p", .walletId = "w", .fundCode = "1", .fundNameSnapshot = "n"};
    EXPECT_EQ(toJsonText(bare, kBackupWrite),
              R"({"id":"p","walletId":"w","fundCode":"1","fundNameSnapshot":"n","fundId":null,)"
              R"("currentScheduleVersion":1,"status":"ACTIVE","healthStatus":"READY","lastErrorCode":null,)"
              R"("lastCheckedAt":null,"nextPeriodIndex":1,"memo":null,"autoConfirm":false,"createdAt":0,)"
              R"("updatedAt":0})");
    const auto ruleText = toJsonText(RiResolvedFeeRule{.minAmount = 0.0}, kBackupWrite);
    EXPECT_EQ(ruleText, R"({"minAmount":0.0,"maxAmount":null,"sourcePercent":null,"discountedPercent":null,)"
                        R"("fixedFee":null})");
}

TEST(RegularInvestmentRecords, EqualityAndTextForm)
{
    auto later = fullPeriod();
    later.updatedAt += 1;
    EXPECT_NE(later, fullPeriod());
    auto negativeZero = fullPeriod();
    negativeZero.resolvedFeeRule->minAmount = -0.0;
    EXPECT_NE(negativeZero, fullPeriod());
    EXPECT_EQ(std::hash<RegularInvestmentPeriod>{}(fullPeriod()), std::hash<RegularInvestmentPeriod>{}(fullPeriod()));

    const RegularInvestmentScheduleRevision revision{.id = "r", .planId = "p"};
    EXPECT_TRUE(
        revision.toString().starts_with("RegularInvestmentScheduleRevision(id=r, planId=p, scheduleVersion=1, "))
        << revision.toString();
    EXPECT_EQ(RegularInvestmentScheduleRevision::MINUTES_PER_DAY, 1440);
}
