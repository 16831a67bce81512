#pragma once

#include "core/common/Enum.h"

#include <string_view>

namespace larkspur::models {

// What an alert watches; the entry names are the stored raw values.
LKX_ENUM(AlertType, profit, loss, gainRate, lossRate, nav)

struct AlertTypeTexts {
    // "提醒" / "" / 0 for a raw value that names no type.
    static std::string_view displayName(std::string_view raw);
    static std::string_view unitHint(std::string_view raw);
    static double defaultThreshold(std::string_view raw);
};

} // namespace larkspur::models
