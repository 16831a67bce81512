#pragma once

#include "core/common/Record.h"
#include "core/performance/DailyPerformance.h"
#include "core/performance/TrustedValuationResult.h"

#include <optional>
#include <vector>

namespace lkx::marketdata::valuation {

// The trusted valuation of one scope with the latest profits of its holdings.
struct TrustedValuationFactsResult {
    performance::TrustedValuationResult result{};
    // Latest profits grouped by data day, newest first.
    performance::RecentProfitSummary recent{};
    // One display amount per group of `recent`, adding up to its combined profit.
    std::vector<std::optional<double>> recentDisplayParts{};
    // The assets the recent profit was earned on.
    std::optional<double> recentBaseAmount{};
    // Per cent of recentBaseAmount.
    std::optional<double> recentReturnRate{};

    static constexpr std::string_view kTypeName = "TrustedValuationFactsResult";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationFactsResult;
        return lkx::common::FieldList{field("result", &R::result), field("recent", &R::recent),
                                      field("recentDisplayParts", &R::recentDisplayParts),
                                      field("recentBaseAmount", &R::recentBaseAmount),
                                      field("recentReturnRate", &R::recentReturnRate)};
    }
    LKX_RECORD(TrustedValuationFactsResult)
};

} // namespace lkx::marketdata::valuation
