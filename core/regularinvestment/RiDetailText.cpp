#include "core/regularinvestment/RiDetailText.h"

#include "core/common/DoubleText.h"

namespace lkx::regularinvestment {

namespace {

std::string num(std::int64_t value)
{
    return common::formatInt(value);
}

std::string str(std::string_view text)
{
    return std::string(text);
}

} // namespace

std::string RiDetailText::listCount(std::int32_t count)
{
    return "共 " + num(count) + " 个计划";
}

std::string RiDetailText::blockPlanCount(std::int32_t count)
{
    return num(count) + " 个";
}

std::string RiDetailText::blockScheduleLine(std::string_view scheduleText, std::string_view amountText)
{
    return str(scheduleText) + " · " + str(amountText) + " 元";
}

std::string RiDetailText::amountWithUnit(std::string_view amountText)
{
    return str(amountText) + " 元";
}

std::string RiDetailText::confirmedFraction(std::int32_t confirmed, std::int32_t due)
{
    return num(confirmed) + "/" + num(due) + " 期";
}

std::string RiDetailText::dueComposition(std::string_view breakdownText)
{
    return "到期构成：" + str(breakdownText);
}

std::string RiDetailText::nextPeriodLine(std::string_view dayText, std::string_view countdownText)
{
    return "下一期 " + str(dayText) + " · " + str(countdownText);
}

std::string RiDetailText::nextPeriodSchedule(std::string_view scheduleText)
{
    return str(scheduleText) + " 扣款";
}

std::string RiDetailText::nextPeriodScheduleSuffix(std::string_view scheduleText)
{
    return nextPeriodSchedule(scheduleText);
}

std::string RiDetailText::overdueSuffix(std::int32_t overdueCount)
{
    return "；其中 " + num(overdueCount) + " 期已逾期";
}

std::optional<std::string> RiDetailText::pendingDetail(std::int32_t awaitingConfirmCount,
                                                       std::int32_t pendingDraftCount)
{
    std::string text;
    if (awaitingConfirmCount >= 1)
        text = num(awaitingConfirmCount) + " 期待确认";
    if (pendingDraftCount >= 1)
        text += (text.empty() ? "" : " · ") + num(pendingDraftCount) + " 期待补记";
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

std::string RiDetailText::periodSectionTitle(std::int32_t count)
{
    return "期记录（" + num(count) + " 期）";
}

std::string RiDetailText::untrackedTitle(std::int32_t count)
{
    return "有 " + num(count) + " 期未纳入追溯";
}

std::string RiDetailText::rowTitle(std::int64_t periodIndex, std::string_view amountText)
{
    return "第 " + num(periodIndex) + " 期 · " + str(amountText) + " 元";
}

std::string RiDetailText::rowPlanDate(std::string_view dayText)
{
    return "计划日 " + str(dayText);
}

std::string RiDetailText::rowExpectedNavDate(std::string_view dayText)
{
    return " · 预计定价日 " + str(dayText);
}

std::string RiDetailText::rowShares(std::string_view sharesText)
{
    return str(ROW_SHARES_LABEL) + str(sharesText);
}

std::string RiDetailText::rowNav(std::string_view navText)
{
    return str(ROW_NAV_LABEL) + str(navText);
}

std::string RiDetailText::rowCancelReason(std::string_view reasonText)
{
    return str(ROW_CANCEL_REASON_LABEL) + str(reasonText);
}

std::string RiDetailText::ruleLine(std::string_view code, std::string_view scheduleText, std::string_view amountText)
{
    return str(code) + " · " + str(scheduleText) + " · " + str(amountText) + " 元";
}

std::optional<std::int64_t> RiDetailText::defaultActualOrderDay(std::optional<std::int64_t> orderDate,
                                                                std::optional<std::int64_t> navDate,
                                                                std::int64_t todayEpochDay)
{
    if (orderDate)
        return orderDate;
    if (navDate && *navDate <= todayEpochDay)
        return navDate;
    return std::nullopt;
}

bool RiDetailText::defaultActualBefore1500(std::optional<bool> before1500)
{
    return before1500.value_or(true);
}

} // namespace lkx::regularinvestment
