#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <string>

namespace larkspur::models {

// One watch-list entry: a fund code, or the secid of a stock or index. Its identity is the
// store's row id; the watch-list service keeps code unique.
struct WatchedFund {
    std::int64_t storeId = 0;
    std::string code{};
    std::string name{};
    // "fund", "stock" or "index".
    std::string kind = "fund";
    std::int64_t createdAt = 0;

    static constexpr std::string_view kTypeName = "WatchedFund";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = WatchedFund;
        return lkx::common::FieldList{required("code", &R::code), required("name", &R::name), field("kind", &R::kind),
                                      required("createdAt", &R::createdAt)};
    }
    LKX_RECORD(WatchedFund)
};

} // namespace larkspur::models
