#include "core/holdings/HoldingInputRules.h"

#include "core/common/Text.h"

#include <cmath>

namespace lkx::holdings {

const HoldingInputRules& HoldingInputRules::shared()
{
    static const HoldingInputRules instance;
    return instance;
}

bool HoldingInputRules::isValidQuantity(double value) const
{
    return std::isfinite(value) && value > 0.0 && value <= MAX_QUANTITY;
}

bool HoldingInputRules::isValidCostPrice(double value) const
{
    return std::isfinite(value) && value >= MIN_COST_PRICE && value <= MAX_COST_PRICE;
}

bool HoldingInputRules::hasValidCostPricePrecision(std::string_view value) const
{
    const auto point = value.find('.');
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
    return common::utf16Length(decimals) <= static_cast<std::size_t>(MAX_COST_PRICE_DECIMALS);
}

} // namespace lkx::holdings
