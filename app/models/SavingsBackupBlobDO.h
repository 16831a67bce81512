#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <string>

namespace larkspur::models {

// The savings section of the last restored backup, as the core's codec wrote it; the app never
// looks inside and hands it back in every export.
struct SavingsBackupBlobDO {
    std::int64_t storeId = 0;
    std::string sectionJSON{};
    std::int64_t updatedAt = 0;

    static constexpr std::string_view kTypeName = "SavingsBackupBlobDO";
    static constexpr auto fields()
    {
        using lkx::common::required;
        using R = SavingsBackupBlobDO;
        return lkx::common::FieldList{required("sectionJSON", &R::sectionJSON), required("updatedAt", &R::updatedAt)};
    }
    LKX_RECORD(SavingsBackupBlobDO)
};

} // namespace larkspur::models
