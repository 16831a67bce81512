#include "core/regularinvestment/RiScheduleCalculator.h"

#include "core/common/Days.h"
#include "core/regularinvestment/RiWallClock.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace lkx::regularinvestment;

namespace {

std::int64_t day(std::int64_t y, int m, int d)
{
    return lkx::common::daysFromCivil(y, m, d);
}

// Weekdays trade unless listed as off days; years are known unless listed. Remembers whether a
// day of an unknown year was ever asked about.
class ScheduleTestCalendar : public RiTradingCalendar {
  public:
    std::set<std::int32_t> unknownYears;
    std::set<std::int64_t> offDays;
    bool weekendsTrade = false;
    mutable bool askedAboutUnknownYear = false;

    bool hasAuthoritativeYear(std::int32_t year) const override { return !unknownYears.contains(year); }
    bool isTradingDay(std::int64_t epochDay) const override
    {
        if (unknownYears.contains(RiWallClock::civilYearOf(epochDay)))
            askedAboutUnknownYear = true;
        const auto weekday = ((epochDay + 3) % 7 + 7) % 7; // Monday 0
        return (weekendsTrade || weekday < 5) && !offDays.contains(epochDay);
    }
};

RegularInvestmentScheduleRevision revision(std::int64_t version, std::int64_t effective, RiFrequency frequency,
                                           std::optional<std::int32_t> deductionDay,
                                           RiPlanStatus status = RiPlanStatus::ACTIVE)
{
    return {.id = "r" + std::to_string(version),
            .planId = "p",
            .scheduleVersion = version,
            .effectiveFromDate = effective,
            .planStatus = status,
            .amount = 100.0 * static_cast<double>(version),
            .frequency = frequency,
            .deductionDay = deductionDay,
            .startDate = effective};
}

std::vector<std::int64_t> nominalDates(const RiScheduleOutcome& outcome)
{
    std::vector<std::int64_t> out;
    for (const auto& p : outcome.periods)
        out.push_back(p.nominalDate);
    return out;
}

std::vector<std::int64_t> effectiveDates(const RiScheduleOutcome& outcome)
{
    std::vector<std::int64_t> out;
    for (const auto& p : outcome.periods)
        out.push_back(p.effectiveDeductionDate);
    return out;
}

} // namespace

TEST(RiScheduleCalculator, NothingToDeriveIsASuccessWithoutPeriods)
{
    ScheduleTestCalendar calendar;
    EXPECT_EQ(RiScheduleCalculator::derive({}, calendar, 20000), RiScheduleOutcome{});
    const auto future =
        RiScheduleCalculator::derive({revision(1, 20001, RiFrequency::DAILY, std::nullopt)}, calendar, 20000);
    EXPECT_TRUE(future.isSuccess());
    EXPECT_TRUE(future.periods.empty());
}

TEST(RiScheduleCalculator, MonthlyDatesClampToShortMonthsAndSkipDaysBeforeTheStart)
{
    ScheduleTestCalendar calendar;
    calendar.weekendsTrade = true; // nominal and effective days coincide
    struct Case {
        const char* name;
        std::int64_t start;
        std::int32_t deductionDay;
        std::int64_t through;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases{
        {"31st in a leap year",
         day(2024, 1, 1),
         31,
         day(2024, 4, 30),
         {day(2024, 1, 31), day(2024, 2, 29), day(2024, 3, 31), day(2024, 4, 30)}},
        {"31st in a common year",
         day(2023, 1, 1),
         31,
         day(2023, 4, 30),
         {day(2023, 1, 31), day(2023, 2, 28), day(2023, 3, 31), day(2023, 4, 30)}},
        {"30th in February", day(2024, 2, 1), 30, day(2024, 3, 30), {day(2024, 2, 29), day(2024, 3, 30)}},
        {"2100 is no leap year", day(2100, 2, 1), 29, day(2100, 2, 28), {day(2100, 2, 28)}},
        {"start after the day of the month", day(2024, 1, 20), 5, day(2024, 3, 4), {day(2024, 2, 5)}},
        {"start on the day itself, across the year end",
         day(2023, 12, 15),
         15,
         day(2024, 1, 15),
         {day(2023, 12, 15), day(2024, 1, 15)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = RiScheduleCalculator::derive({revision(1, c.start, RiFrequency::MONTHLY, c.deductionDay)},
                                                          calendar, c.through);
        ASSERT_TRUE(outcome.isSuccess());
        EXPECT_EQ(nominalDates(outcome), c.expected);
        EXPECT_EQ(effectiveDates(outcome), c.expected);
    }
}

TEST(RiScheduleCalculator, WeeklyAndBiweeklyDatesStartOnTheFirstMatchingWeekday)
{
    ScheduleTestCalendar calendar;
    const std::int64_t wednesday = day(2024, 1, 3);
    // Epoch day 0, 1970-01-01, was a Thursday.
    EXPECT_EQ(RiScheduleCalculator::derive({revision(1, 0, RiFrequency::WEEKLY, 4)}, calendar, 0).periods.size(), 1U);

    const auto weekly =
        RiScheduleCalculator::derive({revision(1, wednesday, RiFrequency::WEEKLY, 1)}, calendar, day(2024, 1, 22));
    EXPECT_EQ(nominalDates(weekly), (std::vector{day(2024, 1, 8), day(2024, 1, 15), day(2024, 1, 22)}));
    const auto biweekly =
        RiScheduleCalculator::derive({revision(1, wednesday, RiFrequency::BIWEEKLY, 3)}, calendar, day(2024, 2, 14));
    EXPECT_EQ(nominalDates(biweekly), (std::vector{wednesday, day(2024, 1, 17), day(2024, 1, 31), day(2024, 2, 14)}));
    for (const auto& p : biweekly.periods) {
        EXPECT_EQ(p.frequency, RiFrequency::BIWEEKLY);
        EXPECT_EQ(p.deductionDay, 3);
        EXPECT_EQ(p.amount, 100.0);
        EXPECT_EQ(p.status, RiPeriodStatus::PENDING_DRAFT);
    }
    EXPECT_EQ(biweekly.periods.back().periodIndex, 4);
}

TEST(RiScheduleCalculator, HolidaysPostponeTheDeductionWithoutTwoPeriodsSharingADay)
{
    ScheduleTestCalendar calendar;
    // 2024-09-30 (Monday) to 2024-10-09: one long holiday over two weekly Wednesdays.
    for (std::int64_t d = day(2024, 9, 30); d <= day(2024, 10, 9); ++d)
        calendar.offDays.insert(d);
    const auto outcome = RiScheduleCalculator::derive({revision(1, day(2024, 9, 25), RiFrequency::WEEKLY, 3)}, calendar,
                                                      day(2024, 10, 16));
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(nominalDates(outcome),
              (std::vector{day(2024, 9, 25), day(2024, 10, 2), day(2024, 10, 9), day(2024, 10, 16)}));
    // The first Wednesday of the holiday takes Thursday 10-10, the second the Friday after it.
    EXPECT_EQ(effectiveDates(outcome),
              (std::vector{day(2024, 9, 25), day(2024, 10, 10), day(2024, 10, 11), day(2024, 10, 16)}));
    const std::vector<bool> postponed{false, true, true, false};
    for (std::size_t i = 0; i < outcome.periods.size(); ++i) {
        EXPECT_EQ(outcome.periods[i].postponed, postponed[i]);
        EXPECT_EQ(outcome.periods[i].expectedNavDate, outcome.periods[i].effectiveDeductionDate);
    }
}

TEST(RiScheduleCalculator, RevisionsGovernFromTheirDayAndAPostponedOldDateBumpsTheNewOne)
{
    ScheduleTestCalendar calendar;
    // Monthly on the 31st until 2024-06-03, then weekly on Mondays. May 31 is a Friday holiday,
    // so its deduction moves to Monday June 3, which the new schedule names too.
    calendar.offDays.insert(day(2024, 5, 31));
    auto first = revision(1, day(2024, 4, 1), RiFrequency::MONTHLY, 31);
    auto second = revision(2, day(2024, 6, 1), RiFrequency::WEEKLY, 1);
    second.startDate = day(2030, 1, 1); // only the earliest revision's start counts
    const auto outcome = RiScheduleCalculator::derive({second, first}, calendar, day(2024, 6, 10));
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(nominalDates(outcome),
              (std::vector{day(2024, 4, 30), day(2024, 5, 31), day(2024, 6, 3), day(2024, 6, 10)}));
    EXPECT_EQ(effectiveDates(outcome),
              (std::vector{day(2024, 4, 30), day(2024, 6, 3), day(2024, 6, 4), day(2024, 6, 10)}));
    EXPECT_EQ(outcome.periods[1].scheduleVersion, 1);
    EXPECT_EQ(outcome.periods[2].scheduleVersion, 2);
    EXPECT_EQ(outcome.periods[2].amount, 200.0);
    EXPECT_EQ(outcome.periods[2].frequency, RiFrequency::WEEKLY);

    // Two revisions from the same day: the higher version governs it, whatever the input order.
    auto sameDay = revision(3, day(2024, 6, 1), RiFrequency::WEEKLY, 5);
    const auto tie = RiScheduleCalculator::derive({first, sameDay, second}, calendar, day(2024, 6, 10));
    EXPECT_EQ(nominalDates(tie), (std::vector{day(2024, 4, 30), day(2024, 5, 31), day(2024, 6, 7)}));
    EXPECT_EQ(tie.periods.back().scheduleVersion, 3);
}

TEST(RiScheduleCalculator, PausedStretchesKeepTheirPeriodsAndAnEndStopsEverythingAfterIt)
{
    ScheduleTestCalendar calendar;
    const std::int64_t start = day(2024, 1, 1);
    const auto outcome =
        RiScheduleCalculator::derive({revision(1, start, RiFrequency::WEEKLY, 1),
                                      revision(2, day(2024, 1, 15), RiFrequency::WEEKLY, 1, RiPlanStatus::PAUSED),
                                      revision(3, day(2024, 1, 29), RiFrequency::WEEKLY, 1, RiPlanStatus::ENDED),
                                      revision(4, day(2024, 2, 12), RiFrequency::WEEKLY, 1)},
                                     calendar, day(2024, 3, 31));
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(nominalDates(outcome), (std::vector{start, day(2024, 1, 8), day(2024, 1, 15), day(2024, 1, 22)}));
    EXPECT_EQ(outcome.periods[1].status, RiPeriodStatus::PENDING_DRAFT);
    EXPECT_EQ(outcome.periods[2].status, RiPeriodStatus::PAUSED);
    EXPECT_EQ(outcome.periods[3].status, RiPeriodStatus::PAUSED);
}

TEST(RiScheduleCalculator, DailyDatesAreTheTradingDays)
{
    ScheduleTestCalendar calendar;
    calendar.offDays.insert(day(2024, 1, 3));
    const auto outcome = RiScheduleCalculator::derive(
        {revision(1, day(2023, 12, 30), RiFrequency::DAILY, std::nullopt)}, calendar, day(2024, 1, 8));
    EXPECT_EQ(nominalDates(outcome),
              (std::vector{day(2024, 1, 1), day(2024, 1, 2), day(2024, 1, 4), day(2024, 1, 5), day(2024, 1, 8)}));
    for (const auto& p : outcome.periods)
        EXPECT_FALSE(p.postponed);
}

TEST(RiScheduleCalculator, UnknownCalendarYearsFailTheDerivation)
{
    ScheduleTestCalendar calendar;
    calendar.unknownYears = {2023};
    const auto unknownInRange =
        RiScheduleCalculator::derive({revision(1, day(2022, 6, 1), RiFrequency::WEEKLY, 1)}, calendar, day(2024, 6, 1));
    EXPECT_EQ(unknownInRange, RiScheduleOutcome::failure("RI_CALENDAR_UNAVAILABLE"));
    EXPECT_FALSE(calendar.askedAboutUnknownYear);

    // Derived through 31 December with next year unknown: fine while every deduction stays in
    // this year, a failure once one would fall in January, even though the year after is known.
    calendar.unknownYears = {2025};
    const std::int64_t newYearsEve = day(2024, 12, 31); // a Tuesday
    EXPECT_TRUE(
        RiScheduleCalculator::derive({revision(1, day(2024, 12, 1), RiFrequency::WEEKLY, 2)}, calendar, newYearsEve)
            .isSuccess());
    EXPECT_TRUE(RiScheduleCalculator::derive({revision(1, day(2024, 12, 1), RiFrequency::DAILY, std::nullopt)},
                                             calendar, newYearsEve)
                    .isSuccess());
    calendar.offDays.insert(newYearsEve);
    EXPECT_EQ(
        RiScheduleCalculator::derive({revision(1, day(2024, 12, 1), RiFrequency::WEEKLY, 2)}, calendar, newYearsEve),
        RiScheduleOutcome::failure("RI_CALENDAR_UNAVAILABLE"));
    EXPECT_FALSE(calendar.askedAboutUnknownYear);
}

TEST(RiScheduleCalculator, FiveThousandNominalDatesAreTheLimit)
{
    ScheduleTestCalendar calendar;
    calendar.weekendsTrade = true;
    const std::int64_t today = day(2024, 6, 1);
    const auto atLimit =
        RiScheduleCalculator::derive({revision(1, today - 4999, RiFrequency::DAILY, std::nullopt)}, calendar, today);
    ASSERT_TRUE(atLimit.isSuccess());
    EXPECT_EQ(atLimit.periods.size(), 5000U);
    EXPECT_EQ(
        RiScheduleCalculator::derive({revision(1, today - 5000, RiFrequency::DAILY, std::nullopt)}, calendar, today),
        RiScheduleOutcome::failure("RI_SCHEDULE_RANGE_TOO_LARGE"));
}

TEST(RiScheduleCalculator, OldPeriodsAreNotTrackedBeyondTheWindowOrTheDefaultDepth)
{
    ScheduleTestCalendar calendar;
    calendar.weekendsTrade = true;
    const std::int64_t today = day(2024, 6, 1);
    const auto statusOf = [](const RiScheduleOutcome& o, std::size_t index) { return o.periods.at(index - 1).status; };

    // 100 daily periods without a tracking start: the last 60 stay.
    const auto hundred =
        RiScheduleCalculator::derive({revision(1, today - 99, RiFrequency::DAILY, std::nullopt)}, calendar, today);
    EXPECT_EQ(statusOf(hundred, 40), RiPeriodStatus::TOO_OLD_NOT_TRACKED);
    EXPECT_EQ(statusOf(hundred, 41), RiPeriodStatus::PENDING_DRAFT);
    EXPECT_EQ(statusOf(hundred, 100), RiPeriodStatus::PENDING_DRAFT);

    // Monthly over 14 months: among the last 60, yet more than 365 days back.
    const auto monthly =
        RiScheduleCalculator::derive({revision(1, today - 366, RiFrequency::MONTHLY, 31)}, calendar, today);
    for (const auto& p : monthly.periods)
        EXPECT_EQ(p.status,
                  p.nominalDate < today - 365 ? RiPeriodStatus::TOO_OLD_NOT_TRACKED : RiPeriodStatus::PENDING_DRAFT)
            << p.nominalDate;

    // A tracking start 200 days back keeps all 201 periods since; 500 days back acts as 365.
    const auto tracked = RiScheduleCalculator::derive({revision(1, today - 299, RiFrequency::DAILY, std::nullopt)},
                                                      calendar, today, today - 200);
    EXPECT_EQ(statusOf(tracked, 99), RiPeriodStatus::TOO_OLD_NOT_TRACKED);
    EXPECT_EQ(statusOf(tracked, 100), RiPeriodStatus::PENDING_DRAFT);
    const auto wide = RiScheduleCalculator::derive({revision(1, today - 399, RiFrequency::DAILY, std::nullopt)},
                                                   calendar, today, today - 500);
    EXPECT_EQ(statusOf(wide, 34), RiPeriodStatus::TOO_OLD_NOT_TRACKED);
    EXPECT_EQ(statusOf(wide, 35), RiPeriodStatus::PENDING_DRAFT);

    // A paused period is never untracked.
    const auto paused =
        RiScheduleCalculator::derive({revision(1, today - 99, RiFrequency::DAILY, std::nullopt),
                                      revision(2, today - 95, RiFrequency::DAILY, std::nullopt, RiPlanStatus::PAUSED)},
                                     calendar, today);
    EXPECT_EQ(statusOf(paused, 1), RiPeriodStatus::TOO_OLD_NOT_TRACKED);
    EXPECT_EQ(statusOf(paused, 5), RiPeriodStatus::PAUSED);
}

TEST(RiScheduleCalculator, ARhythmWithoutItsDeductionDayIsRefusedNotGuessed)
{
    ScheduleTestCalendar calendar;
    EXPECT_EQ(RiScheduleCalculator::derive({revision(1, day(2024, 1, 1), RiFrequency::MONTHLY, std::nullopt)}, calendar,
                                           day(2024, 3, 1)),
              RiScheduleOutcome::failure("RI_PLAN_INVALID"));
}

TEST(RiWallClock, DaysMinutesAndTriggersOfTheUtcPlus8Clock)
{
    EXPECT_EQ(RiScheduleCalculator::trackingLimitEpochDay(20000), 19635);
    EXPECT_EQ(RiWallClock::epochDayOf(-1), 0);
    EXPECT_EQ(RiWallClock::epochDayOf(-28'800'001), -1);
    EXPECT_EQ(RiWallClock::epochDayOf(16 * 3'600'000 - 1), 0);
    EXPECT_EQ(RiWallClock::epochDayOf(16 * 3'600'000), 1);
    EXPECT_EQ(RiWallClock::minuteOfDayOf(0), 480);
    EXPECT_EQ(RiWallClock::minuteOfDayOf(-1), 479);
    EXPECT_EQ(RiWallClock::triggerEpochMillis(0, 480), 0);
    EXPECT_EQ(RiWallClock::triggerEpochMillis(19850, 570), 19850LL * 86'400'000 + 570 * 60'000 - 28'800'000);
    EXPECT_EQ(RiWallClock::civilYearOf(-1), 1969);
    EXPECT_EQ(RiWallClock::civilYearOf(day(2024, 12, 31)), 2024);
    const auto civil = RiDateMath::civilOf(19850);
    EXPECT_EQ(civil.year, 2024);
    EXPECT_EQ(civil.month, 5);
    EXPECT_EQ(civil.day, 7);
}
