#include "app/domain/FundQuoteRequestPolicy.h"

#include "app/domain/DailyPerformanceDomain.h"
#include "core/common/Days.h"
#include "core/refresh/RefreshPolicy.h"

namespace larkspur::domain::FundQuoteRequestPolicy {

using lkx::marketdata::time::OffDayPredicate;
using lkx::marketdata::time::TradingSessionClock;

std::string_view useEstimateKey()
{
    return lkx::refresh::RefreshPolicy::USE_ESTIMATE_KEY;
}

bool defaultUseEstimate()
{
    return lkx::refresh::RefreshPolicy::DEFAULT_USE_ESTIMATE;
}

bool marketHasOpened(std::int64_t nowEpochMs, const OffDayPredicate& isOffDay)
{
    return TradingSessionClock::shared().hasOpenedAt(DailyPerformanceDomain::epochDay(nowEpochMs),
                                                     lkx::common::chinaMinuteOfDay(nowEpochMs), isOffDay);
}

bool automaticAllowsEstimate(std::optional<bool> storedUseEstimate, std::int64_t nowEpochMs,
                             const OffDayPredicate& isOffDay)
{
    if (!storedUseEstimate.value_or(defaultUseEstimate()))
        return false;
    return marketHasOpened(nowEpochMs, isOffDay);
}

bool detailAllowsEstimate(std::int64_t nowEpochMs, const OffDayPredicate& isOffDay)
{
    return marketHasOpened(nowEpochMs, isOffDay);
}

} // namespace larkspur::domain::FundQuoteRequestPolicy
