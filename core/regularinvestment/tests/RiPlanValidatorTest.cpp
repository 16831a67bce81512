#include "core/regularinvestment/RiPlanValidator.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace lkx::regularinvestment;

namespace {

using R = RiPlanInvalidReason;

const std::string kPlanId = "0f8fad5b-d9cb-469f-a165-70867728950e";

RegularInvestmentScheduleRevision validRevision()
{
    return {.id = "7c9e6679-7425-40de-944b-e07fc1f90ae7",
            .planId = kPlanId,
            .scheduleVersion = 1,
            .effectiveFromDate = 19800,
            .planStatus = RiPlanStatus::ACTIVE,
            .amount = 500.0,
            .frequency = RiFrequency::WEEKLY,
            .deductionDay = 3,
            .startDate = 19800};
}

RegularInvestmentPlan validPlan()
{
    return {.id = kPlanId,
            .walletId = "e4d909c2-90d0-4b8c-9d1c-6f7d5b5c7a11",
            .fundCode = "000001",
            .fundNameSnapshot = "华夏成长",
            .currentScheduleVersion = 1,
            .nextPeriodIndex = 1};
}

RegularInvestmentPeriod validPeriod()
{
    return {.id = "16fd2706-8baf-433b-82eb-8c7fada847da",
            .planId = kPlanId,
            .periodIndex = 1,
            .scheduleVersion = 1,
            .amountSnapshot = 500.0,
            .frequencySnapshot = RiFrequency::MONTHLY,
            .deductionDaySnapshot = 31,
            .nominalDate = 19800,
            .effectiveDeductionDate = 19801,
            .expectedNavDate = 19801,
            .status = RiPeriodStatus::PENDING_DRAFT};
}

struct Expected {
    RiPlanInvalidReason reason;
    std::string message;
};

template <class Record> struct Case {
    const char* name;
    std::function<void(Record&)> spoil;
    std::optional<Expected> expected; // nothing: the record passes
};

void expectOutcome(const std::optional<RiPlanInvalidError>& error, const std::optional<Expected>& expected)
{
    if (!expected) {
        EXPECT_FALSE(error) << error->toString();
        return;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), expected->reason);
    EXPECT_EQ(error->message(), expected->message);
    EXPECT_EQ(error->code(), "RI_PLAN_INVALID");
}

} // namespace

// Cases follow the order the checks run in; a record broken twice reports the earlier check.
TEST(RiPlanValidator, RevisionChecksRunInOrderAndReportTheFirstProblem)
{
    using Rev = RegularInvestmentScheduleRevision;
    const std::vector<Case<Rev>> cases{
        {"sound first revision", [](Rev&) {}, std::nullopt},
        {"upper-case id", [](Rev& r) { r.id = "ABC"; },
         Expected{R::ID_INVALID, "revision.id(ABC) must be non-blank lowercase without padding"}},
        {"padded id", [](Rev& r) { r.id = " abc"; },
         Expected{R::ID_INVALID, "revision.id( abc) must be non-blank lowercase without padding"}},
        {"empty id before a bad plan id", [](Rev& r) { r.id = "", r.planId = "P"; },
         Expected{R::ID_INVALID, "revision.id() must be non-blank lowercase without padding"}},
        {"plan id is an id, not a wallet", [](Rev& r) { r.planId = "P1"; },
         Expected{R::ID_INVALID, "revision.planId(P1) must be non-blank lowercase without padding"}},
        {"version 0", [](Rev& r) { r.scheduleVersion = 0; },
         Expected{R::SCHEDULE_VERSION_INVALID, "scheduleVersion(0) must be >= 1"}},
        {"first revision a day after its start", [](Rev& r) { r.effectiveFromDate = 19801; },
         Expected{R::EFFECTIVE_FROM_INVALID, "first revision effectiveFromDate(19801) must equal startDate(19800)"}},
        {"first revision paused", [](Rev& r) { r.planStatus = RiPlanStatus::PAUSED; },
         Expected{R::PLAN_STATUS_INVALID, "first revision planStatus must be ACTIVE, got PAUSED"}},
        {"amount 0", [](Rev& r) { r.amount = 0; }, Expected{R::AMOUNT_INVALID, "amount(0.0) must be > 0"}},
        {"amount -5", [](Rev& r) { r.amount = -5; }, Expected{R::AMOUNT_INVALID, "amount(-5.0) must be > 0"}},
        {"amount infinite", [](Rev& r) { r.amount = std::numeric_limits<double>::infinity(); },
         Expected{R::AMOUNT_INVALID, "amount(Infinity) must be > 0"}},
        {"amount 0.001", [](Rev& r) { r.amount = 0.001; },
         Expected{R::AMOUNT_INVALID, "amount(0.001) exceeds 2 decimals"}},
        {"amount 0.01", [](Rev& r) { r.amount = 0.01; }, std::nullopt},
        {"weekly on Saturday", [](Rev& r) { r.deductionDay = 6; },
         Expected{R::DEDUCTION_DAY_INVALID, "WEEKLY deductionDay(6) must be in 1..5 (Mon-Fri)"}},
        {"weekly without a day", [](Rev& r) { r.deductionDay.reset(); },
         Expected{R::DEDUCTION_DAY_INVALID, "WEEKLY deductionDay(null) must be in 1..5 (Mon-Fri)"}},
        {"biweekly on day 0", [](Rev& r) { r.frequency = RiFrequency::BIWEEKLY, r.deductionDay = 0; },
         Expected{R::DEDUCTION_DAY_INVALID, "BIWEEKLY deductionDay(0) must be in 1..5 (Mon-Fri)"}},
        {"monthly on day 32", [](Rev& r) { r.frequency = RiFrequency::MONTHLY, r.deductionDay = 32; },
         Expected{R::DEDUCTION_DAY_INVALID, "MONTHLY deductionDay(32) must be in 1..31"}},
        {"monthly on day 31", [](Rev& r) { r.frequency = RiFrequency::MONTHLY, r.deductionDay = 31; }, std::nullopt},
        {"daily with a day", [](Rev& r) { r.frequency = RiFrequency::DAILY; },
         Expected{R::DEDUCTION_DAY_INVALID, "DAILY must not carry deductionDay, got 3"}},
        {"platform schedule with a rate", [](Rev& r) { r.manualFeeRate = 0.1; },
         Expected{R::FEE_POLICY_INVALID, "PLATFORM_SCHEDULE must not carry manualFeeRate"}},
        {"override without a rate", [](Rev& r) { r.feePolicy = RiFeePolicy::USER_OVERRIDE; },
         Expected{R::FEE_POLICY_INVALID, "USER_OVERRIDE requires manualFeeRate"}},
        {"override 100.5", [](Rev& r) { r.feePolicy = RiFeePolicy::USER_OVERRIDE, r.manualFeeRate = 100.5; },
         Expected{R::MANUAL_FEE_RATE_INVALID, "manualFeeRate(100.5) must be in 0.0..100.0"}},
        {"override -0.1", [](Rev& r) { r.feePolicy = RiFeePolicy::USER_OVERRIDE, r.manualFeeRate = -0.1; },
         Expected{R::MANUAL_FEE_RATE_INVALID, "manualFeeRate(-0.1) must be in 0.0..100.0"}},
        {"override 0.12345", [](Rev& r) { r.feePolicy = RiFeePolicy::USER_OVERRIDE, r.manualFeeRate = 0.12345; },
         Expected{R::MANUAL_FEE_RATE_INVALID, "manualFeeRate(0.12345) exceeds 4 decimals"}},
        {"override 0", [](Rev& r) { r.feePolicy = RiFeePolicy::USER_OVERRIDE, r.manualFeeRate = 0.0; }, std::nullopt},
        {"override 100", [](Rev& r) { r.feePolicy = RiFeePolicy::USER_OVERRIDE, r.manualFeeRate = 100.0; },
         std::nullopt},
        {"override 0.1234", [](Rev& r) { r.feePolicy = RiFeePolicy::USER_OVERRIDE, r.manualFeeRate = 0.1234; },
         std::nullopt},
        {"reminder -1", [](Rev& r) { r.reminderMinuteOfDay = -1; },
         Expected{R::REMINDER_TIME_INVALID, "reminderMinuteOfDay(-1) must be in 0..1439"}},
        {"reminder 1440", [](Rev& r) { r.reminderMinuteOfDay = 1440; },
         Expected{R::REMINDER_TIME_INVALID, "reminderMinuteOfDay(1440) must be in 0..1439"}},
        {"reminder 0", [](Rev& r) { r.reminderMinuteOfDay = 0; }, std::nullopt},
        {"reminder 1439", [](Rev& r) { r.reminderMinuteOfDay = 1439; }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto revision = validRevision();
        c.spoil(revision);
        expectOutcome(RiPlanValidator::validateRevision(revision, std::nullopt, 19800), c.expected);
    }
}

TEST(RiPlanValidator, LaterRevisionsAreJudgedAgainstTodayAndTheirPredecessor)
{
    const auto first = validRevision();
    auto second = validRevision();
    second.id = "9b2f1c3e-0000-4000-8000-000000000002";
    second.scheduleVersion = 2;
    second.effectiveFromDate = 19899;

    // Effective yesterday: refused against today, accepted by the commit's check without a limit.
    expectOutcome(RiPlanValidator::validateRevision(second, first, 19900),
                  Expected{R::EFFECTIVE_FROM_INVALID, "revision effectiveFromDate(19899) < today(19900); later "
                                                      "revisions must take effect today or later"});
    expectOutcome(RiPlanValidator::validateRevision(second, std::nullopt, RiPlanValidator::NO_TODAY_LIMIT),
                  std::nullopt);

    // The version is compared before the day; the same day as the predecessor passes.
    auto sameVersion = second;
    sameVersion.scheduleVersion = 1;
    sameVersion.effectiveFromDate = sameVersion.startDate;
    auto later = first;
    later.effectiveFromDate = 19850;
    expectOutcome(RiPlanValidator::validateRevision(sameVersion, later, 0),
                  Expected{R::SCHEDULE_VERSION_INVALID, "scheduleVersion(1) must be greater than prior(1)"});
    auto early = second;
    early.effectiveFromDate = 19849;
    expectOutcome(RiPlanValidator::validateRevision(early, later, 0),
                  Expected{R::EFFECTIVE_FROM_INVALID, "effectiveFromDate(19849) must not precede prior(19850)"});
    early.effectiveFromDate = 19850;
    expectOutcome(RiPlanValidator::validateRevision(early, later, 0), std::nullopt);
}

TEST(RiPlanValidator, PlanChecksRunInOrder)
{
    using Plan = RegularInvestmentPlan;
    const std::vector<Case<Plan>> cases{
        {"sound plan", [](Plan&) {}, std::nullopt},
        {"id before wallet", [](Plan& p) { p.id = "X", p.walletId = "Y"; },
         Expected{R::ID_INVALID, "plan.id(X) must be non-blank lowercase without padding"}},
        {"wallet", [](Plan& p) { p.walletId = "W1"; },
         Expected{R::WALLET_ID_INVALID, "plan.walletId(W1) must be non-blank lowercase without padding"}},
        {"fund code", [](Plan& p) { p.fundCode = "000001 "; },
         Expected{R::FUND_CODE_INVALID, "plan.fundCode(000001 ) must be non-blank lowercase without padding"}},
        {"blank fund name", [](Plan& p) { p.fundNameSnapshot = "\u3000 "; },
         Expected{R::FUND_NAME_INVALID,
                  "fundNameSnapshot must not be blank (detail view relies on it without a holding)"}},
        {"version 0", [](Plan& p) { p.currentScheduleVersion = 0; },
         Expected{R::SCHEDULE_VERSION_INVALID, "currentScheduleVersion(0) must be >= 1"}},
        {"next index 0", [](Plan& p) { p.nextPeriodIndex = 0; },
         Expected{R::PERIOD_INDEX_INVALID, "nextPeriodIndex(0) must be >= 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = validPlan();
        c.spoil(plan);
        expectOutcome(RiPlanValidator::validatePlan(plan), c.expected);
    }
}

TEST(RiPlanValidator, PeriodChecksRunInOrder)
{
    using P = RegularInvestmentPeriod;
    const std::string draft = "d0000000-0000-4000-8000-000000000001";
    const std::string tx = "e0000000-0000-4000-8000-000000000001";
    const std::vector<Case<P>> cases{
        {"sound pending period", [](P&) {}, std::nullopt},
        {"id", [](P& p) { p.id = ""; },
         Expected{R::ID_INVALID, "period.id() must be non-blank lowercase without padding"}},
        {"plan id", [](P& p) { p.planId = "Plan"; },
         Expected{R::ID_INVALID, "period.planId(Plan) must be non-blank lowercase without padding"}},
        {"index before version", [](P& p) { p.periodIndex = 0, p.scheduleVersion = 0; },
         Expected{R::PERIOD_INDEX_INVALID, "periodIndex(0) must be >= 1"}},
        {"version", [](P& p) { p.scheduleVersion = -1; },
         Expected{R::SCHEDULE_VERSION_INVALID, "scheduleVersion(-1) must be >= 1"}},
        {"amount", [](P& p) { p.amountSnapshot = 1.005; },
         Expected{R::AMOUNT_INVALID, "amount(1.005) exceeds 2 decimals"}},
        {"deduction day", [](P& p) { p.deductionDaySnapshot.reset(); },
         Expected{R::DEDUCTION_DAY_INVALID, "MONTHLY deductionDay(null) must be in 1..31"}},
        {"fee policy", [](P& p) { p.feePolicySnapshot = RiFeePolicy::USER_OVERRIDE; },
         Expected{R::FEE_POLICY_INVALID, "USER_OVERRIDE requires manualFeeRate"}},
        {"deduction before nominal", [](P& p) { p.effectiveDeductionDate = 19799; },
         Expected{R::DATE_ORDER_INVALID,
                  "planned date order must satisfy nominalDate(19800) <= effectiveDeductionDate(19799)"}},
        {"NAV before deduction", [](P& p) { p.expectedNavDate = 19800; },
         Expected{R::DATE_ORDER_INVALID,
                  "pricing date order must satisfy effectiveDeductionDate(19801) <= expectedNavDate(19800)"}},
        {"NAV before actual order", [](P& p) { p.actualOrderDate = 19802; },
         Expected{R::DATE_ORDER_INVALID,
                  "pricing date order must satisfy actualOrderDate(19802) <= expectedNavDate(19801)"}},
        {"actual order before the deduction day",
         [&](P& p) { p.actualOrderDate = 19799, p.status = RiPeriodStatus::WAITING_NAV, p.draftId = draft; },
         std::nullopt},
        {"before-15:00 flag without an order day", [](P& p) { p.actualBefore1500 = true; },
         Expected{R::PERIOD_STATUS_FIELDS_INVALID, "actualBefore1500 requires actualOrderDate"}},
        {"pending with a draft", [&](P& p) { p.draftId = draft; },
         Expected{R::PERIOD_STATUS_FIELDS_INVALID, "PENDING_DRAFT must not carry draftId/transactionId/cancelReason"}},
        {"waiting without a draft", [](P& p) { p.status = RiPeriodStatus::WAITING_NAV; },
         Expected{R::PERIOD_STATUS_FIELDS_INVALID,
                  "WAITING_NAV requires draftId and forbids transactionId/cancelReason"}},
        {"ready with a cancel reason",
         [&](P& p) {
             p.status = RiPeriodStatus::READY_TO_CONFIRM, p.draftId = draft;
             p.cancelReason = RiCancelReason::USER_SKIPPED;
         },
         Expected{R::PERIOD_STATUS_FIELDS_INVALID,
                  "READY_TO_CONFIRM requires draftId and forbids transactionId/cancelReason"}},
        {"confirmed keeping its draft",
         [&](P& p) { p.status = RiPeriodStatus::CONFIRMED, p.draftId = draft, p.transactionId = tx; }, std::nullopt},
        {"confirmed without a transaction", [&](P& p) { p.status = RiPeriodStatus::CONFIRMED, p.draftId = draft; },
         Expected{R::PERIOD_STATUS_FIELDS_INVALID, "CONFIRMED requires transactionId and forbids cancelReason"}},
        {"cancelled with a transaction",
         [&](P& p) {
             p.status = RiPeriodStatus::CANCELLED, p.transactionId = tx;
             p.cancelReason = RiCancelReason::PAYMENT_FAILED;
         },
         Expected{R::PERIOD_STATUS_FIELDS_INVALID, "CANCELLED requires cancelReason and forbids transactionId"}},
        {"cancelled with its draft and reason",
         [&](P& p) {
             p.status = RiPeriodStatus::CANCELLED, p.draftId = draft;
             p.cancelReason = RiCancelReason::USER_CANCELLED;
         },
         std::nullopt},
        {"paused with a draft", [&](P& p) { p.status = RiPeriodStatus::PAUSED, p.draftId = draft; },
         Expected{R::PERIOD_STATUS_FIELDS_INVALID, "PAUSED must not carry draftId/transactionId/cancelReason"}},
        {"untracked with a reason",
         [](P& p) { p.status = RiPeriodStatus::TOO_OLD_NOT_TRACKED, p.cancelReason = RiCancelReason::USER_SKIPPED; },
         Expected{R::PERIOD_STATUS_FIELDS_INVALID,
                  "TOO_OLD_NOT_TRACKED must not carry draftId/transactionId/cancelReason"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto period = validPeriod();
        c.spoil(period);
        expectOutcome(RiPlanValidator::validatePeriod(period), c.expected);
    }
}

TEST(RiPlanValidator, ErrorTextFormAndPlanHealth)
{
    auto revision = validRevision();
    revision.amount = 0;
    EXPECT_EQ(RiPlanValidator::validateRevision(revision, std::nullopt, 0)->toString(),
              "RiPlanInvalidError(RI_PLAN_INVALID/AMOUNT_INVALID): amount(0.0) must be > 0");

    EXPECT_EQ(RiPlanValidator::healthForErrorCode("RI_CALENDAR_UNAVAILABLE"), RiPlanHealthStatus::CALENDAR_UNAVAILABLE);
    EXPECT_EQ(RiPlanValidator::healthForErrorCode("RI_PLAN_TYPE_UNSUPPORTED"),
              RiPlanHealthStatus::TYPE_REVIEW_REQUIRED);
    EXPECT_EQ(RiPlanValidator::healthForErrorCode("RI_PLAN_NOT_FOUND"), RiPlanHealthStatus::READY);
    EXPECT_EQ(RiPlanValidator::healthForErrorCode("ri_calendar_unavailable"), RiPlanHealthStatus::READY);
    EXPECT_EQ(RiPlanValidator::healthForErrorCode(std::nullopt), RiPlanHealthStatus::READY);
}

TEST(RiFormInput, AmountAndFeeFieldsShowTheFirstProblem)
{
    struct FieldCase {
        const char* text;
        std::optional<std::string> amount;
        std::optional<std::string> fee;
    };
    const std::vector<FieldCase> cases{
        {"", "请填写每期金额", "请填写费率"},
        {" \t\u3000", "请填写每期金额", "请填写费率"},
        {"abc", "金额需为有效数字", "费率需为有效数字"},
        {"0", "金额需大于 0", std::nullopt},
        {"-3", "金额需大于 0", "费率需在 0~100 之间"},
        {"1.234", "金额最多 2 位小数", std::nullopt},
        {" 100.5 ", std::nullopt, "费率需在 0~100 之间"},
        {" 99.5 ", std::nullopt, std::nullopt},
        {"100", std::nullopt, std::nullopt},
        {"100.00001", "金额最多 2 位小数", "费率需在 0~100 之间"},
        {"1.23456", "金额最多 2 位小数", "费率最多 4 位小数"},
        {"0.05", std::nullopt, std::nullopt},
        // Parsed as numbers, yet not plain decimals.
        {"1e3", "金额最多 2 位小数", "费率需在 0~100 之间"},
        {"1e1", "金额最多 2 位小数", "费率最多 4 位小数"},
        {"+5", "金额最多 2 位小数", "费率最多 4 位小数"},
        {".5", "金额最多 2 位小数", "费率最多 4 位小数"},
        {"12.", "金额最多 2 位小数", "费率最多 4 位小数"},
        {"1,000", "金额需为有效数字", "费率需为有效数字"},
        {"1.2.3", "金额需为有效数字", "费率需为有效数字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RiFormInput::positiveAmount(c.text), c.amount);
        EXPECT_EQ(RiFormInput::manualFeeRate(c.text), c.fee);
    }
    EXPECT_EQ(RiFormInput::missingDeductionDay(), "请选择扣款日");
    EXPECT_EQ(RiFormInput::missingFund(), "请选择要定投的基金");
    EXPECT_EQ(RiFormInput::missingWallet(), "请选择资产账户");
}
