#include "app/domain/MarketPriceFormatter.h"

#include "app/domain/SharedMarketDataAdapter.h"
#include "core/common/DoubleText.h"

#include <cmath>

namespace larkspur::domain::MarketPriceFormatter {

int exchangeDecimals(const std::string& code)
{
    return SharedMarketDataAdapter::hasListedFundCapability(code) ? 3 : 2;
}

std::string exchangePrice(double value, const std::string& code, bool currencySymbol, bool signed_)
{
    const int decimals = exchangeDecimals(code);
    // Below half a unit of the last decimal: zero, so that -0.0004 never reads "-0.000".
    const double halfUnit = decimals == 3 ? 0.0005 : 0.005;
    if (std::fabs(value) < halfUnit)
        value = 0.0;
    return (currencySymbol ? std::string("¥") : std::string()) + lkx::common::formatFixed(value, decimals, signed_);
}

} // namespace larkspur::domain::MarketPriceFormatter
