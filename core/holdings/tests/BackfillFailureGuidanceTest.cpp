#include "core/holdings/BackfillFailureGuidance.h"

#include <gtest/gtest.h>

using namespace lkx::holdings;

namespace {

using Action = BackfillFailureGuidance::Action;
const auto& guide = BackfillFailureGuidance::shared();
const std::string kGeneral = "历史收益补算未完成，通常是网络或数据源临时波动；等下次自动补算，或稍后手动补算。";

TEST(BackfillFailureGuidance, GuidanceByExactCode)
{
    EXPECT_EQ(guide.guidance(std::nullopt), std::nullopt);
    EXPECT_EQ(guide.guidance("TASK_CANCELLED"), std::nullopt);
    const BackfillFailureGuidance::Guidance general{kGeneral, Action::RETRY_LATER};
    EXPECT_EQ(guide.guidance("nav_range_incomplete"), general);
    EXPECT_EQ(guide.guidance(""), general);
    EXPECT_EQ(guide.guidance("UNKNOWN"), guide.guidance("SNAPSHOT_BACKFILL_FAILED"));
    EXPECT_EQ(guide.guidance("UNKNOWN"), general);

    struct Case {
        const char* code;
        Action action;
        const char* message;
    } cases[] = {
        {"CYCLE_MISSING_START_DATE", Action::CALIBRATE_LEDGER, "有持仓缺少起始日，补全起始日后会自动重算。"},
        {"FUND_PRICING_VENUE_UNKNOWN", Action::SET_VENUE,
         "有基金的购买渠道尚未确认，暂时无法取到其历史净值；确认渠道后会自动补算。"},
        {"BASIS_FINGERPRINT_STALE", Action::RETRY_LATER, "补算期间账本数据有更新，将按最新数据自动重算。"},
        {"NAV_HISTORY_FETCH_FAILED", Action::RETRY_LATER, "基金历史净值获取失败（网络不可用），稍后会自动重试。"},
        {"STOCK_INPUT_INVALID", Action::CALIBRATE_LEDGER,
         "账本数据异常（持仓成本或交易记录），请检查对应持仓的记录；修正后会自动重算。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guide.guidance(c.code), (BackfillFailureGuidance::Guidance{c.message, c.action})) << c.code;
}

TEST(BackfillFailureGuidance, GuidanceForDetailFindsCodesInTableOrder)
{
    EXPECT_EQ(guide.guidanceForDetail(std::nullopt), std::nullopt);
    EXPECT_EQ(guide.guidanceForDetail("")->message, kGeneral);
    EXPECT_EQ(guide.guidanceForDetail("TASK_CANCELLED")->message, kGeneral);
    EXPECT_EQ(guide.guidanceForDetail("shard 3 failed: CYCLE_OVERLAP c1,c2"), guide.guidance("CYCLE_OVERLAP"));
    EXPECT_EQ(guide.guidanceForDetail("CYCLE_OVERLAP then BATCH_COMMIT_FAILED"), guide.guidance("BATCH_COMMIT_FAILED"));
    EXPECT_EQ(guide.guidanceForDetail("cycle_overlap")->message, kGeneral);
}

// "UNKNOWN" is part of "FUND_PRICING_VENUE_UNKNOWN": the more specific code wins, so the user is
// asked to set the venue instead of being told to wait for a retry that cannot succeed.
TEST(BackfillFailureGuidance, MoreSpecificCodeWinsOverTheCodeInsideIt)
{
    EXPECT_EQ(guide.guidanceForDetail("LedgerError: FUND_PRICING_VENUE_UNKNOWN fund 000001")->action,
              Action::SET_VENUE);
    EXPECT_EQ(guide.guidanceForDetail("UNKNOWN")->action, Action::RETRY_LATER);
    // A free-standing UNKNOWN still counts in table order.
    EXPECT_EQ(guide.guidanceForDetail("UNKNOWN; FUND_PRICING_VENUE_UNKNOWN")->action, Action::RETRY_LATER);
}

TEST(BackfillFailureGuidance, CodesAndActionNames)
{
    EXPECT_EQ(BackfillFailureGuidance::rawValue(Action::RETRY_LATER), "RETRY_LATER");
    EXPECT_EQ(BackfillFailureGuidance::rawValue(Action::CALIBRATE_LEDGER), "CALIBRATE_LEDGER");
    EXPECT_EQ(BackfillFailureGuidance::rawValue(Action::SET_VENUE), "SET_VENUE");
    EXPECT_EQ(HistoricalSnapshotErrorCodes::BASIS_FINGERPRINT_STALE, "BASIS_FINGERPRINT_STALE");
    EXPECT_EQ(HistoricalSnapshotErrorCodes::FUND_POSITION_CYCLE_MISSING, "FUND_POSITION_CYCLE_MISSING");
    // Every code the backfill raises except the cancellation has a guidance of its own.
    for (auto code :
         {HistoricalSnapshotErrorCodes::MIXED_ACCOUNT_UNSUPPORTED, HistoricalSnapshotErrorCodes::NAV_RANGE_INCOMPLETE,
          HistoricalSnapshotErrorCodes::CYCLE_OVERLAP, HistoricalSnapshotErrorCodes::CYCLE_MISSING_END_DATE,
          HistoricalSnapshotErrorCodes::STOCK_PRICE_RANGE_INCOMPLETE})
        EXPECT_NE(guide.guidance(std::string(code))->message, kGeneral) << code;
}

} // namespace
