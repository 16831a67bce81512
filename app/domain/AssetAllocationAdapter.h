#pragma once

#include "app/domain/MarketClock.h"
#include "app/domain/ZuzuroVaroDar.h"
#include "app/models/Fund.h"
#include "app/models/Stock.h"
#include "app/models/Wallet.h"
#include "core/common/Record.h"
#include "core/holdings/AssetClassAllocation.h"
#include "marketdata/bridge/FundPayloads.h"
#include "marketdata/model/FundType.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace larkspur::domain {

LKX_ENUM(MacAssetClass, stock, bond, gold, cash, deposit, other)
LKX_SERIAL_NAMES(MacAssetClass, "STOCK", "BOND", "GOLD", "CASH", "DEPOSIT", "OTHER")

// How fresh a fund's asset profile was when the quote store last obtained it; the entry names
// are the raw texts.
LKX_ENUM(MacAssetProfileStatus, fresh, stale, missing, error)

LKX_ENUM(MacAssetAllocationState, available, unavailable)
LKX_SERIAL_NAMES(MacAssetAllocationState, "AVAILABLE", "UNAVAILABLE")

// The codes and Chinese messages of a refused allocation.
class AssetAllocationAdapterError : public std::runtime_error {
  public:
    AssetAllocationAdapterError(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code))
    {
    }
    const std::string& code() const { return code_; }
    std::string message() const { return what(); }

    static constexpr std::string_view kUnknownProfileStatus = "ASSET_ALLOCATION_UNKNOWN_PROFILE_STATUS";
    static constexpr std::string_view kUnknownAssetClass = "ASSET_ALLOCATION_UNKNOWN_ASSET_CLASS";

  private:
    std::string code_;
};

// A fund's own split of its assets, in per cent.
struct MacFundAssetAllocationPercent {
    std::optional<double> stockPercent{};
    std::optional<double> bondPercent{};
    std::optional<double> cashPercent{};

    bool hasAllocation() const { return stockPercent || bondPercent || cashPercent; }

    static constexpr std::string_view kTypeName = "MacFundAssetAllocationPercent";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacFundAssetAllocationPercent;
        return lkx::common::FieldList{field("stockPercent", &R::stockPercent), field("bondPercent", &R::bondPercent),
                                      field("cashPercent", &R::cashPercent)};
    }
    LKX_RECORD(MacFundAssetAllocationPercent)
};

// One fund holding of one account.
struct MacAssetAllocationFundFact {
    std::string code{};
    std::string name{};
    // The holding's value at its current price; 0 when unpriced (hasValuation false).
    double amount = 0.0;
    bool hasValuation = false;
    std::optional<std::string> typeLabel{};
    std::optional<std::string> typeCode{};
    // The quote's linked index first, then the profile's.
    std::optional<std::string> indexCode{};
    std::optional<MacFundAssetAllocationPercent> allocation{};
    std::optional<std::string> allocationQuarter{};
    bool isProfileStale = false;
    MacAssetProfileStatus profileStatus = MacAssetProfileStatus::missing;

    static constexpr std::string_view kTypeName = "MacAssetAllocationFundFact";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacAssetAllocationFundFact;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("name", &R::name),
                                      field("amount", &R::amount),
                                      field("hasValuation", &R::hasValuation),
                                      field("typeLabel", &R::typeLabel),
                                      field("typeCode", &R::typeCode),
                                      field("indexCode", &R::indexCode),
                                      field("allocation", &R::allocation),
                                      field("allocationQuarter", &R::allocationQuarter),
                                      field("isProfileStale", &R::isProfileStale),
                                      field("profileStatus", &R::profileStatus)};
    }
    LKX_RECORD(MacAssetAllocationFundFact)
};

// One exchange-traded holding (a stock, or a listed fund held on the exchange).
struct MacAssetAllocationListedFact {
    // The secid.
    std::string code{};
    std::string name{};
    double amount = 0.0;
    bool hasValuation = false;
    std::optional<std::string> fundTypeLabel{};
    std::optional<std::string> fundIndexCode{};
    std::optional<std::string> fundIndexName{};

    static constexpr std::string_view kTypeName = "MacAssetAllocationListedFact";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacAssetAllocationListedFact;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("name", &R::name),
                                      field("amount", &R::amount),
                                      field("hasValuation", &R::hasValuation),
                                      field("fundTypeLabel", &R::fundTypeLabel),
                                      field("fundIndexCode", &R::fundIndexCode),
                                      field("fundIndexName", &R::fundIndexName)};
    }
    LKX_RECORD(MacAssetAllocationListedFact)
};

struct MacAssetAllocationDepositAmounts {
    double demandDepositAmount = 0.0;
    double termDepositAmount = 0.0;

    static constexpr std::string_view kTypeName = "MacAssetAllocationDepositAmounts";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacAssetAllocationDepositAmounts;
        return lkx::common::FieldList{field("demandDepositAmount", &R::demandDepositAmount),
                                      field("termDepositAmount", &R::termDepositAmount)};
    }
    LKX_RECORD(MacAssetAllocationDepositAmounts)
};

struct MacAssetAllocationFacts {
    std::vector<MacAssetAllocationFundFact> funds{};
    std::vector<MacAssetAllocationListedFact> listed{};
    double cashAmount = 0.0;
    double demandDepositAmount = 0.0;
    double termDepositAmount = 0.0;

    static constexpr std::string_view kTypeName = "MacAssetAllocationFacts";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacAssetAllocationFacts;
        return lkx::common::FieldList{
            field("funds", &R::funds), field("listed", &R::listed), field("cashAmount", &R::cashAmount),
            field("demandDepositAmount", &R::demandDepositAmount), field("termDepositAmount", &R::termDepositAmount)};
    }
    LKX_RECORD(MacAssetAllocationFacts)
};

// One fund code across all accounts: the first holding's name, status and quarter, the summed amount.
struct MacAssetAllocationFundStatus {
    std::string code{};
    std::optional<std::string> name{};
    double amount = 0.0;
    MacAssetProfileStatus status = MacAssetProfileStatus::missing;
    std::optional<std::string> allocationQuarter{};

    static constexpr std::string_view kTypeName = "MacAssetAllocationFundStatus";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacAssetAllocationFundStatus;
        return lkx::common::FieldList{field("code", &R::code), field("name", &R::name), field("amount", &R::amount),
                                      field("status", &R::status), field("allocationQuarter", &R::allocationQuarter)};
    }
    LKX_RECORD(MacAssetAllocationFundStatus)
};

struct MacAssetAllocationBucket {
    MacAssetClass assetClass = MacAssetClass::stock;
    double amount = 0.0;
    double fraction = 0.0;

    static constexpr std::string_view kTypeName = "MacAssetAllocationBucket";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacAssetAllocationBucket;
        return lkx::common::FieldList{field("assetClass", &R::assetClass), field("amount", &R::amount),
                                      field("fraction", &R::fraction)};
    }
    LKX_RECORD(MacAssetAllocationBucket)
};

struct MacAssetAllocationContribution {
    MacAssetClass assetClass = MacAssetClass::stock;
    std::string code{};
    std::string name{};
    double amount = 0.0;
    bool isListed = false;

    static constexpr std::string_view kTypeName = "MacAssetAllocationContribution";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacAssetAllocationContribution;
        return lkx::common::FieldList{field("assetClass", &R::assetClass), field("code", &R::code),
                                      field("name", &R::name), field("amount", &R::amount),
                                      field("isListed", &R::isListed)};
    }
    LKX_RECORD(MacAssetAllocationContribution)
};

// The decoded look-through allocation; the figures from totalAmount to newestAllocationQuarter
// are the core's, unchanged.
struct MacAssetAllocation {
    MacAssetAllocationState state = MacAssetAllocationState::unavailable;
    std::optional<std::string> unavailableReason{};
    std::vector<MacAssetAllocationBucket> buckets{};
    double totalAmount = 0.0;
    double penetratedAmount = 0.0;
    double estimatedAmount = 0.0;
    double unclassifiedAmount = 0.0;
    std::int64_t valuationMissingCount = 0;
    std::int64_t fallbackUniqueFundCount = 0;
    std::int64_t normalizedOverflowCount = 0;
    std::vector<std::string> normalizedOverflowCodes{};
    std::vector<std::string> fallbackFundCodes{};
    std::int64_t staleProfileCount = 0;
    std::optional<std::string> oldestAllocationQuarter{};
    std::optional<std::string> newestAllocationQuarter{};
    std::vector<MacAssetAllocationContribution> contributions{};
    std::vector<MacAssetAllocationFundStatus> fundStatuses{};

    // Throws AssetAllocationAdapterError (unknown asset class).
    static MacAssetAllocation fromResult(const lkx::holdings::AssetClassAllocationResult& result,
                                         std::vector<MacAssetAllocationFundStatus> fundStatuses);
    static MacAssetAllocation unavailable(std::string reason, std::vector<MacAssetAllocationFundStatus> fundStatuses);

    // In fundStatuses order.
    std::vector<std::string> profileErrorCodes() const;
    std::vector<std::string> staleProfileCodes() const;
    std::optional<MacAssetAllocationBucket> bucket(MacAssetClass assetClass) const;

    static constexpr std::string_view kTypeName = "MacAssetAllocation";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacAssetAllocation;
        return lkx::common::FieldList{field("state", &R::state),
                                      field("unavailableReason", &R::unavailableReason),
                                      field("buckets", &R::buckets),
                                      field("totalAmount", &R::totalAmount),
                                      field("penetratedAmount", &R::penetratedAmount),
                                      field("estimatedAmount", &R::estimatedAmount),
                                      field("unclassifiedAmount", &R::unclassifiedAmount),
                                      field("valuationMissingCount", &R::valuationMissingCount),
                                      field("fallbackUniqueFundCount", &R::fallbackUniqueFundCount),
                                      field("normalizedOverflowCount", &R::normalizedOverflowCount),
                                      field("normalizedOverflowCodes", &R::normalizedOverflowCodes),
                                      field("fallbackFundCodes", &R::fallbackFundCodes),
                                      field("staleProfileCount", &R::staleProfileCount),
                                      field("oldestAllocationQuarter", &R::oldestAllocationQuarter),
                                      field("newestAllocationQuarter", &R::newestAllocationQuarter),
                                      field("contributions", &R::contributions),
                                      field("fundStatuses", &R::fundStatuses)};
    }
    LKX_RECORD(MacAssetAllocation)
};

// Holdings and the quote store's market data into the core's look-through allocation and back.
// Stateless and synchronous.
class AssetAllocationAdapter {
  public:
    explicit AssetAllocationAdapter(const MarketClock& clock = MarketClock::system()) : clock_(&clock) {}

    // Holdings without an account are left out; every wallet's cash counts. Throws
    // AssetAllocationAdapterError for a profile status that is none of the four raw texts.
    MacAssetAllocationFacts
    facts(const std::vector<models::Wallet>& wallets, const std::vector<models::Fund>& funds,
          const std::vector<models::Stock>& stocks, const std::map<std::string, ZuzuroVaroDar::FundQuote>& fundQuotes,
          const std::map<std::string, ZuzuroVaroDar::StockQuote>& stockQuotes,
          const std::map<std::string, std::string>& listedFundSecids,
          const std::map<std::string, lkx::marketdata::bridge::FundAssetProfilePayload>& profiles,
          const std::map<std::string, std::string>& profileStatuses,
          const std::map<std::string, lkx::marketdata::model::FundTypeReference>& listedFundTypes,
          const MacAssetAllocationDepositAmounts& depositAmounts) const;

    // With a reason (even an empty one) the allocation is unavailable and the core is not asked.
    MacAssetAllocation allocation(const MacAssetAllocationFacts& facts,
                                  const std::optional<std::string>& profileUnavailableReason) const;

    MacAssetAllocation
    allocation(const std::vector<models::Wallet>& wallets, const std::vector<models::Fund>& funds,
               const std::vector<models::Stock>& stocks,
               const std::map<std::string, ZuzuroVaroDar::FundQuote>& fundQuotes,
               const std::map<std::string, ZuzuroVaroDar::StockQuote>& stockQuotes,
               const std::map<std::string, std::string>& listedFundSecids,
               const std::map<std::string, lkx::marketdata::bridge::FundAssetProfilePayload>& profiles,
               const std::map<std::string, std::string>& profileStatuses,
               const std::map<std::string, lkx::marketdata::model::FundTypeReference>& listedFundTypes,
               const MacAssetAllocationDepositAmounts& depositAmounts,
               const std::optional<std::string>& profileUnavailableReason) const;

    // One status per fund code, in order of first appearance.
    static std::vector<MacAssetAllocationFundStatus> fundStatuses(const std::vector<MacAssetAllocationFundFact>& funds);

  private:
    const MarketClock* clock_;
};

} // namespace larkspur::domain
