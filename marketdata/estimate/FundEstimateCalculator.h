#pragma once

#include "core/common/Record.h"
#include "marketdata/model/FundHoldings.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lkx::marketdata::estimate {

struct FundEstimateResult {
    double estimateNAV = 0.0;
    double estimateChangeRate = 0.0; // per cent against the base NAV

    static constexpr std::string_view kTypeName = "FundEstimateResult";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("estimateNAV", &FundEstimateResult::estimateNAV),
                                      required("estimateChangeRate", &FundEstimateResult::estimateChangeRate)};
    }
    LKX_RECORD(FundEstimateResult)
};

// Estimates a fund's NAV during the day from its listed holdings: the weight-normalised mean of
// the holdings' changes moves the last official NAV. Any unusable input gives nothing.
struct FundEstimateCalculator {
    static constexpr double MAX_REASONABLE_CHANGE_RATE = 25.0;

    // `changeRatesBySecid`: each stock's change today, per cent, under "market.code".
    static std::optional<FundEstimateResult> compute(double baseNAV, const std::vector<model::FundHolding>& holdings,
                                                     const std::unordered_map<std::string, double>& changeRatesBySecid);
};

} // namespace lkx::marketdata::estimate
