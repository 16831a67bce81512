#pragma once

#include "core/common/Enum.h"

#include <string_view>

namespace larkspur::models {

// The kind of a holding; the entry names are the raw strings.
LKX_ENUM(HoldingType, fund, stock, index)

struct HoldingTypeTexts {
    // "基金", "股票", "指数".
    static std::string_view displayName(HoldingType type);
    // The colour as hex text: "#007AFF", "#34C759", "#FF9500".
    static std::string_view colorHex(HoldingType type);
};

} // namespace larkspur::models
