#pragma once

#include <cstdint>
#include <string_view>

namespace lkx::holdings {

// The limits a typed holding's quantity and cost price must respect. Stateless.
class HoldingInputRules {
  public:
    static constexpr double MAX_QUANTITY = 999999999.0;
    static constexpr double MIN_COST_PRICE = 0.0001;
    static constexpr double MAX_COST_PRICE = 99999.9999;
    static constexpr std::int32_t MAX_COST_PRICE_DECIMALS = 4;

    static const HoldingInputRules& shared();

    // Finite, above 0, at most MAX_QUANTITY.
    bool isValidQuantity(double value) const;
    // Finite, within [MIN_COST_PRICE, MAX_COST_PRICE].
    bool isValidCostPrice(double value) const;
    // At most four UTF-16 units after the first point of the text as typed; nothing is trimmed
    // and the text need not be a number.
    bool hasValidCostPricePrecision(std::string_view value) const;

  private:
    HoldingInputRules() = default;
};

} // namespace lkx::holdings
