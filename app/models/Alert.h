#pragma once

#include "app/models/AlertType.h"
#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// A price or profit alert with exactly one target: a fund holding, a stock holding, or a watched
// code with its kind. Deleted with its holding; an alert on a watched code outlives the entry.
struct Alert {
    std::string id{};
    AlertType type = AlertType::profit;
    double threshold = 0.0;
    bool enabled = false;
    bool isTriggered = false;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::string> fundId{};
    std::optional<std::string> stockId{};
    std::optional<std::string> watchedCode{};
    std::optional<std::string> watchedKind{};

    static constexpr std::string_view kTypeName = "Alert";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = Alert;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("type", &R::type),
                                      required("threshold", &R::threshold),
                                      required("enabled", &R::enabled),
                                      field("isTriggered", &R::isTriggered),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt),
                                      field("fundId", &R::fundId),
                                      field("stockId", &R::stockId),
                                      field("watchedCode", &R::watchedCode),
                                      field("watchedKind", &R::watchedKind)};
    }
    LKX_RECORD(Alert)
};

} // namespace larkspur::models
