#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::holdings {

// Declaration order is the order of the allocation's buckets.
LKX_ENUM(AssetClass, STOCK, BOND, GOLD, CASH, DEPOSIT, OTHER)

// How a holding's class was decided. UNCLASSIFIED is declared for hosts; no rule produces it.
LKX_ENUM(AssetClassificationQuality, EXACT_RULE, PENETRATED, PARTIAL_ALLOCATION, NORMALIZED_OVERFLOW, TYPE_ESTIMATED,
         NAME_ESTIMATED, UNCLASSIFIED)

// A fund's published asset allocation in per cent (60 means 60 %).
struct AssetAllocationPercent {
    std::optional<double> stockPercent{};
    std::optional<double> bondPercent{};
    std::optional<double> cashPercent{};

    static constexpr std::string_view kTypeName = "AssetAllocationPercent";
    static constexpr auto fields()
    {
        using common::field;
        using R = AssetAllocationPercent;
        return lkx::common::FieldList{field("stockPercent", &R::stockPercent), field("bondPercent", &R::bondPercent),
                                      field("cashPercent", &R::cashPercent)};
    }
    LKX_RECORD(AssetAllocationPercent)
};

// One over-the-counter fund holding. An amount that is not a positive finite number counts as 0.
struct FundAssetClassInput {
    std::string code{};
    double amount = 0.0;
    // False when the caller had no valuation; only counted, the amount still counts.
    bool hasValuation = true;
    std::optional<std::string> name{};
    // The profile's type label: the main keyword source.
    std::optional<std::string> typeLabel{};
    // Carried, never consulted.
    std::optional<std::string> typeCode{};
    std::optional<std::string> indexCode{};
    std::optional<std::string> indexName{};
    std::optional<AssetAllocationPercent> allocation{};
    // The report period of the allocation, compared only as text.
    std::optional<std::string> allocationQuarter{};
    bool isProfileStale = false;

    static constexpr std::string_view kTypeName = "FundAssetClassInput";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = FundAssetClassInput;
        return lkx::common::FieldList{required("code", &R::code),
                                      required("amount", &R::amount),
                                      field("hasValuation", &R::hasValuation),
                                      field("name", &R::name),
                                      field("typeLabel", &R::typeLabel),
                                      field("typeCode", &R::typeCode),
                                      field("indexCode", &R::indexCode),
                                      field("indexName", &R::indexName),
                                      field("allocation", &R::allocation),
                                      field("allocationQuarter", &R::allocationQuarter),
                                      field("isProfileStale", &R::isProfileStale)};
    }
    LKX_RECORD(FundAssetClassInput)
};

// One holding traded on an exchange: a stock or an exchange-listed fund.
struct ListedAssetClassInput {
    std::string code{};
    double amount = 0.0;
    bool hasValuation = true;
    std::optional<std::string> name{};
    // A kind text ("ETF", "LOF", "基金", ...); the app passes none.
    std::optional<std::string> securityType{};
    // Profile data of a listed fund, when known.
    std::optional<std::string> fundTypeLabel{};
    std::optional<std::string> fundIndexCode{};
    std::optional<std::string> fundIndexName{};

    static constexpr std::string_view kTypeName = "ListedAssetClassInput";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = ListedAssetClassInput;
        return lkx::common::FieldList{required("code", &R::code),
                                      required("amount", &R::amount),
                                      field("hasValuation", &R::hasValuation),
                                      field("name", &R::name),
                                      field("securityType", &R::securityType),
                                      field("fundTypeLabel", &R::fundTypeLabel),
                                      field("fundIndexCode", &R::fundIndexCode),
                                      field("fundIndexName", &R::fundIndexName)};
    }
    LKX_RECORD(ListedAssetClassInput)
};

// Everything to allocate: one account's holdings or several accounts' together.
struct AssetClassAllocationInput {
    std::vector<FundAssetClassInput> funds{};
    std::vector<ListedAssetClassInput> listed{};
    double cashAmount = 0.0;
    double demandDepositAmount = 0.0;
    double termDepositAmount = 0.0;

    static constexpr std::string_view kTypeName = "AssetClassAllocationInput";
    static constexpr auto fields()
    {
        using common::field;
        using R = AssetClassAllocationInput;
        return lkx::common::FieldList{
            field("funds", &R::funds), field("listed", &R::listed), field("cashAmount", &R::cashAmount),
            field("demandDepositAmount", &R::demandDepositAmount), field("termDepositAmount", &R::termDepositAmount)};
    }
    LKX_RECORD(AssetClassAllocationInput)
};

struct AssetClassBucket {
    AssetClass assetClass = AssetClass::STOCK;
    // Not rounded.
    double amount = 0.0;
    // Of the result's total, 0 when the total is 0.
    double fraction = 0.0;

    static constexpr std::string_view kTypeName = "AssetClassBucket";
    static constexpr auto fields()
    {
        using common::required;
        using R = AssetClassBucket;
        return lkx::common::FieldList{required("assetClass", &R::assetClass), required("amount", &R::amount),
                                      required("fraction", &R::fraction)};
    }
    LKX_RECORD(AssetClassBucket)
};

// What one holding put into one class. Cash and deposits have an empty code and a fixed label.
struct AssetClassHoldingContribution {
    AssetClass assetClass = AssetClass::STOCK;
    std::string code{};
    std::string name{};
    double amount = 0.0;
    bool isListed = false;

    static constexpr std::string_view kTypeName = "AssetClassHoldingContribution";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = AssetClassHoldingContribution;
        return lkx::common::FieldList{required("assetClass", &R::assetClass), required("code", &R::code),
                                      required("name", &R::name), required("amount", &R::amount),
                                      field("isListed", &R::isListed)};
    }
    LKX_RECORD(AssetClassHoldingContribution)
};

struct AssetClassAllocationResult {
    // Always six, one per AssetClass in declaration order.
    std::vector<AssetClassBucket> buckets{};
    double totalAmount = 0.0;
    // Funds split by their published percentages.
    double penetratedAmount = 0.0;
    // Funds classified by type label, listed holdings classified by name keywords.
    double estimatedAmount = 0.0;
    // Funds no rule classified, booked to OTHER.
    double unclassifiedAmount = 0.0;
    std::int32_t valuationMissingCount = 0;
    std::int32_t fallbackUniqueFundCount = 0;
    std::int32_t normalizedOverflowCount = 0;
    std::vector<std::string> normalizedOverflowCodes{};
    std::vector<std::string> fallbackFundCodes{};
    std::vector<AssetClassHoldingContribution> contributions{};
    std::int32_t staleProfileCount = 0;
    std::optional<std::string> oldestAllocationQuarter{};
    std::optional<std::string> newestAllocationQuarter{};

    static constexpr std::string_view kTypeName = "AssetClassAllocationResult";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = AssetClassAllocationResult;
        return lkx::common::FieldList{required("buckets", &R::buckets),
                                      required("totalAmount", &R::totalAmount),
                                      required("penetratedAmount", &R::penetratedAmount),
                                      required("estimatedAmount", &R::estimatedAmount),
                                      required("unclassifiedAmount", &R::unclassifiedAmount),
                                      required("valuationMissingCount", &R::valuationMissingCount),
                                      required("fallbackUniqueFundCount", &R::fallbackUniqueFundCount),
                                      required("normalizedOverflowCount", &R::normalizedOverflowCount),
                                      field("normalizedOverflowCodes", &R::normalizedOverflowCodes),
                                      field("fallbackFundCodes", &R::fallbackFundCodes),
                                      field("contributions", &R::contributions),
                                      required("staleProfileCount", &R::staleProfileCount),
                                      field("oldestAllocationQuarter", &R::oldestAllocationQuarter),
                                      field("newestAllocationQuarter", &R::newestAllocationQuarter)};
    }
    LKX_RECORD(AssetClassAllocationResult)
};

} // namespace lkx::holdings
