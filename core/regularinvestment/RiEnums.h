#pragma once

#include "core/common/Enum.h"

// The vocabularies of regular-investment plans, stored and serialised by entry name.
namespace lkx::regularinvestment {

// Every trading day; weekly or every second week on a weekday; monthly on a day of the month.
LKX_ENUM(RiFrequency, DAILY, WEEKLY, BIWEEKLY, MONTHLY)

// PAUSED keeps the schedule running but its periods get no drafts; ENDED stops the schedule.
LKX_ENUM(RiPlanStatus, ACTIVE, PAUSED, ENDED)

// What last stopped a plan: the fund's type needs checking, or a year's trading calendar is missing.
LKX_ENUM(RiPlanHealthStatus, READY, TYPE_REVIEW_REQUIRED, CALENDAR_UNAVAILABLE)

// Where the purchase fee rate comes from: the fund's fee schedule or the user's own rate.
LKX_ENUM(RiFeePolicy, PLATFORM_SCHEDULE, USER_OVERRIDE)

LKX_ENUM(RiPeriodStatus, PENDING_DRAFT, WAITING_NAV, READY_TO_CONFIRM, CONFIRMED, CANCELLED, PAUSED,
         TOO_OLD_NOT_TRACKED)

// OVERDUE: the deduction day has passed and the period still awaits processing.
LKX_ENUM(RiPeriodAttentionStatus, NONE, OVERDUE)

LKX_ENUM(RiCancelReason, PAYMENT_FAILED, USER_SKIPPED, USER_CANCELLED)

// How far a period's fee data can be trusted: fresh, cached, the user's rate, or none.
LKX_ENUM(RiFeeDataStatus, LIVE, CACHED, USER_OVERRIDE, UNKNOWN)

} // namespace lkx::regularinvestment
