#include "app/domain/AssetAllocationAdapter.h"

#include "app/domain/HoldingCalculator.h"
#include "core/holdings/AssetClassAllocationCalculator.h"

#include <unordered_map>

namespace larkspur::domain {

namespace {

template <class V> const V* find(const std::map<std::string, V>& map, const std::string& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

template <class V> std::optional<V> optionalAt(const std::map<std::string, V>& map, const std::string& key)
{
    const V* found = find(map, key);
    return found ? std::optional<V>(*found) : std::nullopt;
}

bool hasValuation(const std::optional<double>& currentPrice)
{
    return currentPrice && *currentPrice > 0.0;
}

MacAssetClass decodeClass(lkx::holdings::AssetClass assetClass)
{
    const std::string_view name = lkx::common::enumName(assetClass);
    const auto decoded = lkx::common::fromSerialName<MacAssetClass>(name);
    if (!decoded)
        throw AssetAllocationAdapterError(std::string(AssetAllocationAdapterError::kUnknownAssetClass),
                                          "未知资产类别 code：" + std::string(name));
    return *decoded;
}

} // namespace

MacAssetAllocation MacAssetAllocation::fromResult(const lkx::holdings::AssetClassAllocationResult& result,
                                                  std::vector<MacAssetAllocationFundStatus> fundStatuses)
{
    MacAssetAllocation out;
    out.buckets.reserve(result.buckets.size());
    for (const auto& bucket : result.buckets)
        out.buckets.push_back({decodeClass(bucket.assetClass), bucket.amount, bucket.fraction});
    out.totalAmount = result.totalAmount;
    out.penetratedAmount = result.penetratedAmount;
    out.estimatedAmount = result.estimatedAmount;
    out.unclassifiedAmount = result.unclassifiedAmount;
    out.valuationMissingCount = result.valuationMissingCount;
    out.fallbackUniqueFundCount = result.fallbackUniqueFundCount;
    out.normalizedOverflowCount = result.normalizedOverflowCount;
    out.normalizedOverflowCodes = result.normalizedOverflowCodes;
    out.fallbackFundCodes = result.fallbackFundCodes;
    out.staleProfileCount = result.staleProfileCount;
    out.oldestAllocationQuarter = result.oldestAllocationQuarter;
    out.newestAllocationQuarter = result.newestAllocationQuarter;
    out.contributions.reserve(result.contributions.size());
    for (const auto& c : result.contributions)
        out.contributions.push_back({decodeClass(c.assetClass), c.code, c.name, c.amount, c.isListed});
    out.state = MacAssetAllocationState::available;
    out.fundStatuses = std::move(fundStatuses);
    return out;
}

MacAssetAllocation MacAssetAllocation::unavailable(std::string reason,
                                                   std::vector<MacAssetAllocationFundStatus> fundStatuses)
{
    MacAssetAllocation out;
    out.state = MacAssetAllocationState::unavailable;
    out.unavailableReason = std::move(reason);
    out.fundStatuses = std::move(fundStatuses);
    return out;
}

std::vector<std::string> MacAssetAllocation::profileErrorCodes() const
{
    std::vector<std::string> codes;
    for (const auto& s : fundStatuses)
        if (s.status == MacAssetProfileStatus::error)
            codes.push_back(s.code);
    return codes;
}

std::vector<std::string> MacAssetAllocation::staleProfileCodes() const
{
    std::vector<std::string> codes;
    for (const auto& s : fundStatuses)
        if (s.status == MacAssetProfileStatus::stale)
            codes.push_back(s.code);
    return codes;
}

std::optional<MacAssetAllocationBucket> MacAssetAllocation::bucket(MacAssetClass assetClass) const
{
    for (const auto& b : buckets)
        if (b.assetClass == assetClass)
            return b;
    return std::nullopt;
}

MacAssetAllocationFacts
AssetAllocationAdapter::facts(const std::vector<models::Wallet>& wallets, const std::vector<models::Fund>& funds,
                              const std::vector<models::Stock>& stocks,
                              const std::map<std::string, ZuzuroVaroDar::FundQuote>& fundQuotes,
                              const std::map<std::string, ZuzuroVaroDar::StockQuote>& stockQuotes,
                              const std::map<std::string, std::string>& listedFundSecids,
                              const std::map<std::string, lkx::marketdata::bridge::FundAssetProfilePayload>& profiles,
                              const std::map<std::string, std::string>& profileStatuses,
                              const std::map<std::string, lkx::marketdata::model::FundTypeReference>& listedFundTypes,
                              const MacAssetAllocationDepositAmounts& depositAmounts) const
{
    std::vector<models::Fund> scopeFunds;
    for (const auto& f : funds)
        if (f.walletId)
            scopeFunds.push_back(f);
    std::vector<models::Stock> scopeStocks;
    for (const auto& s : stocks)
        if (s.walletId)
            scopeStocks.push_back(s);

    MacAssetAllocationFacts out;
    out.funds.reserve(scopeFunds.size());
    for (const auto& fund : scopeFunds) {
        const auto quote = optionalAt(fundQuotes, fund.code);
        const std::string* secid = find(listedFundSecids, fund.id);
        const auto exchangeQuote = secid ? optionalAt(stockQuotes, *secid) : std::optional<ZuzuroVaroDar::StockQuote>{};
        const auto valuation = HoldingCalculator::calc(fund, quote, exchangeQuote, secid != nullptr, *clock_);

        const auto* profile = find(profiles, fund.code);
        const std::string* rawStatus = find(profileStatuses, fund.code);
        const std::string raw = rawStatus ? *rawStatus : "missing";
        const auto status = lkx::common::enumFromName<MacAssetProfileStatus>(raw);
        if (!status)
            throw AssetAllocationAdapterError(std::string(AssetAllocationAdapterError::kUnknownProfileStatus),
                                              "未知 profile 状态 code：" + raw + "（" + fund.code + "）");

        std::optional<std::string> quoteIndexCode;
        if (quote && quote->indexCode && !quote->indexCode->empty())
            quoteIndexCode = quote->indexCode;

        MacAssetAllocationFundFact fact;
        fact.code = fund.code;
        fact.name = fund.name;
        fact.amount = valuation.estimateValue.value_or(0.0);
        fact.hasValuation = hasValuation(valuation.currentPrice);
        fact.indexCode = quoteIndexCode;
        if (profile) {
            fact.typeLabel = profile->typeLabel;
            fact.typeCode = profile->typeCode;
            if (!quoteIndexCode)
                fact.indexCode = profile->indexCode;
            const MacFundAssetAllocationPercent percent{profile->stockPercent, profile->bondPercent,
                                                        profile->cashPercent};
            if (percent.hasAllocation())
                fact.allocation = percent;
            fact.allocationQuarter = profile->allocationQuarter;
        }
        fact.isProfileStale = *status == MacAssetProfileStatus::stale;
        fact.profileStatus = *status;
        out.funds.push_back(std::move(fact));
    }

    out.listed.reserve(scopeStocks.size());
    for (const auto& stock : scopeStocks) {
        const auto valuation = HoldingCalculator::calc(stock, optionalAt(stockQuotes, stock.secid), *clock_);
        MacAssetAllocationListedFact fact;
        fact.code = stock.secid;
        fact.name = stock.name;
        fact.amount = valuation.estimateValue.value_or(0.0);
        fact.hasValuation = hasValuation(valuation.currentPrice);
        if (const auto* reference = find(listedFundTypes, stock.secid)) {
            fact.fundTypeLabel = reference->typeLabel;
            fact.fundIndexCode = reference->indexCode;
            fact.fundIndexName = reference->indexName;
        }
        out.listed.push_back(std::move(fact));
    }

    double cash = 0.0;
    for (const auto& wallet : wallets)
        cash += wallet.availableBalance;
    out.cashAmount =
        HoldingCalculator::summary(scopeFunds, scopeStocks, fundQuotes, stockQuotes, listedFundSecids, cash, *clock_)
            .cashBalance;
    out.demandDepositAmount = depositAmounts.demandDepositAmount;
    out.termDepositAmount = depositAmounts.termDepositAmount;
    return out;
}

std::vector<MacAssetAllocationFundStatus>
AssetAllocationAdapter::fundStatuses(const std::vector<MacAssetAllocationFundFact>& funds)
{
    std::vector<MacAssetAllocationFundStatus> statuses;
    std::unordered_map<std::string, std::size_t> indexByCode;
    for (const auto& fact : funds) {
        const auto [it, inserted] = indexByCode.try_emplace(fact.code, statuses.size());
        if (inserted)
            statuses.push_back({fact.code, fact.name, fact.amount, fact.profileStatus, fact.allocationQuarter});
        else
            statuses[it->second].amount += fact.amount;
    }
    return statuses;
}

MacAssetAllocation AssetAllocationAdapter::allocation(const MacAssetAllocationFacts& facts,
                                                      const std::optional<std::string>& profileUnavailableReason) const
{
    auto statuses = fundStatuses(facts.funds);
    if (profileUnavailableReason)
        return MacAssetAllocation::unavailable(*profileUnavailableReason, std::move(statuses));

    lkx::holdings::AssetClassAllocationInput input;
    input.funds.reserve(facts.funds.size());
    for (const auto& f : facts.funds) {
        auto& in = input.funds.emplace_back();
        in.code = f.code;
        in.amount = f.amount;
        in.hasValuation = f.hasValuation;
        in.name = f.name;
        in.typeLabel = f.typeLabel;
        in.typeCode = f.typeCode;
        in.indexCode = f.indexCode;
        if (f.allocation)
            in.allocation = lkx::holdings::AssetAllocationPercent{f.allocation->stockPercent, f.allocation->bondPercent,
                                                                  f.allocation->cashPercent};
        in.allocationQuarter = f.allocationQuarter;
        in.isProfileStale = f.isProfileStale;
    }
    input.listed.reserve(facts.listed.size());
    for (const auto& l : facts.listed) {
        auto& in = input.listed.emplace_back();
        in.code = l.code;
        in.amount = l.amount;
        in.hasValuation = l.hasValuation;
        in.name = l.name;
        in.fundTypeLabel = l.fundTypeLabel;
        in.fundIndexCode = l.fundIndexCode;
        in.fundIndexName = l.fundIndexName;
    }
    input.cashAmount = facts.cashAmount;
    input.demandDepositAmount = facts.demandDepositAmount;
    input.termDepositAmount = facts.termDepositAmount;
    const auto result = lkx::holdings::AssetClassAllocationCalculator::shared().calculate(input);
    return MacAssetAllocation::fromResult(result, std::move(statuses));
}

MacAssetAllocation AssetAllocationAdapter::allocation(
    const std::vector<models::Wallet>& wallets, const std::vector<models::Fund>& funds,
    const std::vector<models::Stock>& stocks, const std::map<std::string, ZuzuroVaroDar::FundQuote>& fundQuotes,
    const std::map<std::string, ZuzuroVaroDar::StockQuote>& stockQuotes,
    const std::map<std::string, std::string>& listedFundSecids,
    const std::map<std::string, lkx::marketdata::bridge::FundAssetProfilePayload>& profiles,
    const std::map<std::string, std::string>& profileStatuses,
    const std::map<std::string, lkx::marketdata::model::FundTypeReference>& listedFundTypes,
    const MacAssetAllocationDepositAmounts& depositAmounts,
    const std::optional<std::string>& profileUnavailableReason) const
{
    return allocation(facts(wallets, funds, stocks, fundQuotes, stockQuotes, listedFundSecids, profiles,
                            profileStatuses, listedFundTypes, depositAmounts),
                      profileUnavailableReason);
}

} // namespace larkspur::domain
