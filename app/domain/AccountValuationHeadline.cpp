#include "app/domain/AccountValuationHeadline.h"

#include "app/domain/DailyPerformanceDomain.h"
#include "core/common/Days.h"

#include <cmath>
#include <cstdio>

namespace larkspur::domain {

using lkx::marketdata::time::TradingPhase;
using lkx::marketdata::time::TradingSessionClock;

std::string_view sessionPhaseLabel(DashboardSessionPhase phase)
{
    switch (phase) {
    case DashboardSessionPhase::preMarket:
        return "盘前";
    case DashboardSessionPhase::inSession:
        return "盘中";
    case DashboardSessionPhase::middayBreak:
        return "午休";
    case DashboardSessionPhase::afterMarket:
        return "盘后";
    case DashboardSessionPhase::closed:
        break;
    }
    return "休市";
}

bool isIntraday(DashboardSessionPhase phase)
{
    return phase == DashboardSessionPhase::inSession || phase == DashboardSessionPhase::middayBreak;
}

bool isNonTradingDay(DashboardSessionPhase phase)
{
    return phase == DashboardSessionPhase::closed;
}

DashboardSessionPhase dashboardSessionPhase(TradingPhase phase)
{
    switch (phase) {
    case TradingPhase::PRE_MARKET:
        return DashboardSessionPhase::preMarket;
    case TradingPhase::IN_SESSION_AM:
    case TradingPhase::IN_SESSION_PM:
        return DashboardSessionPhase::inSession;
    case TradingPhase::MIDDAY_BREAK:
        return DashboardSessionPhase::middayBreak;
    case TradingPhase::AFTER_MARKET:
        return DashboardSessionPhase::afterMarket;
    case TradingPhase::CLOSED:
        break;
    }
    return DashboardSessionPhase::closed;
}

DashboardSessionPhase currentSessionPhase(std::int64_t nowMs, const lkx::ledger::stock::TradingCalendar& calendar)
{
    const auto snapshot = TradingSessionClock::shared().sessionSnapshot(
        DailyPerformanceDomain::epochDay(nowMs), lkx::common::chinaMinuteOfDay(nowMs),
        [&calendar](std::int64_t epochDay) { return !calendar.isTradingDay(epochDay); });
    return dashboardSessionPhase(snapshot.phase);
}

AccountValuationHeadline AccountValuationHeadline::make(const MacTrustedValuation& valuation,
                                                        DashboardSessionPhase phase)
{
    AccountValuationHeadline h;
    h.state = valuation.state;
    h.investmentAssets = valuation.investmentAssets;
    h.totalAssets = valuation.totalAssets;
    h.totalProfit = valuation.cumulativeProfit;
    h.totalProfitRate = valuation.cumulativeProfitRate;
    h.trustedCount = valuation.trustedCount;
    h.expectedTodayCount = valuation.expectedTodayCount;

    switch (phase) {
    case DashboardSessionPhase::closed:
        h.isToday = false;
        h.title = "最近交易日收益";
        h.profit = valuation.recentCombinedProfit;
        h.returnRate = valuation.recentReturnRate;
        h.dataEpochDay = valuation.recentDataEpochDay;
        if (!h.dataEpochDay && !valuation.recentGroups.empty())
            h.dataEpochDay = valuation.recentGroups.front().dataEpochDay;
        h.recentGroups = valuation.recentGroups;
        h.recentDisplayParts = valuation.recentDisplayParts;
        return h;
    case DashboardSessionPhase::preMarket:
        // Nothing of today has been priced yet.
        h.title = "今日收益";
        break;
    case DashboardSessionPhase::inSession:
    case DashboardSessionPhase::middayBreak:
        h.title = valuation.referenceCount >= 1 || valuation.intradayReferenceTodayProfit ? "今日收益（含市场参考）"
                                                                                          : "今日收益";
        h.profit = valuation.intradayTodayProfit;
        h.returnRate = valuation.intradayTodayReturnRate;
        break;
    case DashboardSessionPhase::afterMarket:
        h.title = "今日收益";
        h.profit = valuation.trustedTodayProfit;
        h.returnRate = valuation.trustedTodayReturnRate;
        break;
    }
    h.isToday = true;
    h.trustedCoverageRate = valuation.trustedCoverageRate;
    return h;
}

std::optional<std::string> AccountValuationHeadline::coverageText() const
{
    if (!isToday || (state != MacTrustedValuationState::complete && state != MacTrustedValuationState::partial) ||
        !trustedCoverageRate || !std::isfinite(*trustedCoverageRate))
        return std::nullopt;
    // std::round takes halves away from zero; adding 0.0 turns a rounded -0 into 0.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", std::round(*trustedCoverageRate) + 0.0);
    return "金额已确认 " + std::string(digits) + "%";
}

std::optional<std::string> AccountValuationHeadline::stateNote() const
{
    if (!isToday)
        return std::nullopt;
    switch (state) {
    case MacTrustedValuationState::referenceOnly:
        return "仅估算";
    case MacTrustedValuationState::pendingOnly:
        return "数据未出";
    case MacTrustedValuationState::unavailable:
        return "行情不可用";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> AccountValuationHeadline::dateText() const
{
    if (isToday || !dataEpochDay)
        return std::nullopt;
    const auto civil = lkx::common::civilFromDays(*dataEpochDay);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d", civil.month, civil.day);
    return std::string(text);
}

} // namespace larkspur::domain
