#include "app/domain/AccountValuationHeadline.h"

#include "app/domain/tests/DomainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace larkspur::domain;
using larkspur::domain::testing::beijing;
using larkspur::domain::testing::kTuesday;
using larkspur::domain::testing::ZoneSwitchingTest;
using Phase = DashboardSessionPhase;

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kSaturday = kTuesday + 4;
constexpr std::int64_t kSunday = kTuesday + 5;

class OffDaysCalendar : public lkx::ledger::stock::TradingCalendar {
  public:
    explicit OffDaysCalendar(std::set<std::int64_t> offDays) : offDays_(std::move(offDays)) {}
    bool isTradingDay(std::int64_t epochDay) const override { return !offDays_.contains(epochDay); }

  private:
    std::set<std::int64_t> offDays_;
};

std::int64_t at(std::int64_t epochDay, int hour, int minute)
{
    return beijing(epochDay, hour) + minute * kMinuteMs;
}

class SessionPhaseClock : public ZoneSwitchingTest {};

TEST_P(SessionPhaseClock, FollowsTheSessionsOnTradingDaysAndIsClosedOnOffDays)
{
    const OffDaysCalendar calendar({kTuesday + 1}); // Wednesday is a holiday.
    struct Case {
        std::int64_t day;
        int hour;
        int minute;
        Phase phase;
        const char* label;
    };
    const Case cases[] = {
        {kTuesday, 0, 0, Phase::preMarket, "盘前"},     {kTuesday, 9, 29, Phase::preMarket, "盘前"},
        {kTuesday, 9, 30, Phase::inSession, "盘中"},    {kTuesday, 11, 30, Phase::inSession, "盘中"},
        {kTuesday, 11, 31, Phase::middayBreak, "午休"}, {kTuesday, 12, 59, Phase::middayBreak, "午休"},
        {kTuesday, 13, 0, Phase::inSession, "盘中"},    {kTuesday, 15, 0, Phase::inSession, "盘中"},
        {kTuesday, 15, 1, Phase::afterMarket, "盘后"},  {kTuesday, 23, 59, Phase::afterMarket, "盘后"},
        {kTuesday + 1, 0, 0, Phase::closed, "休市"},    {kTuesday + 1, 10, 0, Phase::closed, "休市"},
        {kTuesday + 1, 14, 0, Phase::closed, "休市"},   {kTuesday + 1, 16, 0, Phase::closed, "休市"},
        {kSaturday, 10, 0, Phase::closed, "休市"},      {kSunday, 14, 0, Phase::closed, "休市"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "day " << c.day << " " << c.hour << ":" << c.minute);
        const Phase phase = currentSessionPhase(at(c.day, c.hour, c.minute), calendar);
        EXPECT_EQ(phase, c.phase);
        EXPECT_EQ(sessionPhaseLabel(phase), c.label);
        EXPECT_EQ(isIntraday(phase), c.phase == Phase::inSession || c.phase == Phase::middayBreak);
        EXPECT_EQ(isNonTradingDay(phase), c.phase == Phase::closed);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, SessionPhaseClock, ::testing::Values("UTC", "America/New_York", "Asia/Shanghai"));

TEST(SessionPhase, WeekendsAreClosedEvenWhenTheCalendarSaysTheyTrade)
{
    const OffDaysCalendar everyDayTrades({});
    EXPECT_EQ(currentSessionPhase(at(kSaturday, 10, 0), everyDayTrades), Phase::closed);
    EXPECT_EQ(currentSessionPhase(at(kSunday, 10, 0), everyDayTrades), Phase::closed);
}

MacTrustedValuation valuation()
{
    MacTrustedValuation v;
    v.state = MacTrustedValuationState::partial;
    v.investmentAssets = 1000.0;
    v.totalAssets = 1200.0;
    v.cumulativeProfit = 150.0;
    v.cumulativeProfitRate = 15.0;
    v.trustedTodayProfit = 11.0;
    v.trustedTodayReturnRate = 1.1;
    v.intradayTodayProfit = 22.0;
    v.intradayTodayReturnRate = 2.2;
    v.trustedCoverageRate = 86.5;
    v.trustedCount = 3;
    v.expectedTodayCount = 4;
    v.recentGroups = {{kTuesday, 5.0, 2}, {kTuesday - 1, std::nullopt, 1}};
    v.recentDisplayParts = {5.0, std::nullopt};
    v.recentCombinedProfit = 33.0;
    v.recentReturnRate = 3.3;
    v.recentDataEpochDay = kTuesday;
    return v;
}

TEST(AccountValuationHeadline, TakesTheFiguresOfThePhase)
{
    const auto v = valuation();
    struct Case {
        Phase phase;
        const char* title;
        std::optional<double> profit;
        std::optional<double> rate;
    };
    const Case cases[] = {
        {Phase::preMarket, "今日收益", std::nullopt, std::nullopt},
        {Phase::inSession, "今日收益", 22.0, 2.2},
        {Phase::middayBreak, "今日收益", 22.0, 2.2},
        {Phase::afterMarket, "今日收益", 11.0, 1.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.phase);
        const auto h = AccountValuationHeadline::make(v, c.phase);
        EXPECT_TRUE(h.isToday);
        EXPECT_EQ(h.title, c.title);
        EXPECT_EQ(h.profit, c.profit);
        EXPECT_EQ(h.returnRate, c.rate);
        EXPECT_EQ(h.dataEpochDay, std::nullopt);
        EXPECT_EQ(h.trustedCoverageRate, 86.5);
        EXPECT_TRUE(h.recentGroups.empty());
        EXPECT_TRUE(h.recentDisplayParts.empty());
        EXPECT_EQ(h.coverageText(), "金额已确认 87%");
        EXPECT_EQ(h.dateText(), std::nullopt);
        // Copied in every phase.
        EXPECT_EQ(h.state, MacTrustedValuationState::partial);
        EXPECT_EQ(h.investmentAssets, 1000.0);
        EXPECT_EQ(h.totalAssets, 1200.0);
        EXPECT_EQ(h.totalProfit, 150.0);
        EXPECT_EQ(h.totalProfitRate, 15.0);
        EXPECT_EQ(h.trustedCount, 3);
        EXPECT_EQ(h.expectedTodayCount, 4);
    }
}

TEST(AccountValuationHeadline, NamesMarketReferencesInSessionOnly)
{
    auto withReferenceHolding = valuation();
    withReferenceHolding.referenceCount = 1;
    auto withReferenceProfitOnly = valuation();
    withReferenceProfitOnly.intradayReferenceTodayProfit = 0.0;

    for (const Phase phase : {Phase::inSession, Phase::middayBreak}) {
        EXPECT_EQ(AccountValuationHeadline::make(withReferenceHolding, phase).title, "今日收益（含市场参考）");
        EXPECT_EQ(AccountValuationHeadline::make(withReferenceProfitOnly, phase).title, "今日收益（含市场参考）");
    }
    EXPECT_EQ(AccountValuationHeadline::make(withReferenceHolding, Phase::afterMarket).title, "今日收益");
    EXPECT_EQ(AccountValuationHeadline::make(withReferenceHolding, Phase::preMarket).title, "今日收益");
}

TEST(AccountValuationHeadline, ShowsTheLatestTradingDayWhenClosed)
{
    auto v = valuation();
    v.state = MacTrustedValuationState::referenceOnly;
    const auto h = AccountValuationHeadline::make(v, Phase::closed);
    EXPECT_FALSE(h.isToday);
    EXPECT_EQ(h.title, "最近交易日收益");
    EXPECT_EQ(h.profit, 33.0);
    EXPECT_EQ(h.returnRate, 3.3);
    EXPECT_EQ(h.dataEpochDay, kTuesday);
    EXPECT_EQ(h.recentGroups, v.recentGroups);
    EXPECT_EQ(h.recentDisplayParts, v.recentDisplayParts);
    EXPECT_EQ(h.trustedCoverageRate, std::nullopt);
    EXPECT_EQ(h.coverageText(), std::nullopt);
    EXPECT_EQ(h.stateNote(), std::nullopt);
    EXPECT_EQ(h.dateText(), "01-02");

    v.recentDataEpochDay.reset();
    v.recentGroups = {{kTuesday - 1, 1.0, 1}, {kTuesday, 2.0, 1}};
    EXPECT_EQ(AccountValuationHeadline::make(v, Phase::closed).dateText(), "01-01");

    v.recentGroups.clear();
    const auto noDay = AccountValuationHeadline::make(v, Phase::closed);
    EXPECT_EQ(noDay.dataEpochDay, std::nullopt);
    EXPECT_EQ(noDay.dateText(), std::nullopt);
}

TEST(AccountValuationHeadline, CoverageTextAndStateNoteFollowTheState)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        MacTrustedValuationState state;
        std::optional<double> coverage;
        std::optional<std::string> coverageText;
        std::optional<std::string> stateNote;
    };
    const Case cases[] = {
        {MacTrustedValuationState::complete, 86.5, "金额已确认 87%", std::nullopt},
        {MacTrustedValuationState::partial, 86.4, "金额已确认 86%", std::nullopt},
        {MacTrustedValuationState::partial, 0.0, "金额已确认 0%", std::nullopt},
        {MacTrustedValuationState::complete, 100.0, "金额已确认 100%", std::nullopt},
        {MacTrustedValuationState::complete, std::nullopt, std::nullopt, std::nullopt},
        {MacTrustedValuationState::partial, nan, std::nullopt, std::nullopt},
        {MacTrustedValuationState::referenceOnly, 50.0, std::nullopt, "仅估算"},
        {MacTrustedValuationState::pendingOnly, 50.0, std::nullopt, "数据未出"},
        {MacTrustedValuationState::unavailable, 50.0, std::nullopt, "行情不可用"},
        {MacTrustedValuationState::empty, 50.0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.state << " " << c.coverage.value_or(-1));
        auto v = valuation();
        v.state = c.state;
        v.trustedCoverageRate = c.coverage;
        const auto h = AccountValuationHeadline::make(v, Phase::inSession);
        EXPECT_EQ(h.coverageText(), c.coverageText);
        EXPECT_EQ(h.stateNote(), c.stateNote);
    }
}

} // namespace
