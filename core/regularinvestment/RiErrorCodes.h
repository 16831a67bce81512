#pragma once

#include <string_view>

namespace lkx::regularinvestment {

// The feature's error codes; each value is its own name.
struct RiErrorCodes {
    static constexpr std::string_view RI_PLAN_INVALID = "RI_PLAN_INVALID";
    static constexpr std::string_view RI_AUTO_CONFIRM_ESTIMATE_UNAVAILABLE = "RI_AUTO_CONFIRM_ESTIMATE_UNAVAILABLE";
    static constexpr std::string_view RI_AUTO_CONFIRM_FAILED = "RI_AUTO_CONFIRM_FAILED";
    static constexpr std::string_view RI_PERIOD_TRANSITION_INVALID = "RI_PERIOD_TRANSITION_INVALID";
    static constexpr std::string_view RI_CALENDAR_UNAVAILABLE = "RI_CALENDAR_UNAVAILABLE";
    static constexpr std::string_view RI_PLAN_TYPE_UNSUPPORTED = "RI_PLAN_TYPE_UNSUPPORTED";
    static constexpr std::string_view RI_PLAN_VENUE_CONFLICT = "RI_PLAN_VENUE_CONFLICT";
    static constexpr std::string_view RI_PLAN_VENUE_UNCONFIRMED = "RI_PLAN_VENUE_UNCONFIRMED";
    static constexpr std::string_view RI_SCHEDULE_RANGE_TOO_LARGE = "RI_SCHEDULE_RANGE_TOO_LARGE";
    static constexpr std::string_view RI_PLAN_NOT_FOUND = "RI_PLAN_NOT_FOUND";
    static constexpr std::string_view RI_PLAN_TYPE_UNKNOWN = "RI_PLAN_TYPE_UNKNOWN";
    static constexpr std::string_view RI_PLAN_BINDING_LOCKED = "RI_PLAN_BINDING_LOCKED";
    static constexpr std::string_view RI_PLAN_DELETE_DENIED = "RI_PLAN_DELETE_DENIED";
    static constexpr std::string_view RI_PLAN_ENDED = "RI_PLAN_ENDED";
    static constexpr std::string_view RI_WALLET_IN_USE = "RI_WALLET_IN_USE";
    static constexpr std::string_view RI_CANCEL_REASON_REQUIRED = "RI_CANCEL_REASON_REQUIRED";
    static constexpr std::string_view RI_ORDER_DATE_REQUIRED = "RI_ORDER_DATE_REQUIRED";
    static constexpr std::string_view RI_NAV_REFRESH_REQUIRED = "RI_NAV_REFRESH_REQUIRED";
};

} // namespace lkx::regularinvestment
