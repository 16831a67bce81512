#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using P = LedgerCommandPlanner;

namespace {

constexpr const char* kViolation = "LEDGER_COMPLETE_OPENING_VIOLATION";
// 2024-01-01 20:00 UTC: already 2 January (day 19724) on the China market.
constexpr std::int64_t kLateEvening = kJan1Ms + 20 * kHourMs;

} // namespace

TEST(LedgerCalibration, ClosesTheCycleAndStartsItsSuccessor)
{
    auto cycle = cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 900.0);
    cycle.pricingVenue = HoldingPricingVenue::EXCHANGE;
    cycle.openingDate = kJan1 - 400;
    cycle.syncRevision = 7;
    cycle.lastSyncedAt = 5;
    const std::vector<FundTransactionDraft> drafts{cancelledDraft(draftOf("d1", LedgerTransactionType::SELL, "c1")),
                                                   deleted(draftOf("d2", LedgerTransactionType::BUY, "c1")),
                                                   draftOf("d3", LedgerTransactionType::BUY, "c9")};

    const auto plan = P::calibratePosition(cycle, drafts, 1000.5, 1.2345, "c2", "f2", kLateEvening);

    auto closedCycle = cycle;
    closedCycle.closedAt = kLateEvening;
    closedCycle.closeReason = LedgerCloseReason::CALIBRATED;
    closedCycle.historyCompleteness = LedgerHistoryCompleteness::PARTIAL;
    EXPECT_EQ(plan.closedCycle, closedCycle);

    FundPositionCycle successor{.id = "c2", .walletId = kWallet, .fundCode = kFund};
    successor.fundId = "f2";
    successor.openingType = LedgerOpeningType::CALIBRATED;
    successor.openingShares = 1000.5;
    successor.openingCostPrice = 1.2345;
    successor.openingCostAmount = 1235.12; // 1235.11725
    successor.openingDate = kJan1 + 1;
    successor.openedAt = kLateEvening;
    successor.pricingVenue = HoldingPricingVenue::UNKNOWN;
    EXPECT_EQ(plan.newCycle, successor);

    const auto noCost = P::calibratePosition(cycle, {}, 10.0, std::nullopt, "c2", "f2", kLateEvening).newCycle;
    EXPECT_FALSE(noCost.openingCostPrice);
    EXPECT_FALSE(noCost.openingCostAmount);
}

TEST(LedgerCalibration, Refusals)
{
    const auto open = cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 900.0);
    auto ready = draftOf("d1", LedgerTransactionType::SELL, "c1");
    ready.status = LedgerDraftStatus::READY_TO_CONFIRM;
    struct Case {
        const char* name;
        FundPositionCycle cycle;
        std::vector<FundTransactionDraft> drafts;
        double shares;
        std::optional<double> costPrice;
        std::string_view code;
        const char* message;
    } cases[] = {
        {"negative shares", open, {}, -1.0, std::nullopt, LedgerError::kInvalidInput, "openingShares must be >= 0"},
        {"shares over 4 decimals",
         open,
         {},
         1.23456,
         std::nullopt,
         LedgerError::kInvalidInput,
         "openingShares exceeds 4 decimals"},
        {"cost price NaN", open, {}, 1.0, std::nan(""), LedgerError::kInvalidInput, "openingCostPrice must be >= 0"},
        {"zero shares", open, {}, 0.0, std::nullopt, LedgerError::kInvalidInput, "校准份额必须 > 0"},
        {"closed cycle", closed(open), {}, 10.0, std::nullopt, LedgerError::kCycleClosed, "周期已关闭：c1"},
        {"calibrated away already",
         closed(open, LedgerCloseReason::CALIBRATED),
         {},
         10.0,
         std::nullopt,
         LedgerError::kCycleClosed,
         "周期已关闭：c1"},
        {"deleted cycle", deleted(open), {}, 10.0, std::nullopt, LedgerError::kCycleNotFound, "周期不存在：c1"},
        {"ready draft on the cycle",
         open,
         {ready},
         10.0,
         std::nullopt,
         LedgerError::kDraftConflict,
         "存在待确认记录，禁止校准；请先在确认中心处理"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_REFUSED(P::calibratePosition(c.cycle, c.drafts, c.shares, c.costPrice, "c2", "f1", kJan1Ms), c.code,
                       c.message);
    }
}

TEST(LedgerExistingHolding, StartsABaselineCycle)
{
    const std::vector<FundPositionCycle> past{closed(cycleOf("c0")), deleted(cycleOf("c9")), [] {
                                                  auto c = cycleOf("c8");
                                                  c.walletId = "w2";
                                                  return c;
                                              }()};
    const auto cycle = P::recordExistingHolding(kWallet, kFund, 100.5, 1.2345, past, "c1", "f1", kJan1Ms, kJan1 - 30,
                                                kJan1, HoldingPricingVenue::OTC);
    FundPositionCycle expected{.id = "c1", .walletId = kWallet, .fundCode = kFund};
    expected.fundId = "f1";
    expected.openingType = LedgerOpeningType::EXISTING_HOLDING;
    expected.openingShares = 100.5;
    expected.openingCostPrice = 1.2345;
    expected.openingCostAmount = 124.07; // 124.06725
    expected.openingDate = kJan1 - 30;
    expected.approximationStartEpochDay = 19358;
    expected.openedAt = kJan1Ms;
    expected.pricingVenue = HoldingPricingVenue::OTC;
    EXPECT_EQ(cycle, expected);

    // Without a date check when today is unknown; the anchor follows the China market day.
    const auto late = P::recordExistingHolding(kWallet, kFund, 10.0, std::nullopt, {}, "c1", "f1", kLateEvening,
                                               kJan1 + 900, std::nullopt, HoldingPricingVenue::UNKNOWN);
    EXPECT_EQ(late.openingDate, kJan1 + 900);
    EXPECT_EQ(late.approximationStartEpochDay, kJan1 + 1 - 365);
    EXPECT_FALSE(late.openingCostAmount);
}

TEST(LedgerExistingHolding, Refusals)
{
    struct Case {
        const char* name;
        double shares;
        std::optional<double> costPrice;
        std::vector<FundPositionCycle> cycles;
        std::optional<std::int64_t> openingDate;
        std::string_view code;
        const char* message;
    } cases[] = {
        {"cost price over 4 decimals",
         10.0,
         1.23456,
         {},
         std::nullopt,
         LedgerError::kInvalidInput,
         "openingCostPrice exceeds 4 decimals"},
        {"zero shares", 0.0, std::nullopt, {}, std::nullopt, LedgerError::kInvalidInput, "录入已有持仓份额必须 > 0"},
        {"open cycle of the fund",
         10.0,
         std::nullopt,
         {cycleOf("c0")},
         std::nullopt,
         LedgerError::kActiveCycleConflict,
         "该账户已存在活动周期：000001"},
        {"opening date after today", 10.0, std::nullopt, {}, kJan1 + 1, kViolation, "期初日期不能晚于今天"},
        {"id of a closed cycle",
         10.0,
         std::nullopt,
         {closed(cycleOf("c1"))},
         std::nullopt,
         LedgerError::kInvalidInput,
         "newCycleId c1 already used"},
        {"id of a deleted cycle",
         10.0,
         std::nullopt,
         {deleted(closed(cycleOf("c1")))},
         std::nullopt,
         LedgerError::kInvalidInput,
         "newCycleId c1 already used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_REFUSED(P::recordExistingHolding(kWallet, kFund, c.shares, c.costPrice, c.cycles, "c1", "f1", kJan1Ms,
                                                c.openingDate, kJan1, HoldingPricingVenue::OTC),
                       c.code, c.message);
    }
}

TEST(LedgerOpeningInfo, FillsOnlyWhatIsMissing)
{
    auto datedNoCost = cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 1000.0);
    datedNoCost.openingDate = kJan1 - 50;
    auto expected = datedNoCost;
    expected.openingCostPrice = 1.2345;
    expected.openingCostAmount = 1234.5;
    EXPECT_EQ(P::completeOpeningInfo(datedNoCost, {}, 1.2345, std::nullopt, kJan1), expected);
    EXPECT_EQ(P::completeOpeningInfo(datedNoCost, {}, std::nullopt, std::nullopt, kJan1), datedNoCost);

    auto costNoDate = cycleOf("c1", LedgerOpeningType::MIGRATED, 1000.0);
    costNoDate.openingCostPrice = 1.0;
    costNoDate.openingCostAmount = 1000.0;
    const std::vector<FundTransaction> history{buyOf("t1", "c1", kJan1 - 5, 1.0, 1.0, 1.0)};
    auto dated = costNoDate;
    dated.openingDate = kJan1 - 5;
    EXPECT_EQ(P::completeOpeningInfo(costNoDate, history, std::nullopt, kJan1 - 5, kJan1), dated);
}

TEST(LedgerOpeningInfo, Refusals)
{
    auto datedNoCost = cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 1000.0);
    datedNoCost.openingDate = kJan1 - 50;
    auto withCost = cycleOf("c1", LedgerOpeningType::EXISTING_HOLDING, 1000.0);
    withCost.openingCostPrice = 1.0;
    auto calibrated = cycleOf("c1", LedgerOpeningType::CALIBRATED, 1000.0);
    calibrated.openedAt = kLateEvening;
    const std::vector<FundTransaction> history{buyOf("t1", "c1", kJan1 - 5, 1.0, 1.0, 1.0)};
    struct Case {
        const char* name;
        FundPositionCycle cycle;
        std::optional<double> costPrice;
        std::optional<std::int64_t> openingDate;
        std::string_view code;
        const char* message;
    } cases[] = {
        {"opened by first buy", cycleOf("c1"), 1.0, std::nullopt, kViolation,
         "该周期由首笔买入建立，无可补全的期初信息，请使用校准"},
        {"cost price present", withCost, 1.1, std::nullopt, kViolation, "成本价已存在，修改须走校准"},
        // The cost price is checked like one entered with the holding.
        {"negative cost price", datedNoCost, -1.0, std::nullopt, LedgerError::kInvalidInput,
         "openingCostPrice must be >= 0"},
        {"cost price over 4 decimals", datedNoCost, 1.23456, std::nullopt, LedgerError::kInvalidInput,
         "openingCostPrice exceeds 4 decimals"},
        {"infinite cost price", datedNoCost, INFINITY, std::nullopt, LedgerError::kInvalidInput,
         "openingCostPrice must be >= 0"},
        {"opening date present", datedNoCost, std::nullopt, kJan1 - 60, kViolation, "期初日期已存在，修改须走校准"},
        {"before calibration day (China)", calibrated, std::nullopt, kJan1, kViolation,
         "校准周期的持有起始日不能早于校准日"},
        {"after today", withCost, std::nullopt, kJan1 + 1, kViolation, "持有起始日不能晚于今天"},
        {"after first transaction", withCost, std::nullopt, kJan1 - 4, kViolation,
         "持有起始日不能晚于该周期第一笔交易"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_REFUSED(P::completeOpeningInfo(c.cycle, history, c.costPrice, c.openingDate, kJan1), c.code, c.message);
    }
}
