#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// A stored regular-investment plan, field for field the core's plan record.
struct RegularInvestmentPlanDO {
    std::string id{};
    std::string walletId{};
    std::string fundCode{};
    std::string fundNameSnapshot{};
    std::optional<std::string> fundId{};
    std::int64_t currentScheduleVersion = 0;
    std::string statusRaw{};
    std::string healthStatusRaw{};
    std::optional<std::string> lastErrorCode{};
    std::optional<std::int64_t> lastCheckedAt{};
    std::int64_t nextPeriodIndex = 0;
    std::optional<std::string> memo{};
    bool autoConfirm = false;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    static constexpr std::string_view kTypeName = "RegularInvestmentPlanDO";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = RegularInvestmentPlanDO;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode),
                                      required("fundNameSnapshot", &R::fundNameSnapshot),
                                      field("fundId", &R::fundId),
                                      required("currentScheduleVersion", &R::currentScheduleVersion),
                                      required("statusRaw", &R::statusRaw),
                                      required("healthStatusRaw", &R::healthStatusRaw),
                                      field("lastErrorCode", &R::lastErrorCode),
                                      field("lastCheckedAt", &R::lastCheckedAt),
                                      required("nextPeriodIndex", &R::nextPeriodIndex),
                                      field("memo", &R::memo),
                                      field("autoConfirm", &R::autoConfirm),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt)};
    }
    LKX_RECORD(RegularInvestmentPlanDO)
};

} // namespace larkspur::models
