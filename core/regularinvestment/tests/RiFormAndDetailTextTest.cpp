#include "core/regularinvestment/RiDetailText.h"
#include "core/regularinvestment/RiFormText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace lkx::regularinvestment;
using D = RiDetailText;
using F = RiFormText;

TEST(RiFormText, TitlesAndHintsFollowTheMode)
{
    EXPECT_EQ(F::title(true), "编辑定投计划");
    EXPECT_EQ(F::title(false), "新建定投计划");
    EXPECT_EQ(F::primaryButton(false), "创建计划");
    EXPECT_EQ(F::confirmTitle(true), "保存定投计划");
    EXPECT_EQ(F::confirmPrimary(false), "创建");
    EXPECT_EQ(F::confirmNote(true), "修改只影响尚未生成的未来期；已生成的期保留原配置。");
    EXPECT_EQ(F::confirmNote(false), "创建后到期会生成待确认记录，实际扣款仍由你在基金平台完成。");
    EXPECT_EQ(F::frequencyHint(RiFrequency::DAILY), "每个交易日一期");
    EXPECT_EQ(F::frequencyHint(RiFrequency::BIWEEKLY), "每两周固定一天");
    EXPECT_EQ(F::MONTH_DAY_SCROLL_HINT, "\u2190 左右滑动可选 1-31 日 \u2192");
    EXPECT_EQ(F::REMINDER_HINT, "默认 09:30；系统限制下可能延迟送达");
    EXPECT_EQ(F::TIP, "定投只是本机跟踪：真实扣款仍在基金平台执行，栖岚不会发起交易。");
}

TEST(RiFormText, FeeLinesAndRows)
{
    EXPECT_EQ(F::amountRange("0", "100"), "0~100 元");
    EXPECT_EQ(F::amountRange("1000000", std::nullopt), "1000000 元以上");
    EXPECT_EQ(F::feeRuleLine("0.15", "0.15"), "折后 0.15%");
    EXPECT_EQ(F::feeRuleLine("0.15", std::nullopt), "折后 0.15%");
    EXPECT_EQ(F::feeRuleLine("0.15", "1.5"), "折后 0.15%（规定 1.5%）");
    EXPECT_EQ(F::feeRuleRow("0~100 元", "0.15", "1.5"), "档位 0~100 元：折后 0.15%（规定 1.5%）");
    EXPECT_EQ(F::fixedFeeRow("500 万元以上", "1000"), "档位 500 万元以上：每笔 1000 元");
    EXPECT_EQ(F::manualFeeLine("0.1"), "手动 0.1%");
    EXPECT_EQ(F::manualFeeLine("  "), "手动 --%");
    EXPECT_EQ(F::fallbackFeeLine("1.2"), "申购费率 1.2%");
    EXPECT_EQ(F::estimatedFee("0.75"), "参考费用约 0.75 元（按当前金额试算）");
    EXPECT_EQ(F::confirmAmountValue(""), "-- 元");
    EXPECT_EQ(F::confirmAmountValue("500"), "500 元");
    EXPECT_EQ(F::confirmEstimatedFee("0.75"), "约 0.75 元");
    EXPECT_EQ(F::confirmFundValue("华夏成长", "000001"), "华夏成长 · 000001");

    struct Case {
        const char* name;
        bool isManual;
        std::optional<std::string_view> fixed, discounted, source, fallback;
        std::string confirm, plan;
    };
    const Case cases[] = {
        {"manual wins", true, "1", "0.15", "1.5", "1.2", "手动 0.3%", "手动 0.3%"},
        {"fixed fee", false, "1", "0.15", "1.5", "1.2", "每笔 1 元", "每笔 1 元"},
        {"discounted", false, std::nullopt, "0.15", "1.5", "1.2", "折后 0.15%（规定 1.5%）", "折后 0.15%（规定 1.5%）"},
        {"source only", false, std::nullopt, std::nullopt, "1.5", "1.2", "1.5%", "1.5%"},
        {"fallback only", false, std::nullopt, std::nullopt, std::nullopt, "1.2", "1.2%",
         "费率未知，确认时请核对平台实际费用"},
        {"nothing", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "费率未知，确认时请核对平台实际费用",
         "费率未知，确认时请核对平台实际费用"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(F::confirmFeeValue(c.isManual, "0.3", c.fixed, c.discounted, c.source, c.fallback), c.confirm);
        EXPECT_EQ(F::planFeeValue(true, c.isManual, "0.3", c.fixed, c.discounted, c.source), c.plan);
    }
    // Before the first period only a manual rate is shown, whatever rates are passed.
    EXPECT_EQ(F::planFeeValue(false, false, "", "1", "0.15", "1.5"), "首期生成后显示");
    EXPECT_EQ(F::planFeeValue(false, true, "0.3", std::nullopt, std::nullopt, std::nullopt), "手动 0.3%");
}

TEST(RiDetailText, JoinedTexts)
{
    EXPECT_EQ(D::listCount(0), "共 0 个计划");
    EXPECT_EQ(D::blockPlanCount(2), "2 个");
    EXPECT_EQ(D::blockScheduleLine("每月 · 15 日", "500"), "每月 · 15 日 · 500 元");
    EXPECT_EQ(D::amountWithUnit("500"), "500 元");
    EXPECT_EQ(D::confirmedFraction(2, 5), "2/5 期");
    EXPECT_EQ(D::dueComposition("已确认 3 · 已取消 1"), "到期构成：已确认 3 · 已取消 1");
    EXPECT_EQ(D::nextPeriodLine("05-07", "明天"), "下一期 05-07 · 明天");
    EXPECT_EQ(D::nextPeriodSchedule("每周 · 周三"), "每周 · 周三 扣款");
    EXPECT_EQ(D::nextPeriodScheduleSuffix("每周 · 周三"), "每周 · 周三 扣款");
    EXPECT_EQ(D::overdueSuffix(0), "；其中 0 期已逾期");
    EXPECT_EQ(D::pendingDetail(0, 0), std::nullopt);
    EXPECT_EQ(D::pendingDetail(0, 3), "3 期待补记");
    EXPECT_EQ(D::pendingDetail(2, 3), "2 期待确认 · 3 期待补记");
    EXPECT_EQ(D::periodSectionTitle(12), "期记录（12 期）");
    EXPECT_EQ(D::untrackedTitle(40), "有 40 期未纳入追溯");
    EXPECT_EQ(D::rowTitle(std::numeric_limits<std::int64_t>::max(), "500"), "第 9223372036854775807 期 · 500 元");
    EXPECT_EQ(D::rowPlanDate("2024-05-07") + D::rowExpectedNavDate("2024-05-08"),
              "计划日 2024-05-07 · 预计定价日 2024-05-08");
    EXPECT_EQ(D::rowShares("123.45") + D::rowNav("1.2345"), "确认份额 123.45 · 净值 1.2345");
    EXPECT_EQ(D::rowCancelReason("主动跳过"), "取消原因：主动跳过");
    EXPECT_EQ(D::ruleLine("000001", "每月 · 15 日", "500"), "000001 · 每月 · 15 日 · 500 元");
    EXPECT_EQ(D::CONFIRM_PAUSE, "暂停后不再生成新的定投期，也不再发送提醒；\n已生成的期待恢复后继续补记。");
    EXPECT_EQ(D::CANCEL_DIALOG_RI_NOTE,
              "取消后本期记为未执行，且不会自动重建\u2014\u2014请选择取消原因，便于回看这一期为什么没扣。");
    EXPECT_EQ(D::DETAIL_LOADING, "正在加载\u2026");
    EXPECT_EQ(D::CONFIRM_CHECK_BEFORE_1500, "15:00 前");
}

TEST(RiDetailText, OrderCheckPrefills)
{
    constexpr std::int64_t today = 20000;
    EXPECT_EQ(D::defaultActualOrderDay(today + 3, today - 1, today), today + 3);
    EXPECT_EQ(D::defaultActualOrderDay(std::nullopt, today, today), today);
    EXPECT_EQ(D::defaultActualOrderDay(std::nullopt, today + 1, today), std::nullopt);
    EXPECT_EQ(D::defaultActualOrderDay(std::nullopt, std::nullopt, today), std::nullopt);
    EXPECT_TRUE(D::defaultActualBefore1500(std::nullopt));
    EXPECT_FALSE(D::defaultActualBefore1500(false));
}
