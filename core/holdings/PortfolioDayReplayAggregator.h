#pragma once

#include "core/common/Record.h"
#include "core/holdings/DailyCycleProjection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::holdings {

// Values one account on one day, or on every day of its history, from the daily projections of
// its position cycles: each cycle existing on the day contributes its projection of the day or,
// failing that, its latest earlier one. Stateless.
class PortfolioDayReplayAggregator {
  public:
    struct CycleReplayInput {
        std::string cycleKey{};
        // First day on which the cycle exists.
        std::int64_t existsFromEpochDay = 0;
        // Last day on which it exists; absent while the cycle is open.
        std::optional<std::int64_t> existsThroughEpochDay{};
        // SnapshotQualityFlag names the caller attaches to the cycle.
        std::vector<std::string> qualityFlags{};
        // Money invested into the cycle; absent when not known.
        std::optional<double> investedCost{};
        // Ascending by day.
        std::vector<DailyCycleProjection> projections{};

        static constexpr std::string_view kTypeName = "CycleReplayInput";
        static constexpr auto fields()
        {
            using common::field;
            using R = CycleReplayInput;
            return lkx::common::FieldList{field("cycleKey", &R::cycleKey),
                                          field("existsFromEpochDay", &R::existsFromEpochDay),
                                          field("existsThroughEpochDay", &R::existsThroughEpochDay),
                                          field("qualityFlags", &R::qualityFlags),
                                          field("investedCost", &R::investedCost),
                                          field("projections", &R::projections)};
        }
        LKX_RECORD(CycleReplayInput)
    };

    struct AccountReplayInput {
        std::vector<CycleReplayInput> cycles{};
        double cashAssets = 0.0;
        // Days valued even when no cycle has a projection dated on them.
        std::vector<std::int64_t> candidateEpochDays{};

        static constexpr std::string_view kTypeName = "AccountReplayInput";
        static constexpr auto fields()
        {
            using common::field;
            using R = AccountReplayInput;
            return lkx::common::FieldList{field("cycles", &R::cycles), field("cashAssets", &R::cashAssets),
                                          field("candidateEpochDays", &R::candidateEpochDays)};
        }
        LKX_RECORD(AccountReplayInput)
    };

    struct AccountDayValue {
        std::int64_t epochDay = 0;
        double totalAssets = 0.0;
        double totalCost = 0.0;
        double totalProfit = 0.0;
        double totalProfitRate = 0.0;
        // Always present in values produced here.
        std::optional<double> todayProfit{};
        bool todayProfitKnown = true;
        std::int32_t updatedNavCycleCount = 0;
        std::int32_t valuedCycleCount = 0;
        std::int32_t costUnknownCount = 0;
        // A set: each flag once, in ascending order.
        std::vector<std::string> qualityFlags{};
        double realizedProfit = 0.0;
        double cashDividend = 0.0;
        double lifetimeProfit = 0.0;
        double lifetimeProfitRate = 0.0;
        std::optional<double> cumulativeInvestedCost{};
        bool lifetimeComplete = true;

        static constexpr std::string_view kTypeName = "AccountDayValue";
        static constexpr auto fields()
        {
            using common::field;
            using R = AccountDayValue;
            return lkx::common::FieldList{field("epochDay", &R::epochDay),
                                          field("totalAssets", &R::totalAssets),
                                          field("totalCost", &R::totalCost),
                                          field("totalProfit", &R::totalProfit),
                                          field("totalProfitRate", &R::totalProfitRate),
                                          field("todayProfit", &R::todayProfit),
                                          field("todayProfitKnown", &R::todayProfitKnown),
                                          field("updatedNavCycleCount", &R::updatedNavCycleCount),
                                          field("valuedCycleCount", &R::valuedCycleCount),
                                          field("costUnknownCount", &R::costUnknownCount),
                                          field("qualityFlags", &R::qualityFlags),
                                          field("realizedProfit", &R::realizedProfit),
                                          field("cashDividend", &R::cashDividend),
                                          field("lifetimeProfit", &R::lifetimeProfit),
                                          field("lifetimeProfitRate", &R::lifetimeProfitRate),
                                          field("cumulativeInvestedCost", &R::cumulativeInvestedCost),
                                          field("lifetimeComplete", &R::lifetimeComplete)};
        }
        LKX_RECORD(AccountDayValue)
    };

    static const PortfolioDayReplayAggregator& shared();

    // Absent when the day cannot be valued: no cycle exists on it, it is no candidate and no cycle
    // has a projection of its own on it, or an existing cycle has no projection up to it.
    std::optional<AccountDayValue> valueForDay(const AccountReplayInput& input, std::int64_t day) const;

    // Every projection day and candidate day that can be valued, ascending. One pass over the
    // days with a cursor per cycle: linear in days times cycles plus projections.
    std::vector<AccountDayValue> replayAllDays(const AccountReplayInput& input) const;

  private:
    PortfolioDayReplayAggregator() = default;
};

} // namespace lkx::holdings
