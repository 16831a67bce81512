#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// One stock or exchange-listed fund held in one account, addressed by its secid ("1.600000").
// Outlives its closed position until the user deletes it; deleting it deletes its alerts.
struct Stock {
    std::string id{};
    std::string secid{};
    std::string name{};
    double shares = 0.0;
    std::optional<double> costPrice{};
    // Epoch days.
    std::optional<std::int64_t> openingDate{};
    std::optional<std::int64_t> approximationStartEpochDay{};
    std::optional<std::string> memo{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::string> walletId{};

    static constexpr std::string_view kTypeName = "Stock";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = Stock;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("secid", &R::secid),
                                      required("name", &R::name),
                                      required("shares", &R::shares),
                                      field("costPrice", &R::costPrice),
                                      field("openingDate", &R::openingDate),
                                      field("approximationStartEpochDay", &R::approximationStartEpochDay),
                                      field("memo", &R::memo),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt),
                                      field("walletId", &R::walletId)};
    }
    LKX_RECORD(Stock)
};

} // namespace larkspur::models
