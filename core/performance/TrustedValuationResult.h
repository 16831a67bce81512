#pragma once

#include "core/common/Record.h"
#include "core/performance/TrustedValuationInput.h"
#include "core/performance/ValuationEnums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::performance {

// Where a row's figure comes from. On a today row CONFIRMED is a fund's official NAV of today and
// MARKET an exchange quote of today; on a latest-day row they mark a fund's and a stock's latest
// figure. REFERENCE is an intraday estimate, PENDING no usable figure for today.
LKX_ENUM(TrustedValuationSource, CONFIRMED, MARKET, REFERENCE, PENDING)

LKX_ENUM(TrustedValuationState, COMPLETE, PARTIAL, REFERENCE_ONLY, PENDING_ONLY, UNAVAILABLE, EMPTY)

// TODAY: the contribution rows are today's trusted rows; RECENT: each holding's latest-day row.
LKX_ENUM(TrustedValuationContributionMode, TODAY, RECENT)

struct TrustedValuationDateGroup {
    std::int64_t dataEpochDay = 0;
    std::int32_t count = 0;

    static constexpr std::string_view kTypeName = "TrustedValuationDateGroup";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationDateGroup;
        return lkx::common::FieldList{field("dataEpochDay", &R::dataEpochDay), field("count", &R::count)};
    }
    LKX_RECORD(TrustedValuationDateGroup)
};

// One holding as one list of the result shows it.
struct TrustedValuationRow {
    std::string holdingId{};
    std::string code{};
    std::string name{};
    TrustedValuationHoldingKind holdingKind = TrustedValuationHoldingKind::FUND;
    // The current amount rounded as money; 0 without one.
    double amount = 0.0;
    // The display profit on CONFIRMED and MARKET rows; never on REFERENCE and PENDING rows.
    std::optional<double> todayProfit{};
    std::optional<double> displayProfit{};
    std::optional<double> changeRate{};
    std::optional<std::int64_t> dataEpochDay{};
    std::optional<std::int64_t> quoteTimeMillis{};
    TrustedValuationSource source = TrustedValuationSource::PENDING;
    ValuationPriceState priceState = ValuationPriceState::MISSING;
    ValuationFetchState fetchState = ValuationFetchState::FAILED_NO_CACHE;
    // The reference fields are set on REFERENCE rows only.
    std::optional<ReferenceBasis> referenceBasis{};
    std::optional<double> referenceNAV{};
    std::optional<std::string> referenceCode{};
    std::optional<std::string> referenceName{};
    // A fund whose official NAV for today comes later than tonight, or at an unknown time.
    bool inFlight = false;
    // A fund whose official NAV for today is published tonight.
    bool tonightUpdate = false;

    static constexpr std::string_view kTypeName = "TrustedValuationRow";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationRow;
        return lkx::common::FieldList{field("holdingId", &R::holdingId),
                                      field("code", &R::code),
                                      field("name", &R::name),
                                      field("holdingKind", &R::holdingKind),
                                      field("amount", &R::amount),
                                      field("todayProfit", &R::todayProfit),
                                      field("displayProfit", &R::displayProfit),
                                      field("changeRate", &R::changeRate),
                                      field("dataEpochDay", &R::dataEpochDay),
                                      field("quoteTimeMillis", &R::quoteTimeMillis),
                                      field("source", &R::source),
                                      field("priceState", &R::priceState),
                                      field("fetchState", &R::fetchState),
                                      field("referenceBasis", &R::referenceBasis),
                                      field("referenceNAV", &R::referenceNAV),
                                      field("referenceCode", &R::referenceCode),
                                      field("referenceName", &R::referenceName),
                                      field("inFlight", &R::inFlight),
                                      field("tonightUpdate", &R::tonightUpdate)};
    }
    LKX_RECORD(TrustedValuationRow)
};

// The home valuation. Trusted holdings have an official NAV or an exchange quote of today;
// reference holdings are valued by an intraday estimate, which never enters the trusted figures.
struct TrustedValuationResult {
    double investmentAssets = 0.0;
    double previousCloseAssets = 0.0;
    double savingsAssets = 0.0;
    double totalAssets = 0.0;
    std::optional<double> cumulativeProfit{};
    std::optional<double> cumulativeProfitRate{};
    TrustedValuationState state = TrustedValuationState::EMPTY;
    std::optional<double> trustedTodayProfit{};
    std::optional<double> trustedTodayReturnRate{};
    double trustedTodayBaseAmount = 0.0;
    double trustedMarketTodayProfit = 0.0;
    double trustedConfirmedTodayProfit = 0.0;
    std::optional<double> referenceTodayProfit{};
    std::optional<double> referenceTodayReturnRate{};
    double referenceTodayBaseAmount = 0.0;
    std::optional<double> intradayReferenceTodayProfit{};
    std::optional<double> intradayReferenceTodayReturnRate{};
    double intradayReferenceTodayBaseAmount = 0.0;
    double eligibleAmount = 0.0;
    double trustedCoverageAmount = 0.0;
    double referenceCoverageAmount = 0.0;
    std::optional<double> trustedCoverageRate{};
    std::optional<double> referenceCoverageRate{};
    std::int32_t totalHoldingCount = 0;
    std::int32_t trustedCount = 0;
    std::int32_t confirmedCount = 0;
    std::int32_t marketCount = 0;
    std::int32_t referenceCount = 0;
    std::int32_t pendingCount = 0;
    std::int32_t pendingFundCount = 0;
    std::int32_t missingValuationCount = 0;
    std::int32_t staleCacheCount = 0;
    bool hasStaleData = false;
    // Newest day first.
    std::vector<TrustedValuationDateGroup> valuationDateGroups{};
    TrustedValuationContributionMode contributionMode = TrustedValuationContributionMode::RECENT;
    std::vector<TrustedValuationRow> contributionRows{};
    std::vector<TrustedValuationRow> referenceRows{};
    std::vector<TrustedValuationRow> excludedRows{};
    std::int32_t inFlightFundCount = 0;
    std::int32_t tonightUpdateFundCount = 0;
    std::optional<double> intradayTodayProfit{};
    std::optional<double> intradayTodayReturnRate{};
    double intradayTodayBaseAmount = 0.0;
    std::int32_t intradayAvailableCount = 0;
    std::int32_t expectedTodayCount = 0;

    static constexpr std::string_view kTypeName = "TrustedValuationResult";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationResult;
        return lkx::common::FieldList{field("investmentAssets", &R::investmentAssets),
                                      field("previousCloseAssets", &R::previousCloseAssets),
                                      field("savingsAssets", &R::savingsAssets),
                                      field("totalAssets", &R::totalAssets),
                                      field("cumulativeProfit", &R::cumulativeProfit),
                                      field("cumulativeProfitRate", &R::cumulativeProfitRate),
                                      field("state", &R::state),
                                      field("trustedTodayProfit", &R::trustedTodayProfit),
                                      field("trustedTodayReturnRate", &R::trustedTodayReturnRate),
                                      field("trustedTodayBaseAmount", &R::trustedTodayBaseAmount),
                                      field("trustedMarketTodayProfit", &R::trustedMarketTodayProfit),
                                      field("trustedConfirmedTodayProfit", &R::trustedConfirmedTodayProfit),
                                      field("referenceTodayProfit", &R::referenceTodayProfit),
                                      field("referenceTodayReturnRate", &R::referenceTodayReturnRate),
                                      field("referenceTodayBaseAmount", &R::referenceTodayBaseAmount),
                                      field("intradayReferenceTodayProfit", &R::intradayReferenceTodayProfit),
                                      field("intradayReferenceTodayReturnRate", &R::intradayReferenceTodayReturnRate),
                                      field("intradayReferenceTodayBaseAmount", &R::intradayReferenceTodayBaseAmount),
                                      field("eligibleAmount", &R::eligibleAmount),
                                      field("trustedCoverageAmount", &R::trustedCoverageAmount),
                                      field("referenceCoverageAmount", &R::referenceCoverageAmount),
                                      field("trustedCoverageRate", &R::trustedCoverageRate),
                                      field("referenceCoverageRate", &R::referenceCoverageRate),
                                      field("totalHoldingCount", &R::totalHoldingCount),
                                      field("trustedCount", &R::trustedCount),
                                      field("confirmedCount", &R::confirmedCount),
                                      field("marketCount", &R::marketCount),
                                      field("referenceCount", &R::referenceCount),
                                      field("pendingCount", &R::pendingCount),
                                      field("pendingFundCount", &R::pendingFundCount),
                                      field("missingValuationCount", &R::missingValuationCount),
                                      field("staleCacheCount", &R::staleCacheCount),
                                      field("hasStaleData", &R::hasStaleData),
                                      field("valuationDateGroups", &R::valuationDateGroups),
                                      field("contributionMode", &R::contributionMode),
                                      field("contributionRows", &R::contributionRows),
                                      field("referenceRows", &R::referenceRows),
                                      field("excludedRows", &R::excludedRows),
                                      field("inFlightFundCount", &R::inFlightFundCount),
                                      field("tonightUpdateFundCount", &R::tonightUpdateFundCount),
                                      field("intradayTodayProfit", &R::intradayTodayProfit),
                                      field("intradayTodayReturnRate", &R::intradayTodayReturnRate),
                                      field("intradayTodayBaseAmount", &R::intradayTodayBaseAmount),
                                      field("intradayAvailableCount", &R::intradayAvailableCount),
                                      field("expectedTodayCount", &R::expectedTodayCount)};
    }
    LKX_RECORD(TrustedValuationResult)
};

} // namespace lkx::performance
