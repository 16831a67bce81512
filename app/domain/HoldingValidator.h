#pragma once

#include "core/common/Enum.h"

#include <optional>
#include <string_view>
#include <variant>

namespace larkspur::domain {

LKX_ENUM(ValidationError, emptyQuantity, invalidQuantity, quantityTooLarge, invalidCostPriceFormat, costPriceOutOfRange,
         missingWallet)

// The text shown to the user, e.g. "请输入持仓数量".
std::string_view description(ValidationError error);

// Turns the quantity and cost price typed into the holding sheets into numbers. Spaces of every
// kind (the full-width one too) and tabs around the text are ignored, line breaks are not; the
// rest must be one number in C-locale form. missingWallet is the sheets' own.
namespace HoldingValidator {

std::variant<double, ValidationError> validateQuantity(std::optional<std::string_view> text);
// No cost price when nothing was typed.
std::variant<std::optional<double>, ValidationError> validateCostPrice(std::optional<std::string_view> text);

} // namespace HoldingValidator

} // namespace larkspur::domain
