#pragma once

#include "core/common/Record.h"
#include "core/regularinvestment/RegularInvestmentRecords.h"
#include "core/regularinvestment/RiEnums.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::regularinvestment {

// The scan's limits.
struct RiBackfillPolicy {
    // The statuses in which a period holds a draft that awaits confirmation.
    static constexpr std::array<RiPeriodStatus, 2> AWAITING_CONFIRM_STATES{RiPeriodStatus::WAITING_NAV,
                                                                           RiPeriodStatus::READY_TO_CONFIRM};
    // A plan gets new drafts only while fewer of its periods await confirmation.
    static constexpr std::int32_t MAX_AWAITING_CONFIRM_PER_PLAN = 6;
    static constexpr std::int32_t DEFAULT_GLOBAL_DRAFT_BUDGET = 12;
};

// The trading calendar the host keeps. Answers must be synchronous; isTradingDay is trusted only
// for a day of an authoritative year.
class RiTradingCalendar {
  public:
    virtual ~RiTradingCalendar() = default;
    // The off days of that civil year are known.
    virtual bool hasAuthoritativeYear(std::int32_t year) const = 0;
    // A weekday that is not an off day.
    virtual bool isTradingDay(std::int64_t epochDay) const = 0;
};

// One period as the schedule names it, with the revision values in force on its nominal date.
struct RiDerivedPeriod {
    std::int64_t periodIndex = 1;
    std::int64_t scheduleVersion = 1;
    // PENDING_DRAFT, PAUSED or TOO_OLD_NOT_TRACKED.
    RiPeriodStatus status = RiPeriodStatus::PENDING_DRAFT;
    double amount = 0.0;
    RiFrequency frequency = RiFrequency::MONTHLY;
    std::optional<std::int32_t> deductionDay{};
    RiFeePolicy feePolicy = RiFeePolicy::PLATFORM_SCHEDULE;
    std::optional<double> manualFeeRate{};
    std::int64_t nominalDate = 0;
    // The first trading day on or after the nominal date not taken by an earlier period.
    std::int64_t effectiveDeductionDate = 0;
    std::int64_t expectedNavDate = 0;
    bool postponed = false;

    static constexpr std::string_view kTypeName = "RiDerivedPeriod";
    static constexpr auto fields()
    {
        using common::field;
        using R = RiDerivedPeriod;
        return lkx::common::FieldList{field("periodIndex", &R::periodIndex),
                                      field("scheduleVersion", &R::scheduleVersion),
                                      field("status", &R::status),
                                      field("amount", &R::amount),
                                      field("frequency", &R::frequency),
                                      field("deductionDay", &R::deductionDay),
                                      field("feePolicy", &R::feePolicy),
                                      field("manualFeeRate", &R::manualFeeRate),
                                      field("nominalDate", &R::nominalDate),
                                      field("effectiveDeductionDate", &R::effectiveDeductionDate),
                                      field("expectedNavDate", &R::expectedNavDate),
                                      field("postponed", &R::postponed)};
    }
    LKX_RECORD(RiDerivedPeriod)
};

// The periods of a derivation, or an error code and no periods at all.
struct RiScheduleOutcome {
    std::vector<RiDerivedPeriod> periods{};
    std::optional<std::string> errorCode{};

    bool isSuccess() const { return !errorCode; }
    static RiScheduleOutcome failure(std::string code) { return {{}, std::move(code)}; }

    static constexpr std::string_view kTypeName = "RiScheduleOutcome";
    static constexpr auto fields()
    {
        using common::field;
        using R = RiScheduleOutcome;
        return lkx::common::FieldList{field("periods", &R::periods), field("errorCode", &R::errorCode)};
    }
    LKX_RECORD(RiScheduleOutcome)
};

// Derives a plan's periods from its schedule revisions over the trading calendar. Pure: the same
// input always gives the same outcome, and failures are returned, never thrown.
struct RiScheduleCalculator {
    // Days back from the derivation day within which periods stay trackable.
    static constexpr std::int64_t TRACKING_WINDOW_DAYS = 365;
    static constexpr std::int32_t MAX_DERIVED_PERIODS = 5000;

    // `revisions`: every revision of one plan, in any order. `todayEpochDay`: the last day derived
    // (inclusive). Without a tracking start only the last 60 periods stay trackable.
    static RiScheduleOutcome derive(const std::vector<RegularInvestmentScheduleRevision>& revisions,
                                    const RiTradingCalendar& calendar, std::int64_t todayEpochDay,
                                    std::optional<std::int64_t> trackingStartEpochDay = std::nullopt);

    // The earliest tracking start the user may pick.
    static std::int64_t trackingLimitEpochDay(std::int64_t todayEpochDay)
    {
        return todayEpochDay - TRACKING_WINDOW_DAYS;
    }
};

} // namespace lkx::regularinvestment
