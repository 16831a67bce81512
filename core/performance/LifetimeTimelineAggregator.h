#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/LedgerRealizedTimeline.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lkx::performance {

// The realised profit and cash dividends of a wallet's fund cycles as of any day, built once and
// asked for many days without going back to the ledger.
struct WalletLifetimeTimeline {
    // One per fund cycle, in the order the cycles were given.
    std::vector<ledger::CycleRealizedTimeline> cycles{};
    bool complete = true;

    // Cumulative amounts reached by the end of the day (0 before the first entry).
    double realizedAsOf(std::int64_t day) const;
    double cashDividendAsOf(std::int64_t day) const;

    // The wallet totals by day, merged over the cycles, so that a query is one binary search
    // however many cycles there are. Built by LifetimeTimelineAggregator::build; a timeline put
    // together by hand has none and answers cycle by cycle.
    struct DayIndex {
        std::vector<std::int64_t> days{};
        std::vector<double> totals{};
    };
    std::shared_ptr<const DayIndex> realizedIndex{};
    std::shared_ptr<const DayIndex> cashDividendIndex{};

    static constexpr std::string_view kTypeName = "WalletLifetimeTimeline";
    static constexpr auto fields()
    {
        using common::field;
        using R = WalletLifetimeTimeline;
        return lkx::common::FieldList{field("cycles", &R::cycles), field("complete", &R::complete)};
    }
    LKX_RECORD(WalletLifetimeTimeline)
};

struct LifetimeValues {
    double realized = 0.0;
    double cashDividend = 0.0;
    bool complete = false;

    static constexpr std::string_view kTypeName = "LifetimeValues";
    static constexpr auto fields()
    {
        using common::field;
        using R = LifetimeValues;
        return lkx::common::FieldList{field("realized", &R::realized), field("cashDividend", &R::cashDividend),
                                      field("complete", &R::complete)};
    }
    LKX_RECORD(LifetimeValues)
};

class LifetimeTimelineAggregator {
  public:
    static const LifetimeTimelineAggregator& shared();

    // One wallet's cycles and transactions. A sell in the stock ledger is not in these figures,
    // so stockSellPresent makes the timeline incomplete.
    WalletLifetimeTimeline build(const std::vector<ledger::FundPositionCycle>& cycles,
                                 const std::vector<ledger::FundTransaction>& transactions, bool stockSellPresent) const;

    LifetimeValues valuesAsOf(const std::vector<ledger::FundPositionCycle>& cycles,
                              const std::vector<ledger::FundTransaction>& transactions, std::int64_t day,
                              bool stockSellPresent) const;
};

} // namespace lkx::performance
