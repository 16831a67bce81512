#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <map>
#include <vector>

namespace lkx::ledger {

// A cycle's realised sell profit and cash dividends as running totals, keyed only by the days on
// which something happened; the total as of any day is the entry of the latest day on or before it.
struct CycleRealizedTimeline {
    std::map<std::int64_t, double> realizedByDay{};
    std::map<std::int64_t, double> cashDividendByDay{};
    // False when some sell or cash dividend lacked the figures or the day needed to value it.
    bool complete = true;

    static constexpr std::string_view kTypeName = "CycleRealizedTimeline";
    static constexpr auto fields()
    {
        using common::required;
        using R = CycleRealizedTimeline;
        return lkx::common::FieldList{required("realizedByDay", &R::realizedByDay),
                                      required("cashDividendByDay", &R::cashDividendByDay),
                                      required("complete", &R::complete)};
    }
    LKX_RECORD(CycleRealizedTimeline)
};

struct LedgerRealizedTimeline {
    // Walks the cycle's live transactions by NAV day (undated last), creation time and id.
    // A sell is dated by its NAV day, else its confirmation day, else its order day; a cash
    // dividend by its ex-dividend day, else its confirmation day, else its order day. Never fails.
    static CycleRealizedTimeline forCycle(const FundPositionCycle& cycle,
                                          const std::vector<FundTransaction>& transactions);
};

} // namespace lkx::ledger
