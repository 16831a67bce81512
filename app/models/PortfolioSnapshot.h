#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::models {

struct StringListColumn;

// The figures of one scope (one account, or "all") on one trade day; one row per uniqueKey.
struct PortfolioSnapshot {
    std::string id{};
    // "account" or "all".
    std::string scopeType{};
    // The account's id for "account"; absent for "all".
    std::optional<std::string> scopeID{};
    std::string scopeName{};
    // The China market's epoch day, so a change of the machine's zone never moves a row.
    std::int64_t tradeDate = 0;
    std::string uniqueKey{};
    double totalAssets = 0.0;
    double totalCost = 0.0;
    double totalProfit = 0.0;
    double totalProfitRate = 0.0;
    double todayProfit = 0.0;
    std::int64_t costUnknownCount = 0;
    // "localSnapshot", "historicalBackfill" or "recalculatedFromEvents".
    std::string source{};
    std::int64_t revision = 0;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t calculatorVersion = 0;
    std::optional<std::string> basisFingerprint{};
    std::vector<std::string> qualityFlags{};
    std::int64_t updatedNavCycleCount = 0;
    std::int64_t valuedCycleCount = 0;
    bool todayProfitKnown = true;
    double realizedProfit = 0.0;
    double cashDividend = 0.0;
    double lifetimeProfit = 0.0;
    double lifetimeProfitRate = 0.0;
    bool lifetimeComplete = true;

    static constexpr std::string_view kScopeAccount = "account";
    static constexpr std::string_view kScopeAll = "all";
    static constexpr std::string_view kAllScopeName = "全部资产";

    // scopeType, "|", the scope id in upper case (nothing for "all"), "|", the day as yyyy-MM-dd:
    // "all||2025-03-14".
    static std::string makeUniqueKey(std::string_view scopeType, const std::optional<std::string>& scopeID,
                                     std::int64_t tradeDate);
    // The trade day as yyyy-MM-dd, the day text of the key.
    static std::string dayString(std::int64_t tradeDate);

    static constexpr std::string_view kTypeName = "PortfolioSnapshot";
    static constexpr auto fields()
    {
        using lkx::common::codecField;
        using lkx::common::field;
        using lkx::common::required;
        using R = PortfolioSnapshot;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("scopeType", &R::scopeType),
                                      field("scopeID", &R::scopeID),
                                      required("scopeName", &R::scopeName),
                                      required("tradeDate", &R::tradeDate),
                                      required("uniqueKey", &R::uniqueKey),
                                      required("totalAssets", &R::totalAssets),
                                      required("totalCost", &R::totalCost),
                                      required("totalProfit", &R::totalProfit),
                                      required("totalProfitRate", &R::totalProfitRate),
                                      required("todayProfit", &R::todayProfit),
                                      field("costUnknownCount", &R::costUnknownCount),
                                      required("source", &R::source),
                                      required("revision", &R::revision),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt),
                                      field("calculatorVersion", &R::calculatorVersion),
                                      field("basisFingerprint", &R::basisFingerprint),
                                      codecField<StringListColumn>("qualityFlags", &R::qualityFlags),
                                      field("updatedNavCycleCount", &R::updatedNavCycleCount),
                                      field("valuedCycleCount", &R::valuedCycleCount),
                                      field("todayProfitKnown", &R::todayProfitKnown),
                                      field("realizedProfit", &R::realizedProfit),
                                      field("cashDividend", &R::cashDividend),
                                      field("lifetimeProfit", &R::lifetimeProfit),
                                      field("lifetimeProfitRate", &R::lifetimeProfitRate),
                                      field("lifetimeComplete", &R::lifetimeComplete)};
    }
    LKX_RECORD(PortfolioSnapshot)
};

// A plain copy of a snapshot row for pages and charts: no id, no fingerprint.
struct SnapshotRow {
    std::string scopeType{};
    std::optional<std::string> scopeID{};
    std::string scopeName{};
    std::int64_t tradeDate = 0;
    std::string uniqueKey{};
    double totalAssets = 0.0;
    double totalCost = 0.0;
    double totalProfit = 0.0;
    double totalProfitRate = 0.0;
    double todayProfit = 0.0;
    std::int64_t costUnknownCount = 0;
    std::string source{};
    std::int64_t revision = 0;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t calculatorVersion = 0;
    std::vector<std::string> qualityFlags{};
    std::int64_t updatedNavCycleCount = 0;
    std::int64_t valuedCycleCount = 0;
    bool todayProfitKnown = true;
    double realizedProfit = 0.0;
    double cashDividend = 0.0;
    double lifetimeProfit = 0.0;
    double lifetimeProfitRate = 0.0;
    bool lifetimeComplete = true;

    static SnapshotRow from(const PortfolioSnapshot& model);
};

} // namespace larkspur::models
