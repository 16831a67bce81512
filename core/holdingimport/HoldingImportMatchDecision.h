#pragma once

#include "core/common/Record.h"
#include "core/holdingimport/HoldingImportEnums.h"

#include <optional>
#include <string>
#include <vector>

namespace lkx::holdingimport {

// The outcome of matching one draft against candidate securities.
struct HoldingImportMatchDecision {
    HoldingImportMatchType type = HoldingImportMatchType::NO_MATCH;
    HoldingImportMatchReason reason = HoldingImportMatchReason::NO_IDENTITY;
    // Present only for UNIQUE.
    std::optional<std::string> selectedId{};
    // The candidates the outcome concerns.
    std::vector<std::string> candidateIds{};

    static constexpr std::string_view kTypeName = "HoldingImportMatchDecision";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingImportMatchDecision;
        return lkx::common::FieldList{field("type", &R::type), field("reason", &R::reason),
                                      field("selectedId", &R::selectedId), field("candidateIds", &R::candidateIds)};
    }
    LKX_RECORD(HoldingImportMatchDecision)
};

} // namespace lkx::holdingimport
