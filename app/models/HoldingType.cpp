#include "app/models/HoldingType.h"

namespace larkspur::models {

std::string_view HoldingTypeTexts::displayName(HoldingType type)
{
    switch (type) {
    case HoldingType::fund:
        return "基金";
    case HoldingType::stock:
        return "股票";
    case HoldingType::index:
        return "指数";
    }
    return "";
}

std::string_view HoldingTypeTexts::colorHex(HoldingType type)
{
    switch (type) {
    case HoldingType::fund:
        return "#007AFF";
    case HoldingType::stock:
        return "#34C759";
    case HoldingType::index:
        return "#FF9500";
    }
    return "";
}

} // namespace larkspur::models
