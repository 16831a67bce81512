#pragma once

#include <string>

namespace larkspur::domain::MarketPriceFormatter {

// Exchange-listed funds are priced to 3 decimals, everything else to 2.
int exchangeDecimals(const std::string& code);

// The price with the listing's decimals; "¥" in front when `currencySymbol`, and "+" before zero
// and positive values when `signed_`. A value that would show as zero shows as an unsigned zero.
std::string exchangePrice(double value, const std::string& code, bool currencySymbol, bool signed_);

} // namespace larkspur::domain::MarketPriceFormatter
