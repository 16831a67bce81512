#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <vector>

namespace lkx::holdings {

// How the snapshot history is written: only the missing days, or every day of a range again.
LKX_ENUM(SnapshotWriteMode, FILL_MISSING, REBUILD_AFFECTED_RANGE)

// One account's stored figures on a day.
struct PortfolioSnapshotValue {
    double totalAssets = 0.0;
    double totalCost = 0.0;
    double totalProfit = 0.0;
    double latestProfit = 0.0;
    // Only a row of the very day counts its profit of the day.
    bool includeLatestProfit = false;
    std::int32_t unknownCostCount = 0;

    static constexpr std::string_view kTypeName = "PortfolioSnapshotValue";
    static constexpr auto fields()
    {
        using common::field;
        using R = PortfolioSnapshotValue;
        return lkx::common::FieldList{field("totalAssets", &R::totalAssets),
                                      field("totalCost", &R::totalCost),
                                      field("totalProfit", &R::totalProfit),
                                      field("latestProfit", &R::latestProfit),
                                      field("includeLatestProfit", &R::includeLatestProfit),
                                      field("unknownCostCount", &R::unknownCostCount)};
    }
    LKX_RECORD(PortfolioSnapshotValue)
};

// The figures of all accounts together. Plain sums, nothing rounded.
struct PortfolioSnapshotAggregate {
    double totalAssets = 0.0;
    double totalCost = 0.0;
    double totalProfit = 0.0;
    double totalProfitRate = 0.0;
    double latestProfit = 0.0;
    std::int32_t unknownCostCount = 0;

    static constexpr std::string_view kTypeName = "PortfolioSnapshotAggregate";
    static constexpr auto fields()
    {
        using common::field;
        using R = PortfolioSnapshotAggregate;
        return lkx::common::FieldList{
            field("totalAssets", &R::totalAssets),   field("totalCost", &R::totalCost),
            field("totalProfit", &R::totalProfit),   field("totalProfitRate", &R::totalProfitRate),
            field("latestProfit", &R::latestProfit), field("unknownCostCount", &R::unknownCostCount)};
    }
    LKX_RECORD(PortfolioSnapshotAggregate)
};

class PortfolioSnapshotCalculator {
  public:
    static const PortfolioSnapshotCalculator& shared();

    PortfolioSnapshotAggregate aggregate(const std::vector<PortfolioSnapshotValue>& items) const;

  private:
    PortfolioSnapshotCalculator() = default;
};

} // namespace lkx::holdings
