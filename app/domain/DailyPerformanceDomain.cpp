#include "app/domain/DailyPerformanceDomain.h"

#include "core/common/Days.h"

namespace larkspur::domain::DailyPerformanceDomain {

std::int64_t epochDay(std::int64_t epochMs)
{
    return lkx::common::chinaEpochDay(epochMs);
}

std::int64_t date(std::int64_t epochDay)
{
    std::int64_t ms = 0;
    if (__builtin_mul_overflow(epochDay, lkx::common::kMillisPerDay, &ms) ||
        __builtin_sub_overflow(ms, lkx::common::kChinaOffsetMillis, &ms))
        return -lkx::common::kChinaOffsetMillis;
    return ms;
}

} // namespace larkspur::domain::DailyPerformanceDomain
