#include "core/regularinvestment/RiNumberFormat.h"

#include "core/common/DoubleText.h"
#include "core/common/Saturating.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace lkx::regularinvestment {

namespace {

} // namespace

std::string RiNumberFormat::decimal(double value, std::int32_t maxFractionDigits)
{
    if (maxFractionDigits < 0 || maxFractionDigits > MAX_FRACTION_DIGITS)
        throw std::logic_error("maxFractionDigits 必须在 0..9，实际 " + common::formatInt(maxFractionDigits));
    const std::int64_t scale = POWERS_OF_TEN[static_cast<std::size_t>(maxFractionDigits)];
    if (std::fabs(value) < 0.5 / static_cast<double>(scale))
        value = 0.0;
    if (!std::isfinite(value))
        return common::formatDouble(value);

    const double magnitude = std::fabs(value);
    const double floored = std::floor(magnitude);
    std::int64_t whole = common::saturatingInt64(floored);
    std::int64_t fraction =
        common::saturatingInt64(std::floor((magnitude - floored) * static_cast<double>(scale) + 0.5));
    if (fraction >= scale) {
        if (whole < std::numeric_limits<std::int64_t>::max())
            ++whole;
        fraction = 0;
    }

    std::string text = value < 0 ? "-" : "";
    text += common::formatInt(whole);
    if (maxFractionDigits > 0) {
        const std::string digits = common::formatInt(fraction);
        text += '.';
        text.append(static_cast<std::size_t>(maxFractionDigits) - digits.size(), '0');
        text += digits;
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace lkx::regularinvestment
