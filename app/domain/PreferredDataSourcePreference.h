#pragma once

#include "core/common/Enum.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace larkspur::domain {

// The user's first outside quote source, stored under "preferredDataSource". `auto_` keeps the
// core's own order of stock-quote sources.
LKX_ENUM(PreferredDataSourcePreference, auto_, eastmoney, sina, tencent)
LKX_SERIAL_NAMES(PreferredDataSourcePreference, "auto", "eastmoney", "sina", "tencent")

inline constexpr std::string_view kPreferredDataSourceKey = "preferredDataSource";

// Reads the text stored under kPreferredDataSourceKey; nothing when no text is stored. The Qt
// side reads its preferences file; a plain reader keeps this package free of Qt.
using PreferredDataSourceReader = std::function<std::optional<std::string>()>;

std::string_view rawValue(PreferredDataSourcePreference preference);
// Exact, case-sensitive match of a stored text; anything else is no value.
std::optional<PreferredDataSourcePreference> preferredDataSourceFromRaw(std::string_view raw);
// The stored choice, read afresh: nothing stored reads as "auto", an unknown text as auto_ too.
PreferredDataSourcePreference currentPreferredDataSource(const PreferredDataSourceReader& reader);

} // namespace larkspur::domain
