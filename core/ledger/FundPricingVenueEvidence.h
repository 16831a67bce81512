#pragma once

#include "core/ledger/FundTransaction.h"

#include <optional>
#include <vector>

namespace lkx::ledger {

// Whether a fund's recorded facts already fix where the holding is priced: a trade priced at the
// official NAV, or any reinvested dividend, only happens over the counter.
struct FundPricingVenueEvidence {
    // OTC when a live transaction is such evidence; absent otherwise. EXCHANGE is never forced.
    // The caller passes the transactions of the fund in question.
    static std::optional<HoldingPricingVenue> forcedVenue(const std::vector<FundTransaction>& transactions);
};

} // namespace lkx::ledger
