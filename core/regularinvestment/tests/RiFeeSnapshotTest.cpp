#include "core/regularinvestment/RiFeeSnapshot.h"

#include "core/common/Sha256.h"
#include "core/regularinvestment/RiExecutionRate.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace lkx::regularinvestment;
using lkx::ledger::FeeScheduleCacheState;
using lkx::ledger::FeeScheduleFetchResult;
using lkx::ledger::PurchaseFeeRule;

namespace {

// Three bands, listed out of order on purpose, the last one open upwards.
FeeScheduleFetchResult liveSchedule()
{
    FeeScheduleFetchResult r;
    r.schedule.fundCode = "000001";
    r.schedule.purchaseSourceFeeRate = 1.5;
    r.schedule.purchaseRules = {PurchaseFeeRule{1'000'000, std::nullopt, std::nullopt, std::nullopt, 1000.0},
                                PurchaseFeeRule{0, 1'000'000, 1.5, 0.15, std::nullopt},
                                PurchaseFeeRule{100, 500, 1.2, 0.12, std::nullopt}};
    r.source = "eastmoney";
    r.fetchedAtEpochMillis = 1'700'000'000'000;
    r.cacheState = FeeScheduleCacheState::LIVE;
    r.providerVersion = 3;
    return r;
}

RegularInvestmentPeriod periodOn(std::int64_t day, RiPeriodStatus status)
{
    return {.effectiveDeductionDate = day, .status = status};
}

} // namespace

TEST(RiFeeSnapshot, ResolutionFollowsThePolicyTheCacheStateAndTheFirstMatchingBand)
{
    const auto live = liveSchedule();
    const auto fingerprint = RiFeeSnapshot::fingerprintOf(live);
    ASSERT_TRUE(fingerprint);
    EXPECT_EQ(fingerprint->size(), 64U);

    // The user's rate: nothing of the fetch result, whatever its state.
    auto unavailable = live;
    unavailable.cacheState = FeeScheduleCacheState::UNAVAILABLE;
    EXPECT_EQ(RiFeeSnapshot::resolve(unavailable, 500, RiFeePolicy::USER_OVERRIDE, 0.1),
              RiFeeSnapshot{.feeDataStatus = RiFeeDataStatus::USER_OVERRIDE});
    EXPECT_EQ(RiFeeSnapshot::resolve(unavailable, 500, RiFeePolicy::PLATFORM_SCHEDULE, std::nullopt),
              RiFeeSnapshot::UNKNOWN);
    EXPECT_FALSE(RiFeeSnapshot::fingerprintOf(unavailable));

    // 200 lies in two overlapping bands: the first in list order wins. The upper bound is exclusive.
    const auto at200 = RiFeeSnapshot::resolve(live, 200, RiFeePolicy::PLATFORM_SCHEDULE, std::nullopt);
    EXPECT_EQ(at200, (RiFeeSnapshot{.feeDataStatus = RiFeeDataStatus::LIVE,
                                    .resolvedFeeRule = RiResolvedFeeRule{0, 1'000'000, 1.5, 0.15, std::nullopt},
                                    .fingerprint = fingerprint,
                                    .fetchedAtEpochMillis = 1'700'000'000'000,
                                    .source = "eastmoney"}));
    EXPECT_EQ(at200.asPurchaseFeeRule(), live.schedule.purchaseRules[1]);
    auto cached = live;
    cached.cacheState = FeeScheduleCacheState::CACHED;
    const auto atMax = RiFeeSnapshot::resolve(cached, 1'000'000, RiFeePolicy::PLATFORM_SCHEDULE, std::nullopt);
    EXPECT_EQ(atMax.feeDataStatus, RiFeeDataStatus::CACHED);
    EXPECT_EQ(atMax.resolvedFeeRule->fixedFee, 1000.0);
    EXPECT_EQ(atMax.fingerprint, fingerprint); // the cache state does not enter it

    // Below every band: a flat rate still makes the data usable, without a rule.
    auto banded = live;
    banded.schedule.purchaseRules = {PurchaseFeeRule{100, std::nullopt, 1.0, std::nullopt, std::nullopt}};
    EXPECT_EQ(RiFeeSnapshot::resolve(banded, 50, RiFeePolicy::PLATFORM_SCHEDULE, std::nullopt), RiFeeSnapshot::UNKNOWN);
    banded.schedule.purchaseFeeRate = 0.15;
    const auto flat = RiFeeSnapshot::resolve(banded, 50, RiFeePolicy::PLATFORM_SCHEDULE, std::nullopt);
    EXPECT_EQ(flat.feeDataStatus, RiFeeDataStatus::LIVE);
    EXPECT_FALSE(flat.resolvedFeeRule);
    EXPECT_FALSE(flat.asPurchaseFeeRule());
    EXPECT_TRUE(flat.fingerprint && flat.fetchedAtEpochMillis && flat.source);
}

TEST(RiFeeSnapshot, TheFingerprintIsTheDigestOfTheCanonicalLines)
{
    const auto live = liveSchedule();
    EXPECT_EQ(RiFeeSnapshot::fingerprintOf(live),
              lkx::common::Sha256::hex("providerVersion=3\nsource=eastmoney\nrate=-\nsourceRate=1500000\n"
                                       "rule:0|1000000000000|1500000|150000|-\n"
                                       "rule:100000000|500000000|1200000|120000|-\n"
                                       "rule:1000000000000|-|-|-|1000000000"));
    auto bare = live;
    bare.source.reset();
    bare.providerVersion = -1;
    bare.schedule.purchaseSourceFeeRate = -0.0000001; // rounds to zero
    bare.schedule.purchaseFeeRate = std::numeric_limits<double>::quiet_NaN();
    bare.schedule.purchaseRules.clear();
    EXPECT_EQ(RiFeeSnapshot::fingerprintOf(bare),
              lkx::common::Sha256::hex("providerVersion=-1\nsource=-\nrate=NaN\nsourceRate=0"));
}

TEST(RiFeeSnapshot, TheFingerprintChangesWithTheScheduleButNotWithItsOrderOrTheFetchTime)
{
    const auto base = liveSchedule();
    const auto fingerprint = RiFeeSnapshot::fingerprintOf(base);
    struct Case {
        const char* name;
        void (*change)(FeeScheduleFetchResult&);
        bool changes;
    };
    const Case cases[] = {
        {"bands reordered", [](auto& r) { std::swap(r.schedule.purchaseRules[0], r.schedule.purchaseRules[2]); },
         false},
        {"fetch time", [](auto& r) { r.fetchedAtEpochMillis = 1; }, false},
        {"fund code and redemption bands",
         [](auto& r) {
             r.schedule.fundCode = "110011";
             r.schedule.redemptionRules.push_back({});
         },
         false},
        {"below a millionth", [](auto& r) { r.schedule.purchaseRules[1].discountedPercent = 0.1500000004; }, false},
        {"provider version", [](auto& r) { r.providerVersion = 4; }, true},
        {"source", [](auto& r) { r.source = "fundsmart"; }, true},
        {"flat rate", [](auto& r) { r.schedule.purchaseFeeRate = 0.1; }, true},
        {"source rate", [](auto& r) { r.schedule.purchaseSourceFeeRate = 1.2; }, true},
        {"a band's fixed fee", [](auto& r) { r.schedule.purchaseRules[0].fixedFee = 999.0; }, true},
        {"a band's bound", [](auto& r) { r.schedule.purchaseRules[2].maxAmount = 600; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = base;
        c.change(changed);
        EXPECT_EQ(RiFeeSnapshot::fingerprintOf(changed) != fingerprint, c.changes);
    }
}

TEST(RiExecutionRate, OnlyDuePeriodsCountAndTheBadgesCountWhateverTheDate)
{
    using S = RiPeriodStatus;
    constexpr std::int64_t today = 20000;
    const std::vector<RegularInvestmentPeriod> periods{
        periodOn(today - 10, S::CONFIRMED),          periodOn(today - 9, S::CANCELLED),
        periodOn(today - 8, S::WAITING_NAV),         periodOn(today - 7, S::PAUSED),
        periodOn(today - 6, S::TOO_OLD_NOT_TRACKED), periodOn(today, S::PENDING_DRAFT),
        periodOn(today + 5, S::WAITING_NAV),         periodOn(today + 6, S::READY_TO_CONFIRM),
    };
    EXPECT_EQ(RiExecutionRate::dueDenominator(periods, today), 4);
    EXPECT_EQ(RiExecutionRate::confirmedCount(periods, today), 1);
    EXPECT_EQ(RiExecutionRate::dueBreakdownOf(periods, today), (RiExecutionRate::DueBreakdown{1, 2, 1}));
    EXPECT_EQ(RiExecutionRate::dueBreakdownOf(periods, today).total(), 4);
    EXPECT_EQ(RiExecutionRate::rateOf(periods, today), 0.25);
    // Due today, not overdue until tomorrow.
    EXPECT_EQ(RiExecutionRate::overdueCount(periods, today), 1);
    EXPECT_EQ(RiExecutionRate::overdueCount(periods, today + 1), 2);
    EXPECT_EQ(RiExecutionRate::awaitingConfirmCount(periods), 3);
    EXPECT_EQ(RiExecutionRate::pendingDraftCount(periods), 1);
    EXPECT_EQ(RiExecutionRate::planBadgeCount(periods), 4);
    EXPECT_EQ(RiExecutionRate::confirmationCenterBadgeCount(7), 7);

    const std::vector<RegularInvestmentPeriod> confirmedAndCancelled{periodOn(today, S::CONFIRMED),
                                                                     periodOn(today, S::CANCELLED)};
    EXPECT_EQ(RiExecutionRate::rateOf(confirmedAndCancelled, today), 0.5);

    // Nothing due: no rate at all, not a rate of zero.
    const std::vector<RegularInvestmentPeriod> notDue{periodOn(today + 1, S::PENDING_DRAFT),
                                                      periodOn(today - 1, S::PAUSED),
                                                      periodOn(today - 1, S::TOO_OLD_NOT_TRACKED)};
    EXPECT_EQ(RiExecutionRate::rateOf(notDue, today), std::nullopt);
    EXPECT_EQ(RiExecutionRate::dueBreakdownOf(notDue, today), (RiExecutionRate::DueBreakdown{0, 0, 0}));
    EXPECT_EQ(RiExecutionRate::planBadgeCount({}), 0);
}
