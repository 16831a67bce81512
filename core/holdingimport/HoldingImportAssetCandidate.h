#pragma once

#include "core/common/Record.h"
#include "core/holdingimport/HoldingImportEnums.h"

#include <string>

namespace lkx::holdingimport {

// One security a draft may be matched against.
struct HoldingImportAssetCandidate {
    // Decisions report candidates by it.
    std::string id{};
    HoldingImportAssetKind kind = HoldingImportAssetKind::FUND;
    // Plain, or in secid form (market number, a point, the code).
    std::string code{};
    // As its source spells it.
    std::string name{};

    static constexpr std::string_view kTypeName = "HoldingImportAssetCandidate";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingImportAssetCandidate;
        return lkx::common::FieldList{field("id", &R::id), field("kind", &R::kind), field("code", &R::code),
                                      field("name", &R::name)};
    }
    LKX_RECORD(HoldingImportAssetCandidate)
};

} // namespace lkx::holdingimport
