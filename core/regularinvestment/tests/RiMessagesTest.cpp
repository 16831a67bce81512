#include "core/regularinvestment/RiMessages.h"

#include "core/common/Enum.h"
#include "core/regularinvestment/RiNumberFormat.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lkx::regularinvestment;
using M = RiMessages;

TEST(RiNumberFormat, DecimalsRoundHalvesAwayFromZeroAndDropTrailingZeros)
{
    struct Case {
        double value;
        int digits;
        std::string expected;
    };
    const std::vector<Case> cases{
        {-0.04, 1, "0"},
        {-1.25, 1, "-1.3"},
        {2.5, 0, "3"},
        {12.3, 2, "12.3"},
        {7, 3, "7"},
        {99.96, 1, "100"},
        {33.333333, 1, "33.3"},
        {0.0001234, 9, "0.0001234"},
        {-0.0, 2, "0"},
        {std::numeric_limits<double>::quiet_NaN(), 1, "NaN"},
        {-std::numeric_limits<double>::infinity(), 1, "-Infinity"},
        {1e30, 0, "9223372036854775807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(RiNumberFormat::decimal(c.value, c.digits), c.expected);
    }
    try {
        RiNumberFormat::decimal(1, 10);
        FAIL() << "accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "maxFractionDigits 必须在 0..9，实际 10");
    }
    EXPECT_THROW(RiNumberFormat::decimal(1, -1), std::logic_error);
}

TEST(RiMessages, LabelsOfEveryEntry)
{
    using lkx::common::enumValues;
    const auto labels = [](auto entries, auto label) {
        std::vector<std::string> out;
        for (const auto e : entries)
            out.push_back(label(e).value_or("(none)"));
        return out;
    };
    const auto some = [](auto f) { return [f](auto e) { return std::optional<std::string>(f(e)); }; };
    EXPECT_EQ(labels(enumValues<RiPlanStatus>(), some(M::planStatus)),
              (std::vector<std::string>{"进行中", "已暂停", "已终止"}));
    EXPECT_EQ(labels(enumValues<RiPeriodStatus>(), some(M::periodStatus)),
              (std::vector<std::string>{"待补记", "待净值", "待确认", "已确认", "已取消", "暂停期", "未纳入追溯"}));
    EXPECT_EQ(labels(enumValues<RiPeriodAttentionStatus>(), M::attention),
              (std::vector<std::string>{"(none)", "逾期"}));
    EXPECT_EQ(labels(M::CANCEL_REASON_ORDER, some(M::cancelReason)),
              (std::vector<std::string>{"扣款失败", "主动跳过", "其他取消"}));
    EXPECT_EQ(labels(M::FREQUENCY_ORDER, some(M::frequency)),
              (std::vector<std::string>{"每个交易日", "每周", "每两周", "每月"}));
    EXPECT_EQ(labels(M::FREQUENCY_ORDER, some(M::frequencyShort)),
              (std::vector<std::string>{"每日", "每周", "每两周", "每月"}));
    EXPECT_EQ(labels(enumValues<RiFeeDataStatus>(), some(M::feeDataStatus)),
              (std::vector<std::string>{"平台费率表", "平台费率表（缓存）", "手动费率", "费率未知"}));
    EXPECT_EQ(labels(enumValues<RiPlanHealthStatus>(), M::healthNote),
              (std::vector<std::string>{"(none)", "基金类型待复核，复核通过前不会生成新的定投期",
                                        "交易日历数据暂不可用，恢复前不会生成新的定投期"}));
    EXPECT_EQ(labels(enumValues<RiPlanInvalidReason>(), some(M::invalidReason)),
              (std::vector<std::string>{"计划标识无效，请重新打开页面", "请选择资产账户", "请选择要定投的基金",
                                        "基金名称缺失，请重新选择基金", "每期金额需大于 0，且最多 2 位小数",
                                        "扣款日与频率不匹配，请重新选择", "费率设置无效，请重新选择",
                                        "手动费率需在 0~100 之间，且最多 4 位小数", "计划版本异常，请重新打开页面",
                                        "生效日期不得早于今天", "计划状态异常，请重新打开页面", "提醒时刻无效",
                                        "期编号异常，请重新打开页面", "计划日期顺序异常，请重新打开页面",
                                        "期状态异常，请重新打开页面"}));
}

TEST(RiMessages, CommandErrorTextsByCode)
{
    struct Case {
        const char* code;
        std::string message;
        std::optional<std::int64_t> navDate;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"RI_PLAN_NOT_FOUND", "x", std::nullopt, "定投计划不存在，可能已被删除"},
        {"RI_PLAN_TYPE_UNSUPPORTED", "x", std::nullopt, "货币、理财、封闭式与纯场内 ETF 暂不支持定投"},
        {"RI_PLAN_VENUE_CONFLICT", "x", std::nullopt,
         "该基金当前为证券账户（场内）持仓，按成交价记账，与按净值申购的定投计划冲突；请先处理场内持仓，或改用基金平台"
         "申购"
         "后再设定投"},
        {"RI_PLAN_VENUE_UNCONFIRMED", "x", std::nullopt,
         "该基金的购买渠道尚未确认，请先在「购买渠道」中确认后，再设定投计划"},
        {"RI_PLAN_TYPE_UNKNOWN", "x", std::nullopt, "暂时无法确认该基金类型，请稍后重试或联系客服"},
        {"RI_PLAN_BINDING_LOCKED", "x", std::nullopt, "计划已有历史，不能更换基金或账户"},
        {"RI_PLAN_DELETE_DENIED", "  ", std::nullopt, "  "},
        {"RI_PLAN_ENDED", "x", std::nullopt, "计划已终止，不能再修改"},
        {"RI_WALLET_IN_USE", "账户仍有定投计划", std::nullopt, "账户仍有定投计划"},
        {"RI_CANCEL_REASON_REQUIRED", "x", std::nullopt, "取消定投期必须选择原因"},
        {"RI_ORDER_DATE_REQUIRED", "x", std::nullopt, "请先核对实际下单日期与 15:00 前后再确认"},
        {"RI_NAV_REFRESH_REQUIRED", "x", 19850,
         "实际下单日对应的定价日已变为 2024-05-07；旧参考净值已作废，该日净值到达后即可重新确认"},
        {"RI_NAV_REFRESH_REQUIRED", "", std::nullopt, ""},
        {"RI_CALENDAR_UNAVAILABLE", "x", std::nullopt, "交易日历数据暂不可用，请稍后重试"},
        {"RI_SCHEDULE_RANGE_TOO_LARGE", "x", std::nullopt, "起始日过早，理论期数超出上限"},
        {"RI_PLAN_INVALID", "amount(0.0) must be > 0", std::nullopt, "amount(0.0) must be > 0"},
        {"RI_SOMETHING_ELSE", " \n", std::nullopt, "操作失败，请稍后重试"},
        {"ri_plan_ended", "小写不算", std::nullopt, "小写不算"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(M::commandErrorText(c.code, c.message, c.navDate), c.expected);
    }
}

TEST(RiMessages, SchedulesDatesAndCountdowns)
{
    EXPECT_EQ(M::scheduleSummary(RiFrequency::WEEKLY, 3), "每周 · 周三");
    EXPECT_EQ(M::scheduleSummary(RiFrequency::BIWEEKLY, 5), "每两周 · 周五");
    EXPECT_EQ(M::scheduleSummary(RiFrequency::WEEKLY, 6), "每周 · 6");
    EXPECT_EQ(M::scheduleSummary(RiFrequency::MONTHLY, 31), "每月 · 31 日");
    EXPECT_EQ(M::scheduleSummary(RiFrequency::DAILY, 3), "每个交易日");
    EXPECT_EQ(M::scheduleSummary(RiFrequency::MONTHLY, std::nullopt), "每月");
    EXPECT_EQ(M::weekdayLabel(1), "周一");
    EXPECT_EQ(M::weekdayLabel(0), "0");

    EXPECT_EQ(M::dayOf(19850), "2024-05-07");
    EXPECT_EQ(M::dayOf(-719'162), "0001-01-01");
    EXPECT_EQ(M::day(std::nullopt), "--");
    EXPECT_EQ(M::day(0), "1970-01-01");
    EXPECT_EQ(M::shortDay(0), "01-01");
    EXPECT_EQ(M::shortDay(std::nullopt), "--");
    // 2024-05-06 16:00 UTC is already the 7th in UTC+8.
    EXPECT_EQ(M::fetchDay(19849LL * 86'400'000 + 16 * 3'600'000), "2024-05-07");
    EXPECT_EQ(M::fetchDay(std::nullopt), std::nullopt);

    EXPECT_EQ(M::countdown(0), "今天");
    EXPECT_EQ(M::countdown(-2), "今天");
    EXPECT_EQ(M::countdown(1), "明天");
    EXPECT_EQ(M::countdown(12), "12 天后");
}

TEST(RiMessages, ProgressCountsAndRates)
{
    EXPECT_EQ(M::confirmedProgress(2, 5), "已确认 2/5 期");
    EXPECT_EQ(M::ringA11y(0, 0), "还没有到期期");
    EXPECT_EQ(M::ringA11y(2, 5), "已确认 2/5 期");
    EXPECT_EQ(M::dueBreakdown(0, 0, 0), std::nullopt);
    EXPECT_EQ(M::dueBreakdown(3, 0, 1), "已确认 3 · 已取消 1");
    EXPECT_EQ(M::dueBreakdown(1, 2, 3), "已确认 1 · 待处理 2 · 已取消 3");
    EXPECT_EQ(M::pendingDetail(0, 0), std::nullopt);
    EXPECT_EQ(M::pendingDetail(2, 4), "待确认 2 · 待补记 4");
    EXPECT_EQ(M::pendingDetail(0, 4), "待补记 4");
    EXPECT_EQ(M::executionRate(0.5), "50%");
    EXPECT_EQ(M::executionRate(1.0 / 3.0), "33.3%");
    EXPECT_EQ(M::executionRate(0.9996), "100%");
    EXPECT_EQ(M::executionRate(0.0), "0%");
    EXPECT_EQ(M::executionRate(std::nullopt), "--");
    EXPECT_EQ(M::pendingHeadline(3), "3 期待你处理");
    EXPECT_EQ(M::overdueNote(2), "2 期已逾期");
    EXPECT_EQ(M::olderPeriodsCollapsed(40), "更早 40 期");
    EXPECT_EQ(M::walletLine("招商银行"), "从「招商银行」扣款");
    EXPECT_EQ(M::EXPAND, "展开");
    EXPECT_EQ(M::COLLAPSE, "收起");
    EXPECT_EQ(M::PAUSED_NOTE, "恢复后只生成恢复日之后的新期");
    EXPECT_EQ(M::ENDED_NOTE, "历史期与交易记录全部保留");
    EXPECT_EQ(M::DUE_SCOPE_NOTE, "只统计已到期的期；暂停期与未纳入追溯的期不计入");
    EXPECT_EQ(M::GENERIC_ERROR, "操作失败，请稍后重试");
}

TEST(RiMessages, BackfillNotesAndResults)
{
    const std::string limit = "已达 6 期待确认上限；待净值与待确认都占名额，处理完现有记录后即可继续补记";
    const std::string paused = "计划已暂停，恢复后才能继续补记";
    EXPECT_EQ(M::awaitingLimitNote(),
              "同一计划最多同时保留 6 期待确认（含待净值）；处理完后再继续补记，避免一次灌满确认中心。");
    EXPECT_EQ(M::backfillBlockNote(RiPlanStatus::PAUSED, 9), paused);
    EXPECT_EQ(M::backfillBlockNote(RiPlanStatus::ENDED, 0), "计划已终止，不再补记新的期待确认");
    EXPECT_EQ(M::backfillBlockNote(RiPlanStatus::ACTIVE, 6), limit);
    EXPECT_EQ(M::backfillBlockNote(RiPlanStatus::ACTIVE, 5), std::nullopt);
    EXPECT_TRUE(M::canContinueBackfill(RiPlanStatus::ACTIVE, 5));
    EXPECT_FALSE(M::canContinueBackfill(RiPlanStatus::ACTIVE, 6));
    EXPECT_FALSE(M::canContinueBackfill(RiPlanStatus::PAUSED, 0));

    EXPECT_EQ(M::backfillResult(RiPlanStatus::ACTIVE, 0, 3, 6), limit);
    EXPECT_EQ(M::backfillResult(RiPlanStatus::ACTIVE, 0, 3, 2), "当前没有可补记的期");
    EXPECT_EQ(M::backfillResult(RiPlanStatus::PAUSED, 0, 0, 0), paused);
    EXPECT_EQ(M::backfillResult(RiPlanStatus::ACTIVE, 4, 2, 6),
              "已补记 4 期；还有 2 期，处理完现有期待确认后再继续补记");
    EXPECT_EQ(M::backfillResult(RiPlanStatus::ACTIVE, 4, 0, 4), "已补记 4 期，可在确认中心核对实际下单结果");
}

TEST(RiMessages, FeeLine)
{
    const std::int64_t fetched = 19850LL * 86'400'000;
    EXPECT_EQ(M::feeLine(RiFeeDataStatus::LIVE, fetched, false), "费率参考将在首期生成后显示");
    EXPECT_EQ(M::feeLine(RiFeeDataStatus::UNKNOWN, fetched, true), "费率未知，确认时请核对平台实际费用");
    EXPECT_EQ(M::feeLine(RiFeeDataStatus::LIVE, std::nullopt, true), "费率：平台费率表");
    EXPECT_EQ(M::feeLine(RiFeeDataStatus::CACHED, fetched, true), "费率：平台费率表（缓存） · 数据 2024-05-07");
    EXPECT_EQ(M::feeLine(RiFeeDataStatus::USER_OVERRIDE, std::nullopt, true), "费率：手动费率");
}
