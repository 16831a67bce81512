#include "core/regularinvestment/RiScheduleCalculator.h"

#include "core/regularinvestment/RiErrorCodes.h"
#include "core/regularinvestment/RiWallClock.h"

#include <algorithm>

namespace lkx::regularinvestment {

namespace {

using Revision = RegularInvestmentScheduleRevision;

constexpr std::int64_t kDefaultBackfillDepth = 60;
constexpr std::int64_t kTradingDayProbeLimit = 400;

// No trading day within the probe limit: the calendar of the year ahead is not known yet.
struct CalendarProbeExhausted {};
// A rhythm that needs a deduction day came without one; the validator refuses such revisions.
struct MissingDeductionDay {};

struct Interval {
    const Revision* revision;
    std::int64_t first;
    std::int64_t last;
};

// A day of an unknown year ends the search: whether it trades is not known, and stepping over it
// into a later known year would move the deduction by a year.
std::int64_t firstTradingDayOnOrAfter(std::int64_t day, const RiTradingCalendar& calendar)
{
    for (std::int64_t probe = 0; probe < kTradingDayProbeLimit; ++probe, ++day) {
        if (!calendar.hasAuthoritativeYear(RiWallClock::civilYearOf(day)))
            break;
        if (calendar.isTradingDay(day))
            return day;
    }
    throw CalendarProbeExhausted{};
}

std::int64_t floorMod(std::int64_t a, std::int64_t n)
{
    const std::int64_t r = a % n;
    return r < 0 ? r + n : r;
}

void addNominalDates(const Interval& interval, const RiTradingCalendar& calendar, std::vector<std::int64_t>& dates)
{
    const Revision& r = *interval.revision;
    switch (r.frequency) {
    case RiFrequency::DAILY:
        // Every trading day of the interval. Its years were checked before any derivation, and
        // only days up to its last one are asked about, so the day after a year's last trading day
        // never needs next year's calendar.
        for (std::int64_t d = interval.first; d <= interval.last; ++d) {
            if (calendar.isTradingDay(d))
                dates.push_back(d);
        }
        return;
    case RiFrequency::WEEKLY:
    case RiFrequency::BIWEEKLY: {
        if (!r.deductionDay)
            throw MissingDeductionDay{};
        const std::int64_t step = r.frequency == RiFrequency::WEEKLY ? 7 : 14;
        // Epoch day 0 was a Thursday: weekday index 3 with Monday as 0.
        const std::int64_t weekday = floorMod(interval.first + 3, 7);
        for (std::int64_t d = interval.first + floorMod(*r.deductionDay - 1 - weekday, 7); d <= interval.last;
             d += step)
            dates.push_back(d);
        return;
    }
    case RiFrequency::MONTHLY: {
        if (!r.deductionDay)
            throw MissingDeductionDay{};
        const auto civil = RiDateMath::civilOf(interval.first);
        std::int64_t year = civil.year;
        int month = civil.month;
        while (true) {
            // Day 31 falls on the last day of a shorter month.
            const int day = std::min<int>(*r.deductionDay, RiDateMath::monthLength(year, month));
            const std::int64_t date = RiDateMath::epochDayOf(year, month, day);
            if (date > interval.last)
                return;
            if (date >= interval.first)
                dates.push_back(date);
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    }
}

void markTooOld(std::vector<RiDerivedPeriod>& periods, std::int64_t todayEpochDay,
                std::optional<std::int64_t> trackingStart)
{
    const std::int64_t windowStart = todayEpochDay - RiScheduleCalculator::TRACKING_WINDOW_DAYS;
    const std::int64_t lowestKeptIndex =
        std::max<std::int64_t>(1, periods.back().periodIndex - kDefaultBackfillDepth + 1);
    for (auto& p : periods) {
        const bool tooOld = trackingStart ? p.nominalDate < std::max(*trackingStart, windowStart)
                                          : p.nominalDate < windowStart || p.periodIndex < lowestKeptIndex;
        // A paused period stays paused: it was never due.
        if (tooOld && p.status == RiPeriodStatus::PENDING_DRAFT)
            p.status = RiPeriodStatus::TOO_OLD_NOT_TRACKED;
    }
}

} // namespace

RiScheduleOutcome RiScheduleCalculator::derive(const std::vector<RegularInvestmentScheduleRevision>& revisions,
                                               const RiTradingCalendar& calendar, std::int64_t todayEpochDay,
                                               std::optional<std::int64_t> trackingStartEpochDay)
{
    if (revisions.empty())
        return {};
    std::vector<const Revision*> sorted;
    sorted.reserve(revisions.size());
    for (const auto& r : revisions)
        sorted.push_back(&r);
    std::ranges::stable_sort(sorted, [](const Revision* a, const Revision* b) {
        return a->effectiveFromDate != b->effectiveFromDate ? a->effectiveFromDate < b->effectiveFromDate
                                                            : a->scheduleVersion < b->scheduleVersion;
    });
    // Only the earliest revision's start date counts.
    const std::int64_t start = sorted.front()->startDate;
    if (start > todayEpochDay)
        return {};
    for (std::int32_t year = RiWallClock::civilYearOf(start); year <= RiWallClock::civilYearOf(todayEpochDay); ++year) {
        if (!calendar.hasAuthoritativeYear(year))
            return RiScheduleOutcome::failure(std::string(RiErrorCodes::RI_CALENDAR_UNAVAILABLE));
    }

    std::vector<Interval> intervals;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::int64_t first = std::max(sorted[i]->effectiveFromDate, start);
        const std::int64_t last =
            std::min(i + 1 < sorted.size() ? sorted[i + 1]->effectiveFromDate - 1 : todayEpochDay, todayEpochDay);
        if (first <= last)
            intervals.push_back({sorted[i], first, last});
    }

    try {
        std::vector<std::int64_t> nominalDates;
        // The revision in force on each nominal date: the one whose interval made it.
        std::vector<const Revision*> owners;
        for (const auto& interval : intervals) {
            // An ended plan has no period from the ending revision on, whatever follows it.
            if (interval.revision->planStatus == RiPlanStatus::ENDED)
                break;
            addNominalDates(interval, calendar, nominalDates);
            owners.resize(nominalDates.size(), interval.revision);
            if (nominalDates.size() > static_cast<std::size_t>(MAX_DERIVED_PERIODS))
                return RiScheduleOutcome::failure(std::string(RiErrorCodes::RI_SCHEDULE_RANGE_TOO_LARGE));
        }

        std::vector<RiDerivedPeriod> periods;
        periods.reserve(nominalDates.size());
        std::optional<std::int64_t> previousEffective;
        for (std::size_t i = 0; i < nominalDates.size(); ++i) {
            const std::int64_t nominal = nominalDates[i];
            // Two nominal dates never share a deduction day: a taken one moves to the next free one.
            std::int64_t effective = firstTradingDayOnOrAfter(nominal, calendar);
            while (previousEffective && effective <= *previousEffective)
                effective = firstTradingDayOnOrAfter(effective + 1, calendar);
            previousEffective = effective;
            const Revision& r = *owners[i];
            periods.push_back({.periodIndex = static_cast<std::int64_t>(periods.size()) + 1,
                               .scheduleVersion = r.scheduleVersion,
                               .status = r.planStatus == RiPlanStatus::PAUSED ? RiPeriodStatus::PAUSED
                                                                              : RiPeriodStatus::PENDING_DRAFT,
                               .amount = r.amount,
                               .frequency = r.frequency,
                               .deductionDay = r.deductionDay,
                               .feePolicy = r.feePolicy,
                               .manualFeeRate = r.manualFeeRate,
                               .nominalDate = nominal,
                               .effectiveDeductionDate = effective,
                               .expectedNavDate = effective,
                               .postponed = effective != nominal});
        }
        if (periods.empty())
            return {};
        markTooOld(periods, todayEpochDay, trackingStartEpochDay);
        return {std::move(periods), std::nullopt};
    } catch (const CalendarProbeExhausted&) {
        return RiScheduleOutcome::failure(std::string(RiErrorCodes::RI_CALENDAR_UNAVAILABLE));
    } catch (const MissingDeductionDay&) {
        return RiScheduleOutcome::failure(std::string(RiErrorCodes::RI_PLAN_INVALID));
    }
}

} // namespace lkx::regularinvestment
