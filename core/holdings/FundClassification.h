#pragma once

#include "core/holdings/AssetClassAllocation.h"

#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace lkx::holdings {

// The whole amount goes to one class by a fixed rule.
struct ExactClassification {
    AssetClass assetClass = AssetClass::OTHER;

    static constexpr std::string_view kTypeName = "Exact";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("assetClass", &ExactClassification::assetClass)};
    }
    LKX_RECORD(ExactClassification)
};

// The amount is split by the published percentages; the remainder goes to remainderClass.
struct PenetratedClassification {
    double stockFraction = 0.0;
    double bondFraction = 0.0;
    double cashFraction = 0.0;
    double remainderFraction = 0.0;
    AssetClass remainderClass = AssetClass::OTHER;
    AssetClassificationQuality quality = AssetClassificationQuality::PENETRATED;
    std::optional<std::string> allocationQuarter{};

    static constexpr std::string_view kTypeName = "Penetrated";
    static constexpr auto fields()
    {
        using common::field;
        using R = PenetratedClassification;
        return lkx::common::FieldList{
            field("stockFraction", &R::stockFraction),        field("bondFraction", &R::bondFraction),
            field("cashFraction", &R::cashFraction),          field("remainderFraction", &R::remainderFraction),
            field("remainderClass", &R::remainderClass),      field("quality", &R::quality),
            field("allocationQuarter", &R::allocationQuarter)};
    }
    LKX_RECORD(PenetratedClassification)
};

// The whole amount goes to the main class of the fund's type label.
struct EstimatedClassification {
    AssetClass assetClass = AssetClass::OTHER;

    static constexpr std::string_view kTypeName = "Estimated";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("assetClass", &EstimatedClassification::assetClass)};
    }
    LKX_RECORD(EstimatedClassification)
};

// Nothing classifies the fund.
struct Unclassified {
    friend bool operator==(const Unclassified&, const Unclassified&) { return true; }
    std::string toString() const { return "Unclassified"; }
    friend std::ostream& operator<<(std::ostream& os, const Unclassified&) { return os << "Unclassified"; }
};

using FundClassification =
    std::variant<ExactClassification, PenetratedClassification, EstimatedClassification, Unclassified>;

inline std::string toString(const FundClassification& c)
{
    return std::visit([](const auto& v) { return v.toString(); }, c);
}

} // namespace lkx::holdings
