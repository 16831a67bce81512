#pragma once

#include "core/common/Record.h"
#include "core/performance/DailyPerformance.h"
#include "core/performance/ValuationEnums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::performance {

LKX_ENUM(TrustedValuationHoldingKind, FUND, STOCK)

// The state of the price a holding is valued at: of today while the session runs, today's close,
// an earlier day's close, or none at all.
LKX_ENUM(ValuationPriceState, LIVE, CLOSED, PREVIOUS_CLOSE, MISSING)

// The facts of one holding for the home valuation. Which combinations are consistent is the
// validator's business (TrustedValuationValidator); the record accepts any.
struct TrustedValuationHoldingInput {
    std::string holdingId{};
    std::string code{};
    std::string name{};
    TrustedValuationHoldingKind holdingKind = TrustedValuationHoldingKind::FUND;
    double units = 0.0;
    // Carried, not used in any figure.
    std::optional<double> costAmount{};
    // Absent exactly when the price is MISSING.
    std::optional<double> currentAmount{};
    // The value at the previous close that today's profit was earned on.
    std::optional<double> todayBaseAmount{};
    // From an official NAV or an exchange quote.
    std::optional<double> todayProfit{};
    std::optional<double> changeRate{};
    std::optional<DailyPerformanceSource> performanceSource{};
    std::optional<ReferenceBasis> referenceBasis{};
    std::optional<double> referenceNAV{};
    std::optional<double> referenceProfit{};
    std::optional<double> referenceBaseAmount{};
    std::optional<double> referenceChangeRate{};
    std::optional<std::string> referenceCode{};
    std::optional<std::string> referenceName{};
    std::optional<std::int64_t> dataEpochDay{};
    std::optional<std::int64_t> quoteTimeMillis{};
    ValuationPriceState priceState = ValuationPriceState::MISSING;
    ValuationFetchState fetchState = ValuationFetchState::FAILED_NO_CACHE;
    std::optional<double> latestProfit{};
    std::optional<double> latestChangeRate{};
    std::optional<std::int64_t> latestEpochDay{};
    // For a fund: the latest day whose official NAV can already be expected.
    std::optional<std::int64_t> expectedDataEpochDay{};
    // For a fund: trading days by which its official NAV follows its pricing day.
    std::optional<std::int32_t> navLagTradingDays{};

    static constexpr std::string_view kTypeName = "TrustedValuationHoldingInput";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationHoldingInput;
        return lkx::common::FieldList{field("holdingId", &R::holdingId),
                                      field("code", &R::code),
                                      field("name", &R::name),
                                      field("holdingKind", &R::holdingKind),
                                      field("units", &R::units),
                                      field("costAmount", &R::costAmount),
                                      field("currentAmount", &R::currentAmount),
                                      field("todayBaseAmount", &R::todayBaseAmount),
                                      field("todayProfit", &R::todayProfit),
                                      field("changeRate", &R::changeRate),
                                      field("performanceSource", &R::performanceSource),
                                      field("referenceBasis", &R::referenceBasis),
                                      field("referenceNAV", &R::referenceNAV),
                                      field("referenceProfit", &R::referenceProfit),
                                      field("referenceBaseAmount", &R::referenceBaseAmount),
                                      field("referenceChangeRate", &R::referenceChangeRate),
                                      field("referenceCode", &R::referenceCode),
                                      field("referenceName", &R::referenceName),
                                      field("dataEpochDay", &R::dataEpochDay),
                                      field("quoteTimeMillis", &R::quoteTimeMillis),
                                      field("priceState", &R::priceState),
                                      field("fetchState", &R::fetchState),
                                      field("latestProfit", &R::latestProfit),
                                      field("latestChangeRate", &R::latestChangeRate),
                                      field("latestEpochDay", &R::latestEpochDay),
                                      field("expectedDataEpochDay", &R::expectedDataEpochDay),
                                      field("navLagTradingDays", &R::navLagTradingDays)};
    }
    LKX_RECORD(TrustedValuationHoldingInput)
};

// One valuation request.
struct TrustedValuationPortfolioInput {
    std::int64_t todayEpochDay = 0;
    std::vector<TrustedValuationHoldingInput> holdings{};
    double cashAmount = 0.0;
    // Passed through to the result unchanged.
    std::optional<double> cumulativeProfit{};
    std::optional<double> cumulativeProfitRate{};
    double savingsAssets = 0.0;

    static constexpr std::string_view kTypeName = "TrustedValuationPortfolioInput";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationPortfolioInput;
        return lkx::common::FieldList{field("todayEpochDay", &R::todayEpochDay),
                                      field("holdings", &R::holdings),
                                      field("cashAmount", &R::cashAmount),
                                      field("cumulativeProfit", &R::cumulativeProfit),
                                      field("cumulativeProfitRate", &R::cumulativeProfitRate),
                                      field("savingsAssets", &R::savingsAssets)};
    }
    LKX_RECORD(TrustedValuationPortfolioInput)
};

} // namespace lkx::performance
