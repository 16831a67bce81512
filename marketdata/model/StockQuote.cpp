#include "marketdata/model/StockQuote.h"

#include "core/common/Record.h"

#include <cmath>

namespace lkx::marketdata::model {

StockQuote StockQuote::sanitized() const
{
    StockQuote out = *this;
    if (out.latest && !(std::isfinite(*out.latest) && *out.latest > 0.0)) {
        out.latest.reset();
        out.changeRate.reset();
        out.changeAmount.reset();
    } else if (out.changeRate && !(std::isfinite(*out.changeRate) && *out.changeRate > -100.0)) {
        out.changeRate.reset();
        out.changeAmount.reset();
    }
    // One value without a JSON form would fail the write of the whole quotes snapshot file.
    lkx::common::applyFields(
        [&](const auto&... f) {
            (
                [&] {
                    auto& value = out.*(f.member);
                    using T = std::remove_cvref_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::optional<double>>) {
                        if (value && !std::isfinite(*value))
                            value.reset();
                    }
                }(),
                ...);
        },
        fields());
    if (out.quoteTime && !out.quoteTime->hasIsoText())
        out.quoteTime.reset();
    return out;
}

} // namespace lkx::marketdata::model
