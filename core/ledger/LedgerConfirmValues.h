#pragma once

#include "core/common/Record.h"
#include "core/ledger/LedgerSystemEstimator.h"

#include <cstdint>
#include <optional>

namespace lkx::ledger {

// The figures a confirmation supplies, with the system's estimate that was shown beside them.
// Every field is passed, absent where unknown. The four "actual" dates travel for the caller;
// the confirmed transaction takes its dates from the draft.
struct LedgerConfirmValues {
    std::optional<double> confirmedNav{};
    std::optional<double> shares{};
    std::optional<double> grossAmount{};
    std::optional<double> grossRedemptionAmount{};
    std::optional<double> fee{};
    std::optional<double> netProceeds{};
    std::optional<LedgerSystemEstimate> systemEstimate{};
    std::optional<std::int64_t> actualOrderDate{};
    std::optional<bool> actualBefore1500{};
    std::optional<std::int64_t> actualPricingDateEpochDay{};
    std::optional<std::int64_t> actualConfirmationDateEpochDay{};

    static constexpr std::string_view kTypeName = "LedgerConfirmValues";
    static constexpr auto fields()
    {
        using common::required;
        using R = LedgerConfirmValues;
        return lkx::common::FieldList{required("confirmedNav", &R::confirmedNav),
                                      required("shares", &R::shares),
                                      required("grossAmount", &R::grossAmount),
                                      required("grossRedemptionAmount", &R::grossRedemptionAmount),
                                      required("fee", &R::fee),
                                      required("netProceeds", &R::netProceeds),
                                      required("systemEstimate", &R::systemEstimate),
                                      required("actualOrderDate", &R::actualOrderDate),
                                      required("actualBefore1500", &R::actualBefore1500),
                                      required("actualPricingDateEpochDay", &R::actualPricingDateEpochDay),
                                      required("actualConfirmationDateEpochDay", &R::actualConfirmationDateEpochDay)};
    }
    LKX_RECORD(LedgerConfirmValues)
};

} // namespace lkx::ledger
