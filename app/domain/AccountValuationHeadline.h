#pragma once

#include "app/domain/TrustedValuation.h"
#include "core/common/Record.h"
#include "core/ledger/stock/TradingCalendar.h"
#include "marketdata/time/TradingSessionClock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::domain {

// Where the A-share market stands at a moment. It alone decides whether a surface shows today's
// figures or the latest trading day's.
LKX_ENUM(DashboardSessionPhase, preMarket, inSession, middayBreak, afterMarket, closed)

// "盘前", "盘中", "午休", "盘后", "休市".
std::string_view sessionPhaseLabel(DashboardSessionPhase phase);
bool isIntraday(DashboardSessionPhase phase);
bool isNonTradingDay(DashboardSessionPhase phase);

// Both sessions are "in session"; anything the table does not know is closed.
DashboardSessionPhase dashboardSessionPhase(lkx::marketdata::time::TradingPhase phase);

// The phase at an instant (epoch ms), read on the China market's clock like every day of the app,
// with the calendar's non-trading days as off days.
DashboardSessionPhase currentSessionPhase(std::int64_t nowMs, const lkx::ledger::stock::TradingCalendar& calendar);

// The headline of one scope's trusted valuation in a phase, shared by the menu-bar panel, the
// status item, the ticker strip and the dashboard. The valuation's state never changes the title
// or the figures, only the two notes.
struct AccountValuationHeadline {
    // False only on a day without trading: the figures are then the latest trading day's.
    bool isToday = true;
    std::string title{};
    std::optional<double> profit{};
    std::optional<double> returnRate{};
    // Only when not today: the day the latest-trading-day figure belongs to.
    std::optional<std::int64_t> dataEpochDay{};
    MacTrustedValuationState state = MacTrustedValuationState::empty;
    double investmentAssets = 0.0;
    double totalAssets = 0.0;
    std::optional<double> totalProfit{};
    std::optional<double> totalProfitRate{};
    // Only while today.
    std::optional<double> trustedCoverageRate{};
    std::int64_t trustedCount = 0;
    std::int64_t expectedTodayCount = 0;
    // Only when not today.
    std::vector<MacTrustedValuationRecentGroup> recentGroups{};
    std::vector<std::optional<double>> recentDisplayParts{};

    static AccountValuationHeadline make(const MacTrustedValuation& valuation, DashboardSessionPhase phase);

    // "金额已确认 87%": today, complete or partial, with a finite coverage rate.
    std::optional<std::string> coverageText() const;
    // "仅估算", "数据未出" or "行情不可用", today only.
    std::optional<std::string> stateNote() const;
    // The data day as "MM-dd", only when not today.
    std::optional<std::string> dateText() const;

    static constexpr std::string_view kTypeName = "AccountValuationHeadline";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = AccountValuationHeadline;
        return lkx::common::FieldList{field("isToday", &R::isToday),
                                      field("title", &R::title),
                                      field("profit", &R::profit),
                                      field("returnRate", &R::returnRate),
                                      field("dataEpochDay", &R::dataEpochDay),
                                      field("state", &R::state),
                                      field("investmentAssets", &R::investmentAssets),
                                      field("totalAssets", &R::totalAssets),
                                      field("totalProfit", &R::totalProfit),
                                      field("totalProfitRate", &R::totalProfitRate),
                                      field("trustedCoverageRate", &R::trustedCoverageRate),
                                      field("trustedCount", &R::trustedCount),
                                      field("expectedTodayCount", &R::expectedTodayCount),
                                      field("recentGroups", &R::recentGroups),
                                      field("recentDisplayParts", &R::recentDisplayParts)};
    }
    LKX_RECORD(AccountValuationHeadline)
};

} // namespace larkspur::domain
