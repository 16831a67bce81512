#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace larkspur::models {

// One version of a plan's schedule; matched by naturalKey (plan id and version).
struct RegularInvestmentScheduleRevisionDO {
    std::string id{};
    std::string planId{};
    std::int64_t scheduleVersion = 0;
    std::int64_t effectiveFromDate = 0;
    std::string planStatusRaw{};
    double amount = 0.0;
    std::string frequencyRaw{};
    std::optional<std::int32_t> deductionDay{};
    std::string feePolicyRaw{};
    std::optional<double> manualFeeRate{};
    std::int64_t startDate = 0;
    bool reminderEnabled = false;
    std::int32_t reminderMinuteOfDay = 0;
    std::int64_t createdAt = 0;
    std::string naturalKey{};

    // The plan id in lower case, "|", the version in decimal.
    static std::string makeNaturalKey(std::string_view planId, std::int64_t scheduleVersion);
    // Sets naturalKey from planId and scheduleVersion, as a new row's initialiser does.
    RegularInvestmentScheduleRevisionDO& withNaturalKey();

    static constexpr std::string_view kTypeName = "RegularInvestmentScheduleRevisionDO";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = RegularInvestmentScheduleRevisionDO;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("planId", &R::planId),
                                      required("scheduleVersion", &R::scheduleVersion),
                                      required("effectiveFromDate", &R::effectiveFromDate),
                                      required("planStatusRaw", &R::planStatusRaw),
                                      required("amount", &R::amount),
                                      required("frequencyRaw", &R::frequencyRaw),
                                      field("deductionDay", &R::deductionDay),
                                      required("feePolicyRaw", &R::feePolicyRaw),
                                      field("manualFeeRate", &R::manualFeeRate),
                                      required("startDate", &R::startDate),
                                      required("reminderEnabled", &R::reminderEnabled),
                                      required("reminderMinuteOfDay", &R::reminderMinuteOfDay),
                                      required("createdAt", &R::createdAt),
                                      required("naturalKey", &R::naturalKey)};
    }
    LKX_RECORD(RegularInvestmentScheduleRevisionDO)
};

} // namespace larkspur::models
