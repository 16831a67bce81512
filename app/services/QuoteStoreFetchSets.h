#pragma once

#include "app/domain/ZuzuroVaroDar.h"
#include "app/models/Fund.h"
#include "app/models/FundPositionCycle.h"
#include "app/models/Stock.h"
#include "app/models/Wallet.h"
#include "marketdata/bridge/Payloads.h"
#include "marketdata/model/FundType.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace larkspur {

// The rows one refresh works on, loaded anew at its start. Lists keep store order and may hold
// duplicates; the fetch sets remove them.
struct RefreshInputs {
    std::vector<models::Wallet> wallets{};
    std::vector<models::Fund> funds{};
    std::vector<models::Stock> stocks{};
    std::vector<std::string> watchedFundCodes{};
    std::vector<std::string> watchedStockSecids{};
    // Codes of stored drafts, not deleted, still waiting for their NAV.
    std::vector<std::string> pendingDraftFundCodes{};
};

// The pure rules that decide what a refresh fetches and how fetched asset profiles are kept.
namespace QuoteStoreFetchSets {

using ListedSecidOf = std::function<std::optional<std::string>(const std::string& code)>;

// Fund holding id to the secid it is priced under: holdings with an open exchange-venue position
// cycle (by fund id, else by account and code) whose code has an exchange listing.
std::map<std::string, std::string> computeListedFundSecids(const std::vector<models::Fund>& funds,
                                                           const std::vector<models::FundPositionCycle>& cycles,
                                                           const ListedSecidOf& listedSecidOf);

// Codes of the holdings not priced on an exchange: unique, ascending.
std::vector<std::string> otcHoldingCodes(const std::vector<models::Fund>& funds,
                                         const std::map<std::string, std::string>& listedFundSecids);

// Held, watched and pending-draft fund codes minus `excluding`: unique, ascending.
std::vector<std::string> perCodeFundCodes(const std::set<std::string>& excluding, const RefreshInputs& inputs);

// Secids of stock holdings, watched stocks and listed fund holdings: unique.
std::vector<std::string> stockSecids(const RefreshInputs& inputs,
                                     const std::map<std::string, std::string>& listedFundSecids);

// The batch results that carry a quote, by code (a later result for a code wins).
std::map<std::string, domain::ZuzuroVaroDar::FundQuote>
usableFundQuotes(const std::vector<lkx::marketdata::bridge::FundQuoteResultPayload>& results);

// Each requested code with its outcome: the outcome whose profile names the code; an outcome
// without a profile code is taken by position only when the lists are equally long; a code left
// over gets an "error" outcome.
std::vector<std::pair<std::string, lkx::marketdata::bridge::FundAssetProfileOutcomePayload>>
attributedProfileOutcomes(const std::vector<lkx::marketdata::bridge::FundAssetProfileOutcomePayload>& outcomes,
                          const std::vector<std::string>& codes);

// The profiles and statuses the store keeps from refresh to refresh.
struct AssetProfileState {
    std::map<std::string, lkx::marketdata::bridge::FundAssetProfilePayload> profiles{};
    std::map<std::string, std::string> statuses{};
};

// Stores the attributed outcomes; answers the message to show when no profile is available at all.
std::optional<std::string> applyAssetProfileOutcomes(
    AssetProfileState& state,
    const std::vector<std::pair<std::string, lkx::marketdata::bridge::FundAssetProfileOutcomePayload>>& attributed,
    const std::vector<std::string>& codes);

// Fund codes of the holdings, blanks left out: unique, ascending.
std::vector<std::string> profileCodes(const std::vector<models::Fund>& funds);
// Secids of the stock holdings, blanks left out: unique, ascending.
std::vector<std::string> probeSecids(const std::vector<models::Stock>& stocks);

} // namespace QuoteStoreFetchSets
} // namespace larkspur
