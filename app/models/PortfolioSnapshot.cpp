#include "app/models/PortfolioSnapshot.h"

#include "marketdata/model/Temporal.h"

#include <cctype>

namespace larkspur::models {

std::string PortfolioSnapshot::makeUniqueKey(std::string_view scopeType, const std::optional<std::string>& scopeID,
                                             std::int64_t tradeDate)
{
    std::string key(scopeType);
    key += '|';
    if (scopeID)
        for (char c : *scopeID)
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    key += '|';
    key += dayString(tradeDate);
    return key;
}

std::string PortfolioSnapshot::dayString(std::int64_t tradeDate)
{
    return lkx::marketdata::model::LocalDate::ofEpochDay(tradeDate).toString();
}

SnapshotRow SnapshotRow::from(const PortfolioSnapshot& m)
{
    return SnapshotRow{.scopeType = m.scopeType,
                       .scopeID = m.scopeID,
                       .scopeName = m.scopeName,
                       .tradeDate = m.tradeDate,
                       .uniqueKey = m.uniqueKey,
                       .totalAssets = m.totalAssets,
                       .totalCost = m.totalCost,
                       .totalProfit = m.totalProfit,
                       .totalProfitRate = m.totalProfitRate,
                       .todayProfit = m.todayProfit,
                       .costUnknownCount = m.costUnknownCount,
                       .source = m.source,
                       .revision = m.revision,
                       .createdAt = m.createdAt,
                       .updatedAt = m.updatedAt,
                       .calculatorVersion = m.calculatorVersion,
                       .qualityFlags = m.qualityFlags,
                       .updatedNavCycleCount = m.updatedNavCycleCount,
                       .valuedCycleCount = m.valuedCycleCount,
                       .todayProfitKnown = m.todayProfitKnown,
                       .realizedProfit = m.realizedProfit,
                       .cashDividend = m.cashDividend,
                       .lifetimeProfit = m.lifetimeProfit,
                       .lifetimeProfitRate = m.lifetimeProfitRate,
                       .lifetimeComplete = m.lifetimeComplete};
}

} // namespace larkspur::models
