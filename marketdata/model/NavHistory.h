#pragma once

#include "marketdata/model/SerialForm.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::marketdata::model {

// One official NAV of one date with its daily return (per cent, as the source states it).
struct NavPoint {
    std::optional<LocalDate> date{};
    double nav = 0.0;
    std::optional<double> dailyReturn{};

    static constexpr std::string_view kTypeName = "NavPoint";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("date", &NavPoint::date), field("nav", &NavPoint::nav),
                                      field("dailyReturn", &NavPoint::dailyReturn)};
    }
    LKX_RECORD(NavPoint)
};

// The most NAV days a listing can hold from `from` through `to`: one a calendar day, from the
// first NAV the market ever priced when `from` is open, up to tomorrow at most (a day of slack
// for the clock). A paged walk is bounded by it, whatever row count the service announces.
inline constexpr std::int64_t kFirstNavEpochDay = 7305; // 1990-01-01
inline std::int64_t navDaysHeld(const std::optional<LocalDate>& from, const std::optional<LocalDate>& to,
                                std::int64_t todayEpochDay)
{
    const std::int64_t first = from ? std::max(from->epochDay(), kFirstNavEpochDay) : kFirstNavEpochDay;
    const std::int64_t last = to ? std::min(to->epochDay(), todayEpochDay + 1) : todayEpochDay + 1;
    return last < first ? 0 : last - first + 1;
}

LKX_ENUM(NavHistorySource, TREND_FULL_HISTORY, LSJZ_PAGINATED, HK_EAST_MONEY_OVERSEAS, HK_DANJUAN)

// What is known about the fund's last NAV before the requested start.
LKX_ENUM(NavAnchorStatus, PRESENT, PROVEN_ABSENT, INCOMPLETE, NOT_REQUIRED)

// A fund's NAV points over a requested range, with what the answer proves about completeness.
struct NavHistoryRangeResult {
    std::string code{};
    std::vector<NavPoint> points{};
    std::optional<LocalDate> requestedFrom{};
    std::optional<LocalDate> requestedTo{};
    std::optional<LocalDate> completeFrom{};
    std::optional<LocalDate> completeThrough{};
    bool isAuthoritativeComplete = false;
    std::optional<NavHistorySource> source{};
    std::int64_t fetchedAtMs = 0;
    std::optional<NavPoint> anchorPoint{};
    NavAnchorStatus anchorStatus = NavAnchorStatus::NOT_REQUIRED;

    static constexpr std::string_view kTypeName = "NavHistoryRangeResult";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = NavHistoryRangeResult;
        return lkx::common::FieldList{required("code", &R::code),
                                      required("points", &R::points),
                                      field("requestedFrom", &R::requestedFrom),
                                      field("requestedTo", &R::requestedTo),
                                      field("completeFrom", &R::completeFrom),
                                      field("completeThrough", &R::completeThrough),
                                      field("isAuthoritativeComplete", &R::isAuthoritativeComplete),
                                      field("source", &R::source),
                                      required("fetchedAtMs", &R::fetchedAtMs),
                                      field("anchorPoint", &R::anchorPoint),
                                      field("anchorStatus", &R::anchorStatus)};
    }
    LKX_RECORD(NavHistoryRangeResult)
};

} // namespace lkx::marketdata::model
