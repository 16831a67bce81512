#pragma once

#include "core/common/Record.h"
#include "core/regularinvestment/RegularInvestmentRecords.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lkx::regularinvestment {

// A plan's execution figures from its periods (any order). A period is due once its effective
// deduction day has come, unless it is paused or was never tracked.
struct RiExecutionRate {
    struct DueBreakdown {
        std::int32_t confirmed = 0;
        std::int32_t pending = 0;
        std::int32_t cancelled = 0;

        std::int32_t total() const { return confirmed + pending + cancelled; }

        static constexpr std::string_view kTypeName = "DueBreakdown";
        static constexpr auto fields()
        {
            using common::field;
            return lkx::common::FieldList{field("confirmed", &DueBreakdown::confirmed),
                                          field("pending", &DueBreakdown::pending),
                                          field("cancelled", &DueBreakdown::cancelled)};
        }
        LKX_RECORD(DueBreakdown)
    };

    using Periods = std::vector<RegularInvestmentPeriod>;

    static std::int32_t dueDenominator(const Periods& periods, std::int64_t asOfEpochDay);
    static std::int32_t confirmedCount(const Periods& periods, std::int64_t asOfEpochDay);
    static DueBreakdown dueBreakdownOf(const Periods& periods, std::int64_t asOfEpochDay);
    // Confirmed over due, 0 to 1; absent when nothing is due.
    static std::optional<double> rateOf(const Periods& periods, std::int64_t asOfEpochDay);
    static std::int32_t overdueCount(const Periods& periods, std::int64_t todayEpochDay);
    // Whatever their dates.
    static std::int32_t awaitingConfirmCount(const Periods& periods);
    static std::int32_t pendingDraftCount(const Periods& periods);
    static std::int32_t planBadgeCount(const Periods& periods);
    static std::int32_t confirmationCenterBadgeCount(std::int32_t pendingFundDraftCount)
    {
        return pendingFundDraftCount;
    }
};

} // namespace lkx::regularinvestment
