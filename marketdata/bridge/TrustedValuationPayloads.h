#pragma once

#include "core/common/Record.h"
#include "core/performance/TrustedValuationResult.h"
#include "marketdata/bridge/FundPayloads.h"
#include "marketdata/bridge/MarketPayloads.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The flat records of the trusted valuation: the two inputs the app builds (the holdings' facts
// with the last batch and quotes, or holdings already resolved) and the answers. Enumerations
// travel as their exact entry names; money in yuan, rates in per cent, days as epoch days.
namespace lkx::marketdata::bridge {

struct TrustedValuationHoldingFactsPayload {
    std::string holdingId{};
    std::string code{};
    std::string name{};
    // "FUND" or "STOCK".
    std::string kind{};
    // "OTC" or "EXCHANGE".
    std::string channel{};
    std::optional<std::string> pricingSecid{};
    double units = 0.0;
    std::optional<double> costPrice{};
    std::optional<std::int32_t> navLagTradingDays{};

    static constexpr std::string_view kTypeName = "TrustedValuationHoldingFactsPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationHoldingFactsPayload;
        return lkx::common::FieldList{field("holdingId", &R::holdingId),
                                      field("code", &R::code),
                                      field("name", &R::name),
                                      field("kind", &R::kind),
                                      field("channel", &R::channel),
                                      field("pricingSecid", &R::pricingSecid),
                                      field("units", &R::units),
                                      field("costPrice", &R::costPrice),
                                      field("navLagTradingDays", &R::navLagTradingDays)};
    }
    LKX_RECORD(TrustedValuationHoldingFactsPayload)
};

struct TrustedValuationAssemblyPayload {
    std::int64_t nowEpochMillis = 0;
    std::vector<TrustedValuationHoldingFactsPayload> holdings{};
    FundValuationBatchPayload fundBatch{};
    std::vector<StockQuotePayload> stockQuotes{};
    double cashAmount = 0.0;
    double savingsAssets = 0.0;
    std::optional<double> cumulativeProfit{};
    std::optional<double> cumulativeProfitRate{};

    static constexpr std::string_view kTypeName = "TrustedValuationAssemblyPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationAssemblyPayload;
        return lkx::common::FieldList{field("nowEpochMillis", &R::nowEpochMillis),
                                      field("holdings", &R::holdings),
                                      field("fundBatch", &R::fundBatch),
                                      field("stockQuotes", &R::stockQuotes),
                                      field("cashAmount", &R::cashAmount),
                                      field("savingsAssets", &R::savingsAssets),
                                      field("cumulativeProfit", &R::cumulativeProfit),
                                      field("cumulativeProfitRate", &R::cumulativeProfitRate)};
    }
    LKX_RECORD(TrustedValuationAssemblyPayload)
};

struct TrustedValuationRecentGroupPayload {
    std::int64_t dataEpochDay = 0;
    std::optional<double> profit{};
    std::int32_t count = 0;

    static constexpr std::string_view kTypeName = "TrustedValuationRecentGroupPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationRecentGroupPayload;
        return lkx::common::FieldList{field("dataEpochDay", &R::dataEpochDay), field("profit", &R::profit),
                                      field("count", &R::count)};
    }
    LKX_RECORD(TrustedValuationRecentGroupPayload)
};

// The core input of one holding without its expected data day, enumerations as text.
struct TrustedValuationHoldingInputPayload {
    std::string holdingId{};
    std::string code{};
    std::string name{};
    std::string holdingKind{};
    double units = 0.0;
    std::optional<double> costAmount{};
    std::optional<double> currentAmount{};
    std::optional<double> todayBaseAmount{};
    std::optional<double> todayProfit{};
    std::optional<double> changeRate{};
    std::optional<std::string> performanceSource{};
    std::optional<std::string> referenceBasis{};
    std::optional<double> referenceNAV{};
    std::optional<double> referenceProfit{};
    std::optional<double> referenceBaseAmount{};
    std::optional<double> referenceChangeRate{};
    std::optional<std::string> referenceCode{};
    std::optional<std::string> referenceName{};
    std::optional<std::int64_t> dataEpochDay{};
    std::optional<std::int64_t> quoteTimeMillis{};
    std::string priceState{};
    std::string fetchState{};
    std::optional<double> latestProfit{};
    std::optional<double> latestChangeRate{};
    std::optional<std::int64_t> latestEpochDay{};
    std::optional<std::int32_t> navLagTradingDays{};

    static constexpr std::string_view kTypeName = "TrustedValuationHoldingInputPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationHoldingInputPayload;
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
                                      field("navLagTradingDays", &R::navLagTradingDays)};
    }
    LKX_RECORD(TrustedValuationHoldingInputPayload)
};

struct TrustedValuationPortfolioInputPayload {
    std::int64_t todayEpochDay = 0;
    std::vector<TrustedValuationHoldingInputPayload> holdings{};
    double cashAmount = 0.0;
    std::optional<double> cumulativeProfit{};
    std::optional<double> cumulativeProfitRate{};
    double savingsAssets = 0.0;

    static constexpr std::string_view kTypeName = "TrustedValuationPortfolioInputPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationPortfolioInputPayload;
        return lkx::common::FieldList{field("todayEpochDay", &R::todayEpochDay),
                                      field("holdings", &R::holdings),
                                      field("cashAmount", &R::cashAmount),
                                      field("cumulativeProfit", &R::cumulativeProfit),
                                      field("cumulativeProfitRate", &R::cumulativeProfitRate),
                                      field("savingsAssets", &R::savingsAssets)};
    }
    LKX_RECORD(TrustedValuationPortfolioInputPayload)
};

struct TrustedValuationRowPayload {
    std::string holdingId{};
    std::string code{};
    std::string name{};
    std::string holdingKind{};
    double amount = 0.0;
    std::optional<double> todayProfit{};
    std::optional<double> displayProfit{};
    std::optional<double> changeRate{};
    std::optional<std::int64_t> dataEpochDay{};
    std::optional<std::int64_t> quoteTimeMillis{};
    std::string source{};
    std::string priceState{};
    std::string fetchState{};
    std::optional<std::string> referenceBasis{};
    std::optional<double> referenceNAV{};
    std::optional<std::string> referenceCode{};
    std::optional<std::string> referenceName{};
    bool inFlight = false;
    bool tonightUpdate = false;

    static constexpr std::string_view kTypeName = "TrustedValuationRowPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationRowPayload;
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
    LKX_RECORD(TrustedValuationRowPayload)
};

// The core result with the intraday figures moved up, the intraday counts among the counts and
// the date groups split into two parallel lists (same length, same order).
struct TrustedValuationResultPayload {
    double investmentAssets = 0.0;
    double previousCloseAssets = 0.0;
    double savingsAssets = 0.0;
    double totalAssets = 0.0;
    std::optional<double> cumulativeProfit{};
    std::optional<double> cumulativeProfitRate{};
    std::string state{};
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
    std::optional<double> intradayTodayProfit{};
    std::optional<double> intradayTodayReturnRate{};
    double intradayTodayBaseAmount = 0.0;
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
    std::int32_t intradayAvailableCount = 0;
    std::int32_t expectedTodayCount = 0;
    std::int32_t pendingCount = 0;
    std::int32_t pendingFundCount = 0;
    std::int32_t missingValuationCount = 0;
    std::int32_t staleCacheCount = 0;
    bool hasStaleData = false;
    std::vector<std::int64_t> valuationDateEpochDays{};
    std::vector<std::int32_t> valuationDateCounts{};
    std::string contributionMode{};
    std::vector<TrustedValuationRowPayload> contributionRows{};
    std::vector<TrustedValuationRowPayload> referenceRows{};
    std::vector<TrustedValuationRowPayload> excludedRows{};
    std::int32_t inFlightFundCount = 0;
    std::int32_t tonightUpdateFundCount = 0;

    static constexpr std::string_view kTypeName = "TrustedValuationResultPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationResultPayload;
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
                                      field("intradayTodayProfit", &R::intradayTodayProfit),
                                      field("intradayTodayReturnRate", &R::intradayTodayReturnRate),
                                      field("intradayTodayBaseAmount", &R::intradayTodayBaseAmount),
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
                                      field("intradayAvailableCount", &R::intradayAvailableCount),
                                      field("expectedTodayCount", &R::expectedTodayCount),
                                      field("pendingCount", &R::pendingCount),
                                      field("pendingFundCount", &R::pendingFundCount),
                                      field("missingValuationCount", &R::missingValuationCount),
                                      field("staleCacheCount", &R::staleCacheCount),
                                      field("hasStaleData", &R::hasStaleData),
                                      field("valuationDateEpochDays", &R::valuationDateEpochDays),
                                      field("valuationDateCounts", &R::valuationDateCounts),
                                      field("contributionMode", &R::contributionMode),
                                      field("contributionRows", &R::contributionRows),
                                      field("referenceRows", &R::referenceRows),
                                      field("excludedRows", &R::excludedRows),
                                      field("inFlightFundCount", &R::inFlightFundCount),
                                      field("tonightUpdateFundCount", &R::tonightUpdateFundCount)};
    }
    LKX_RECORD(TrustedValuationResultPayload)
};

struct TrustedValuationAssemblyResultPayload {
    // Echoed from the input's fund batch.
    std::string generation{};
    std::int64_t fetchedAtEpochMillis = 0;
    TrustedValuationResultPayload valuation{};
    std::vector<TrustedValuationRecentGroupPayload> recentGroups{};
    std::optional<double> recentCombinedProfit{};
    std::optional<std::int64_t> recentDataEpochDay{};
    std::vector<std::optional<double>> recentDisplayParts{};
    std::optional<double> recentBaseAmount{};
    std::optional<double> recentReturnRate{};

    static constexpr std::string_view kTypeName = "TrustedValuationAssemblyResultPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = TrustedValuationAssemblyResultPayload;
        return lkx::common::FieldList{field("generation", &R::generation),
                                      field("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
                                      field("valuation", &R::valuation),
                                      field("recentGroups", &R::recentGroups),
                                      field("recentCombinedProfit", &R::recentCombinedProfit),
                                      field("recentDataEpochDay", &R::recentDataEpochDay),
                                      field("recentDisplayParts", &R::recentDisplayParts),
                                      field("recentBaseAmount", &R::recentBaseAmount),
                                      field("recentReturnRate", &R::recentReturnRate)};
    }
    LKX_RECORD(TrustedValuationAssemblyResultPayload)
};

TrustedValuationRowPayload toPayload(const performance::TrustedValuationRow& row);
TrustedValuationResultPayload toPayload(const performance::TrustedValuationResult& result);

} // namespace lkx::marketdata::bridge
