#include "core/regularinvestment/RiMessages.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "core/regularinvestment/RiErrorCodes.h"
#include "core/regularinvestment/RiNumberFormat.h"
#include "core/regularinvestment/RiScheduleCalculator.h"
#include "core/regularinvestment/RiWallClock.h"

#include <cstdlib>
#include <utility>

namespace lkx::regularinvestment {

namespace {

constexpr std::array<std::string_view, 5> kWeekdays{"周一", "周二", "周三", "周四", "周五"};

std::string num(std::int64_t value)
{
    return common::formatInt(value);
}

std::string padded(std::int64_t value, std::size_t width)
{
    std::string digits = num(value < 0 ? -value : value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// The labelled counts above zero, joined by " · "; absent when there is none.
std::optional<std::string> joinedCounts(std::initializer_list<std::pair<std::string_view, std::int32_t>> parts)
{
    std::string text;
    for (const auto& [label, count] : parts) {
        if (count <= 0)
            continue;
        if (!text.empty())
            text += " · ";
        text += std::string(label) + num(count);
    }
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

std::string RiMessages::planStatus(RiPlanStatus status)
{
    switch (status) {
    case RiPlanStatus::ACTIVE:
        return "进行中";
    case RiPlanStatus::PAUSED:
        return "已暂停";
    case RiPlanStatus::ENDED:
        return "已终止";
    }
    return {};
}

std::string RiMessages::periodStatus(RiPeriodStatus status)
{
    switch (status) {
    case RiPeriodStatus::PENDING_DRAFT:
        return "待补记";
    case RiPeriodStatus::WAITING_NAV:
        return "待净值";
    case RiPeriodStatus::READY_TO_CONFIRM:
        return "待确认";
    case RiPeriodStatus::CONFIRMED:
        return "已确认";
    case RiPeriodStatus::CANCELLED:
        return "已取消";
    case RiPeriodStatus::PAUSED:
        return "暂停期";
    case RiPeriodStatus::TOO_OLD_NOT_TRACKED:
        return "未纳入追溯";
    }
    return {};
}

std::optional<std::string> RiMessages::attention(RiPeriodAttentionStatus attention)
{
    if (attention == RiPeriodAttentionStatus::OVERDUE)
        return "逾期";
    return std::nullopt;
}

std::string RiMessages::cancelReason(RiCancelReason reason)
{
    switch (reason) {
    case RiCancelReason::PAYMENT_FAILED:
        return "扣款失败";
    case RiCancelReason::USER_SKIPPED:
        return "主动跳过";
    case RiCancelReason::USER_CANCELLED:
        return "其他取消";
    }
    return {};
}

std::string RiMessages::frequency(RiFrequency frequency)
{
    switch (frequency) {
    case RiFrequency::DAILY:
        return "每个交易日";
    case RiFrequency::WEEKLY:
        return "每周";
    case RiFrequency::BIWEEKLY:
        return "每两周";
    case RiFrequency::MONTHLY:
        return "每月";
    }
    return {};
}

std::string RiMessages::frequencyShort(RiFrequency frequency)
{
    return frequency == RiFrequency::DAILY ? "每日" : RiMessages::frequency(frequency);
}

std::string RiMessages::feeDataStatus(RiFeeDataStatus status)
{
    switch (status) {
    case RiFeeDataStatus::LIVE:
        return "平台费率表";
    case RiFeeDataStatus::CACHED:
        return "平台费率表（缓存）";
    case RiFeeDataStatus::USER_OVERRIDE:
        return "手动费率";
    case RiFeeDataStatus::UNKNOWN:
        return "费率未知";
    }
    return {};
}

std::optional<std::string> RiMessages::healthNote(RiPlanHealthStatus status)
{
    switch (status) {
    case RiPlanHealthStatus::READY:
        return std::nullopt;
    case RiPlanHealthStatus::TYPE_REVIEW_REQUIRED:
        return "基金类型待复核，复核通过前不会生成新的定投期";
    case RiPlanHealthStatus::CALENDAR_UNAVAILABLE:
        return "交易日历数据暂不可用，恢复前不会生成新的定投期";
    }
    return std::nullopt;
}

std::string RiMessages::invalidReason(RiPlanInvalidReason reason)
{
    using R = RiPlanInvalidReason;
    switch (reason) {
    case R::ID_INVALID:
        return "计划标识无效，请重新打开页面";
    case R::WALLET_ID_INVALID:
        return "请选择资产账户";
    case R::FUND_CODE_INVALID:
        return "请选择要定投的基金";
    case R::FUND_NAME_INVALID:
        return "基金名称缺失，请重新选择基金";
    case R::AMOUNT_INVALID:
        return "每期金额需大于 0，且最多 2 位小数";
    case R::DEDUCTION_DAY_INVALID:
        return "扣款日与频率不匹配，请重新选择";
    case R::FEE_POLICY_INVALID:
        return "费率设置无效，请重新选择";
    case R::MANUAL_FEE_RATE_INVALID:
        return "手动费率需在 0~100 之间，且最多 4 位小数";
    case R::SCHEDULE_VERSION_INVALID:
        return "计划版本异常，请重新打开页面";
    case R::EFFECTIVE_FROM_INVALID:
        return "生效日期不得早于今天";
    case R::PLAN_STATUS_INVALID:
        return "计划状态异常，请重新打开页面";
    case R::REMINDER_TIME_INVALID:
        return "提醒时刻无效";
    case R::PERIOD_INDEX_INVALID:
        return "期编号异常，请重新打开页面";
    case R::DATE_ORDER_INVALID:
        return "计划日期顺序异常，请重新打开页面";
    case R::PERIOD_STATUS_FIELDS_INVALID:
        return "期状态异常，请重新打开页面";
    }
    return {};
}

std::string RiMessages::commandErrorText(std::string_view code, std::string_view message,
                                         std::optional<std::int64_t> expectedNavDate)
{
    using C = RiErrorCodes;
    // Codes whose text is the message as the command wrote it, blank or not.
    if (code == C::RI_PLAN_DELETE_DENIED || code == C::RI_WALLET_IN_USE ||
        (code == C::RI_NAV_REFRESH_REQUIRED && !expectedNavDate))
        return std::string(message);
    if (code == C::RI_NAV_REFRESH_REQUIRED)
        return "实际下单日对应的定价日已变为 " + dayOf(*expectedNavDate) +
               "；旧参考净值已作废，该日净值到达后即可重新确认";
    static constexpr std::pair<std::string_view, std::string_view> kTexts[]{
        {C::RI_PLAN_NOT_FOUND, "定投计划不存在，可能已被删除"},
        {C::RI_PLAN_TYPE_UNSUPPORTED, "货币、理财、封闭式与纯场内 ETF 暂不支持定投"},
        {C::RI_PLAN_VENUE_CONFLICT, "该基金当前为证券账户（场内）持仓，按成交价记账，与按净值申购的定投计划冲突；"
                                    "请先处理场内持仓，或改用基金平台申购后再设定投"},
        {C::RI_PLAN_VENUE_UNCONFIRMED, "该基金的购买渠道尚未确认，请先在「购买渠道」中确认后，再设定投计划"},
        {C::RI_PLAN_TYPE_UNKNOWN, "暂时无法确认该基金类型，请稍后重试或联系客服"},
        {C::RI_PLAN_BINDING_LOCKED, "计划已有历史，不能更换基金或账户"},
        {C::RI_PLAN_ENDED, "计划已终止，不能再修改"},
        {C::RI_CANCEL_REASON_REQUIRED, "取消定投期必须选择原因"},
        {C::RI_ORDER_DATE_REQUIRED, "请先核对实际下单日期与 15:00 前后再确认"},
        {C::RI_CALENDAR_UNAVAILABLE, "交易日历数据暂不可用，请稍后重试"},
        {C::RI_SCHEDULE_RANGE_TOO_LARGE, "起始日过早，理论期数超出上限"},
    };
    for (const auto& [known, text] : kTexts) {
        if (code == known)
            return std::string(text);
    }
    return common::isUnicodeBlank(message) ? std::string(GENERIC_ERROR) : std::string(message);
}

std::string RiMessages::scheduleSummary(RiFrequency frequency, std::optional<std::int32_t> deductionDay)
{
    std::string text = RiMessages::frequency(frequency);
    if (!deductionDay || frequency == RiFrequency::DAILY)
        return text;
    if (frequency == RiFrequency::MONTHLY)
        return text + " · " + num(*deductionDay) + " 日";
    return text + " · " + weekdayLabel(*deductionDay);
}

std::string RiMessages::weekdayLabel(std::int32_t day)
{
    if (day >= 1 && day <= 5)
        return std::string(kWeekdays[static_cast<std::size_t>(day - 1)]);
    return num(day);
}

std::string RiMessages::dayOf(std::int64_t epochDay)
{
    const auto civil = RiDateMath::civilOf(epochDay);
    return padded(civil.year, 4) + "-" + padded(civil.month, 2) + "-" + padded(civil.day, 2);
}

std::string RiMessages::day(std::optional<std::int64_t> epochDay)
{
    return epochDay ? dayOf(*epochDay) : "--";
}

std::string RiMessages::shortDay(std::optional<std::int64_t> epochDay)
{
    return epochDay ? dayOf(*epochDay).substr(5) : "--";
}

std::optional<std::string> RiMessages::fetchDay(std::optional<std::int64_t> epochMillis)
{
    if (!epochMillis)
        return std::nullopt;
    return dayOf(RiWallClock::epochDayOf(*epochMillis));
}

std::string RiMessages::countdown(std::int64_t days)
{
    if (days < 1)
        return "今天";
    if (days == 1)
        return "明天";
    return num(days) + " 天后";
}

std::string RiMessages::confirmedProgress(std::int32_t confirmedCount, std::int32_t dueCount)
{
    return "已确认 " + num(confirmedCount) + "/" + num(dueCount) + " 期";
}

std::string RiMessages::ringA11y(std::int32_t confirmedCount, std::int32_t dueCount)
{
    return dueCount == 0 ? std::string(NO_DUE_PERIODS) : confirmedProgress(confirmedCount, dueCount);
}

std::optional<std::string> RiMessages::dueBreakdown(std::int32_t confirmedCount, std::int32_t pendingCount,
                                                    std::int32_t cancelledCount)
{
    return joinedCounts({{"已确认 ", confirmedCount}, {"待处理 ", pendingCount}, {"已取消 ", cancelledCount}});
}

std::string RiMessages::executionRate(std::optional<double> rate)
{
    return rate ? RiNumberFormat::decimal(*rate * 100.0, 1) + "%" : "--";
}

std::optional<std::string> RiMessages::pendingDetail(std::int32_t awaitingConfirmCount, std::int32_t pendingDraftCount)
{
    return joinedCounts({{"待确认 ", awaitingConfirmCount}, {"待补记 ", pendingDraftCount}});
}

std::string RiMessages::pendingHeadline(std::int32_t count)
{
    return num(count) + " 期待你处理";
}

std::string RiMessages::overdueNote(std::int32_t count)
{
    return num(count) + " 期已逾期";
}

std::string RiMessages::olderPeriodsCollapsed(std::int32_t count)
{
    return "更早 " + num(count) + " 期";
}

std::string RiMessages::awaitingLimitNote()
{
    return "同一计划最多同时保留 " + num(RiBackfillPolicy::MAX_AWAITING_CONFIRM_PER_PLAN) +
           " 期待确认（含待净值）；处理完后再继续补记，避免一次灌满确认中心。";
}

std::optional<std::string> RiMessages::backfillBlockNote(RiPlanStatus planStatus, std::int32_t awaitingConfirmCount)
{
    if (planStatus == RiPlanStatus::PAUSED)
        return "计划已暂停，恢复后才能继续补记";
    if (planStatus == RiPlanStatus::ENDED)
        return "计划已终止，不再补记新的期待确认";
    if (awaitingConfirmCount >= RiBackfillPolicy::MAX_AWAITING_CONFIRM_PER_PLAN)
        return "已达 " + num(RiBackfillPolicy::MAX_AWAITING_CONFIRM_PER_PLAN) +
               " 期待确认上限；待净值与待确认都占名额，处理完现有记录后即可继续补记";
    return std::nullopt;
}

bool RiMessages::canContinueBackfill(RiPlanStatus planStatus, std::int32_t awaitingConfirmCount)
{
    return planStatus == RiPlanStatus::ACTIVE && awaitingConfirmCount < RiBackfillPolicy::MAX_AWAITING_CONFIRM_PER_PLAN;
}

std::string RiMessages::backfillResult(RiPlanStatus planStatus, std::int32_t draftsCreated,
                                       std::int32_t pendingDraftCount, std::int32_t awaitingConfirmCount)
{
    if (draftsCreated >= 1 && pendingDraftCount >= 1)
        return "已补记 " + num(draftsCreated) + " 期；还有 " + num(pendingDraftCount) +
               " 期，处理完现有期待确认后再继续补记";
    if (draftsCreated < 1)
        return backfillBlockNote(planStatus, awaitingConfirmCount).value_or("当前没有可补记的期");
    return "已补记 " + num(draftsCreated) + " 期，可在确认中心核对实际下单结果";
}

std::string RiMessages::feeLine(RiFeeDataStatus status, std::optional<std::int64_t> fetchedAtEpochMillis,
                                bool hasPeriods)
{
    if (!hasPeriods)
        return "费率参考将在首期生成后显示";
    if (status == RiFeeDataStatus::UNKNOWN)
        return "费率未知，确认时请核对平台实际费用";
    std::string text = "费率：" + feeDataStatus(status);
    if (const auto day = fetchDay(fetchedAtEpochMillis))
        text += " · 数据 " + *day;
    return text;
}

std::string RiMessages::walletLine(std::string_view walletName)
{
    return "从「" + std::string(walletName) + "」扣款";
}

} // namespace lkx::regularinvestment
