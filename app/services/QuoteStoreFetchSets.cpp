#include "app/services/QuoteStoreFetchSets.h"

#include "app/domain/SharedMarketDataAdapter.h"

#include <algorithm>

namespace larkspur::QuoteStoreFetchSets {

namespace {

using lkx::marketdata::bridge::FundAssetProfileOutcomePayload;

std::vector<std::string> sortedUnique(std::set<std::string> values)
{
    return {values.begin(), values.end()};
}

std::optional<std::string> profileCode(const FundAssetProfileOutcomePayload& outcome)
{
    if (outcome.profile && !outcome.profile->code.empty())
        return outcome.profile->code;
    return std::nullopt;
}

FundAssetProfileOutcomePayload unplaceable()
{
    return {.status = "error", .errorMessage = std::string("资产配置 profile 结果无法归位"), .profile = std::nullopt};
}

} // namespace

std::map<std::string, std::string> computeListedFundSecids(const std::vector<models::Fund>& funds,
                                                           const std::vector<models::FundPositionCycle>& cycles,
                                                           const ListedSecidOf& listedSecidOf)
{
    std::map<std::string, std::string> listed;
    for (const auto& fund : funds) {
        const bool exchangeCycle = std::any_of(cycles.begin(), cycles.end(), [&](const models::FundPositionCycle& c) {
            if (c.deletedAt || c.closedAt || c.pricingVenue() != models::FundPricingVenue::EXCHANGE)
                return false;
            if (c.fundId && *c.fundId == fund.id)
                return true;
            return fund.walletId && c.walletId == *fund.walletId && c.fundCode == fund.code;
        });
        if (!exchangeCycle)
            continue;
        if (auto secid = listedSecidOf(fund.code))
            listed[fund.id] = std::move(*secid);
    }
    return listed;
}

std::vector<std::string> otcHoldingCodes(const std::vector<models::Fund>& funds,
                                         const std::map<std::string, std::string>& listedFundSecids)
{
    std::set<std::string> codes;
    for (const auto& fund : funds)
        if (!listedFundSecids.contains(fund.id))
            codes.insert(fund.code);
    return sortedUnique(std::move(codes));
}

std::vector<std::string> perCodeFundCodes(const std::set<std::string>& excluding, const RefreshInputs& inputs)
{
    std::set<std::string> codes;
    for (const auto& fund : inputs.funds)
        codes.insert(fund.code);
    codes.insert(inputs.watchedFundCodes.begin(), inputs.watchedFundCodes.end());
    codes.insert(inputs.pendingDraftFundCodes.begin(), inputs.pendingDraftFundCodes.end());
    for (const auto& code : excluding)
        codes.erase(code);
    return sortedUnique(std::move(codes));
}

std::vector<std::string> stockSecids(const RefreshInputs& inputs,
                                     const std::map<std::string, std::string>& listedFundSecids)
{
    std::set<std::string> secids;
    for (const auto& stock : inputs.stocks)
        secids.insert(stock.secid);
    secids.insert(inputs.watchedStockSecids.begin(), inputs.watchedStockSecids.end());
    for (const auto& [id, secid] : listedFundSecids)
        secids.insert(secid);
    return sortedUnique(std::move(secids));
}

std::map<std::string, domain::ZuzuroVaroDar::FundQuote>
usableFundQuotes(const std::vector<lkx::marketdata::bridge::FundQuoteResultPayload>& results)
{
    std::map<std::string, domain::ZuzuroVaroDar::FundQuote> quotes;
    for (const auto& result : results)
        if (result.quote)
            quotes.insert_or_assign(result.code, domain::SharedMarketDataAdapter::fundQuote(*result.quote));
    return quotes;
}

std::vector<std::pair<std::string, FundAssetProfileOutcomePayload>>
attributedProfileOutcomes(const std::vector<FundAssetProfileOutcomePayload>& outcomes,
                          const std::vector<std::string>& codes)
{
    std::map<std::string, const FundAssetProfileOutcomePayload*> byCode;
    for (const auto& outcome : outcomes)
        if (auto code = profileCode(outcome))
            byCode[*code] = &outcome;

    const bool samePositions = outcomes.size() == codes.size();
    std::vector<std::pair<std::string, FundAssetProfileOutcomePayload>> attributed;
    attributed.reserve(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto& code = codes[i];
        if (const auto found = byCode.find(code); found != byCode.end()) {
            attributed.emplace_back(code, *found->second);
        } else if (samePositions && !profileCode(outcomes[i])) {
            // An outcome that names no fund can only be placed by its position.
            attributed.emplace_back(code, outcomes[i]);
        } else {
            attributed.emplace_back(code, unplaceable());
        }
    }
    return attributed;
}

std::optional<std::string>
applyAssetProfileOutcomes(AssetProfileState& state,
                          const std::vector<std::pair<std::string, FundAssetProfileOutcomePayload>>& attributed,
                          const std::vector<std::string>& codes)
{
    for (const auto& code : codes)
        state.statuses[code] = "error";
    bool unresolved = !codes.empty();
    std::optional<std::string> firstError;
    bool errorTaken = false;
    const auto takeError = [&](const FundAssetProfileOutcomePayload& outcome) {
        if (!errorTaken) {
            errorTaken = true;
            firstError = outcome.errorMessage;
        }
    };
    for (const auto& [code, outcome] : attributed) {
        if (outcome.status == "fresh" || outcome.status == "stale") {
            if (outcome.profile) {
                state.profiles[code] = *outcome.profile;
                state.statuses[code] = outcome.status;
                unresolved = false;
            } else {
                state.statuses[code] = "error";
                takeError(outcome);
            }
        } else if (outcome.status == "missing") {
            state.statuses[code] = "missing";
            unresolved = false;
        } else {
            state.statuses[code] = "error";
            takeError(outcome);
        }
    }
    if (!unresolved || !state.profiles.empty())
        return std::nullopt;
    return firstError.value_or("资产配置加载失败");
}

std::vector<std::string> profileCodes(const std::vector<models::Fund>& funds)
{
    std::set<std::string> codes;
    for (const auto& fund : funds)
        if (!fund.code.empty())
            codes.insert(fund.code);
    return sortedUnique(std::move(codes));
}

std::vector<std::string> probeSecids(const std::vector<models::Stock>& stocks)
{
    std::set<std::string> secids;
    for (const auto& stock : stocks)
        if (!stock.secid.empty())
            secids.insert(stock.secid);
    return sortedUnique(std::move(secids));
}

} // namespace larkspur::QuoteStoreFetchSets
