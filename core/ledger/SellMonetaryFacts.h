#pragma once

#include "core/common/Record.h"

#include <optional>

namespace lkx::ledger {

// The money side of one sale, rounded to the fen.
struct SellMonetaryFacts {
    // Shares times NAV.
    double grossRedemptionAmount = 0.0;
    // What actually arrives; absent when neither the received amount nor the fee is known.
    std::optional<double> netProceeds{};
    // Net proceeds minus the cost of the sold shares; absent when either is unknown.
    std::optional<double> realizedProfit{};

    static constexpr std::string_view kTypeName = "SellMonetaryFacts";
    static constexpr auto fields()
    {
        using common::field;
        using R = SellMonetaryFacts;
        return lkx::common::FieldList{field("grossRedemptionAmount", &R::grossRedemptionAmount),
                                      field("netProceeds", &R::netProceeds),
                                      field("realizedProfit", &R::realizedProfit)};
    }
    LKX_RECORD(SellMonetaryFacts)
};

} // namespace lkx::ledger
