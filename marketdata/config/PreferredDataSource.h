#pragma once

#include "core/common/Enum.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::marketdata::config {

// The user's first stock quote source. Stored by entry name in any letter case; the app
// stores "auto", "eastmoney", "sina" and "tencent".
LKX_ENUM(PreferredDataSource, AUTO, EASTMONEY, SINA, TENCENT)

// Name of the user preference that holds the storage value.
inline constexpr std::string_view kPreferredDataSourceKey = "preferredDataSource";

// The entry whose name equals `raw` ignoring letter case; AUTO for anything else.
PreferredDataSource preferredDataSourceFromStorageValue(const std::optional<std::string>& raw);

} // namespace lkx::marketdata::config
