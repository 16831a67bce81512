#include "core/ledger/FundPricingVenueEvidence.h"

namespace lkx::ledger {

namespace {

bool isEvidence(const FundTransaction& tx)
{
    if (tx.isDeleted())
        return false;
    switch (tx.type) {
    case LedgerTransactionType::BUY:
    case LedgerTransactionType::SELL:
        return tx.navSource == NavSource::OFFICIAL_NAV;
    case LedgerTransactionType::DIVIDEND_REINVEST:
        return true;
    case LedgerTransactionType::CASH_DIVIDEND:
        return false;
    }
    return false;
}

} // namespace

std::optional<HoldingPricingVenue>
FundPricingVenueEvidence::forcedVenue(const std::vector<FundTransaction>& transactions)
{
    for (const auto& tx : transactions)
        if (isEvidence(tx))
            return HoldingPricingVenue::OTC;
    return std::nullopt;
}

} // namespace lkx::ledger
