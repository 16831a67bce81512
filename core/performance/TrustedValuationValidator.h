#pragma once

#include "core/common/Enum.h"
#include "core/performance/TrustedValuationInput.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace lkx::performance {

// The rules a holding's facts can break. The code of each error is its entry name. A blank holding
// id or code is reported as NON_FINITE_NUMBER: there is no entry of its own for a blank identity.
LKX_ENUM(TrustedValuationInputError, CURRENT_AMOUNT_PRICE_STATE_MISMATCH, MISSING_WITH_STALE_CACHE,
         ESTIMATE_WITHOUT_BASIS, FORMAL_SOURCE_MISSING_TODAY_FACTS, REFERENCE_FIELDS_INCOMPLETE,
         ORPHAN_REFERENCE_FIELDS, NON_FINITE_NUMBER, NEGATIVE_AMOUNT, PREVIOUS_CLOSE_NOT_HISTORICAL,
         LIVE_OR_CLOSED_NOT_TODAY, FUTURE_DATA_DATE)

// Whether one holding's facts are consistent enough to be valued. The calculator checks every
// holding with it first, so a valuation is computed from consistent facts or not at all.
class TrustedValuationValidator {
  public:
    using InputError = TrustedValuationInputError;

    static std::string_view code(InputError error) { return common::enumName(error); }

    static const TrustedValuationValidator& shared();

    // The first rule the holding breaks; absent when it is accepted.
    std::optional<InputError> validate(const TrustedValuationHoldingInput& holding, std::int64_t todayEpochDay) const;

    // std::logic_error "TrustedValuation input rejected [<code>] holding=<holdingId>" when rejected.
    void validateOrThrow(const TrustedValuationHoldingInput& holding, std::int64_t todayEpochDay) const;
};

} // namespace lkx::performance
