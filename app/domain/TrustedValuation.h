#pragma once

#include "app/domain/AssetAllocationAdapter.h"
#include "core/common/Record.h"
#include "marketdata/bridge/TrustedValuationPayloads.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The app's records of one refresh's trusted valuations (all accounts and each account), decoded
// from the core's payloads. Codes are matched exactly; an unknown one fails the whole decoding.
namespace larkspur::domain {

LKX_ENUM(MacTrustedValuationState, complete, partial, referenceOnly, pendingOnly, unavailable, empty)
LKX_SERIAL_NAMES(MacTrustedValuationState, "COMPLETE", "PARTIAL", "REFERENCE_ONLY", "PENDING_ONLY", "UNAVAILABLE",
                 "EMPTY")

// Never from the core: the entry names are the raw texts.
LKX_ENUM(MacTrustedValuationRefreshState, fresh, partialFailure, stale, failedNoCache)

LKX_ENUM(MacTrustedValuationHoldingKind, fund, stock)
LKX_SERIAL_NAMES(MacTrustedValuationHoldingKind, "FUND", "STOCK")

LKX_ENUM(MacTrustedValuationSource, confirmed, market, reference, pending)
LKX_SERIAL_NAMES(MacTrustedValuationSource, "CONFIRMED", "MARKET", "REFERENCE", "PENDING")

LKX_ENUM(MacValuationPriceState, live, closed, previousClose, missing)
LKX_SERIAL_NAMES(MacValuationPriceState, "LIVE", "CLOSED", "PREVIOUS_CLOSE", "MISSING")

LKX_ENUM(MacValuationFetchState, fresh, staleCache, failedNoCache)
LKX_SERIAL_NAMES(MacValuationFetchState, "FRESH", "STALE_CACHE", "FAILED_NO_CACHE")

LKX_ENUM(MacValuationReferenceBasis, eastmoneyStaticEstimate, linkedETF, linkedIndex, linkedCommodity, foreignIndex)
LKX_SERIAL_NAMES(MacValuationReferenceBasis, "EASTMONEY_STATIC_ESTIMATE", "LINKED_ETF", "LINKED_INDEX",
                 "LINKED_COMMODITY", "FOREIGN_INDEX")

LKX_ENUM(MacTrustedValuationContributionMode, today, recent)
LKX_SERIAL_NAMES(MacTrustedValuationContributionMode, "TODAY", "RECENT")

// Every failure of the trusted valuation; what() is the text shown to the user.
class TrustedValuationAdapterError : public std::runtime_error {
  public:
    TrustedValuationAdapterError(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code))
    {
    }
    const std::string& code() const { return code_; }
    std::string message() const { return what(); }

    static constexpr std::string_view kUnknownEnum = "TRUSTED_VALUATION_UNKNOWN_ENUM";
    static constexpr std::string_view kMalformedResult = "TRUSTED_VALUATION_MALFORMED_RESULT";
    static constexpr std::string_view kMissingPricingSecid = "TRUSTED_VALUATION_MISSING_PRICING_SECID";
    static constexpr std::string_view kInvalidNavLag = "TRUSTED_VALUATION_INVALID_NAV_LAG";
    static constexpr std::string_view kCoreRejected = "TRUSTED_VALUATION_CORE_REJECTED";

  private:
    std::string code_;
};

// The entry whose code is exactly `code` (case-sensitive, nothing trimmed); otherwise
// TRUSTED_VALUATION_UNKNOWN_ENUM "未知 <field> code：<code>".
template <lkx::common::NamedEnum E> E macDecodeValuationEnum(std::string_view code, std::string_view field)
{
    if (const auto decoded = lkx::common::fromSerialName<E>(code))
        return *decoded;
    throw TrustedValuationAdapterError(std::string(TrustedValuationAdapterError::kUnknownEnum),
                                       "未知 " + std::string(field) + " code：" + std::string(code));
}

struct MacTrustedValuationRow {
    // Lower-case UUID text, as sent in the facts.
    std::string holdingId{};
    std::string code{};
    std::string name{};
    MacTrustedValuationHoldingKind holdingKind = MacTrustedValuationHoldingKind::fund;
    double amount = 0.0;
    std::optional<double> todayProfit{};
    std::optional<double> displayProfit{};
    std::optional<double> changeRate{};
    std::optional<std::int64_t> dataEpochDay{};
    std::optional<std::int64_t> quoteTimeMillis{};
    MacTrustedValuationSource source = MacTrustedValuationSource::pending;
    MacValuationPriceState priceState = MacValuationPriceState::missing;
    MacValuationFetchState fetchState = MacValuationFetchState::fresh;
    std::optional<MacValuationReferenceBasis> referenceBasis{};
    std::optional<double> referenceNAV{};
    std::optional<std::string> referenceCode{};
    std::optional<std::string> referenceName{};
    bool inFlight = false;
    bool tonightUpdate = false;

    static constexpr std::string_view kTypeName = "MacTrustedValuationRow";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacTrustedValuationRow;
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
    LKX_RECORD(MacTrustedValuationRow)
};

struct MacTrustedValuationDateGroup {
    std::int64_t dataEpochDay = 0;
    std::int64_t count = 0;

    static constexpr std::string_view kTypeName = "MacTrustedValuationDateGroup";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacTrustedValuationDateGroup;
        return lkx::common::FieldList{field("dataEpochDay", &R::dataEpochDay), field("count", &R::count)};
    }
    LKX_RECORD(MacTrustedValuationDateGroup)
};

struct MacTrustedValuationRecentGroup {
    std::int64_t dataEpochDay = 0;
    std::optional<double> profit{};
    std::int64_t count = 0;

    static constexpr std::string_view kTypeName = "MacTrustedValuationRecentGroup";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacTrustedValuationRecentGroup;
        return lkx::common::FieldList{field("dataEpochDay", &R::dataEpochDay), field("profit", &R::profit),
                                      field("count", &R::count)};
    }
    LKX_RECORD(MacTrustedValuationRecentGroup)
};

// What the caller knows of one scope beyond its holdings; passed to the core unchanged.
struct MacTrustedValuationScopeFacts {
    double savingsAssets = 0.0;
    std::optional<double> cumulativeProfit{};
    std::optional<double> cumulativeProfitRate{};

    static constexpr std::string_view kTypeName = "MacTrustedValuationScopeFacts";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacTrustedValuationScopeFacts;
        return lkx::common::FieldList{field("savingsAssets", &R::savingsAssets),
                                      field("cumulativeProfit", &R::cumulativeProfit),
                                      field("cumulativeProfitRate", &R::cumulativeProfitRate)};
    }
    LKX_RECORD(MacTrustedValuationScopeFacts)
};

// The decoded valuation of one scope (all accounts, or one account).
struct MacTrustedValuation {
    MacTrustedValuationState state = MacTrustedValuationState::empty;
    double investmentAssets = 0.0;
    double previousCloseAssets = 0.0;
    double savingsAssets = 0.0;
    double totalAssets = 0.0;
    std::optional<double> cumulativeProfit{};
    std::optional<double> cumulativeProfitRate{};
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
    std::int64_t totalHoldingCount = 0;
    std::int64_t trustedCount = 0;
    std::int64_t confirmedCount = 0;
    std::int64_t marketCount = 0;
    std::int64_t referenceCount = 0;
    std::int64_t pendingCount = 0;
    std::int64_t pendingFundCount = 0;
    std::int64_t missingValuationCount = 0;
    std::int64_t staleCacheCount = 0;
    std::int64_t inFlightFundCount = 0;
    std::int64_t tonightUpdateFundCount = 0;
    std::int64_t intradayAvailableCount = 0;
    std::int64_t expectedTodayCount = 0;
    bool hasStaleData = false;
    std::vector<MacTrustedValuationDateGroup> valuationDateGroups{};
    MacTrustedValuationContributionMode contributionMode = MacTrustedValuationContributionMode::today;
    std::vector<MacTrustedValuationRow> contributionRows{};
    std::vector<MacTrustedValuationRow> referenceRows{};
    std::vector<MacTrustedValuationRow> excludedRows{};
    std::vector<MacTrustedValuationRecentGroup> recentGroups{};
    std::optional<double> recentCombinedProfit{};
    std::optional<std::int64_t> recentDataEpochDay{};
    std::vector<std::optional<double>> recentDisplayParts{};
    std::optional<double> recentBaseAmount{};
    std::optional<double> recentReturnRate{};

    // Throws TrustedValuationAdapterError; nothing partly decoded escapes.
    static MacTrustedValuation
    fromAssemblyResult(const lkx::marketdata::bridge::TrustedValuationAssemblyResultPayload& result);

    static constexpr std::string_view kTypeName = "MacTrustedValuation";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacTrustedValuation;
        return lkx::common::FieldList{field("state", &R::state),
                                      field("investmentAssets", &R::investmentAssets),
                                      field("previousCloseAssets", &R::previousCloseAssets),
                                      field("savingsAssets", &R::savingsAssets),
                                      field("totalAssets", &R::totalAssets),
                                      field("cumulativeProfit", &R::cumulativeProfit),
                                      field("cumulativeProfitRate", &R::cumulativeProfitRate),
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
                                      field("pendingCount", &R::pendingCount),
                                      field("pendingFundCount", &R::pendingFundCount),
                                      field("missingValuationCount", &R::missingValuationCount),
                                      field("staleCacheCount", &R::staleCacheCount),
                                      field("inFlightFundCount", &R::inFlightFundCount),
                                      field("tonightUpdateFundCount", &R::tonightUpdateFundCount),
                                      field("intradayAvailableCount", &R::intradayAvailableCount),
                                      field("expectedTodayCount", &R::expectedTodayCount),
                                      field("hasStaleData", &R::hasStaleData),
                                      field("valuationDateGroups", &R::valuationDateGroups),
                                      field("contributionMode", &R::contributionMode),
                                      field("contributionRows", &R::contributionRows),
                                      field("referenceRows", &R::referenceRows),
                                      field("excludedRows", &R::excludedRows),
                                      field("recentGroups", &R::recentGroups),
                                      field("recentCombinedProfit", &R::recentCombinedProfit),
                                      field("recentDataEpochDay", &R::recentDataEpochDay),
                                      field("recentDisplayParts", &R::recentDisplayParts),
                                      field("recentBaseAmount", &R::recentBaseAmount),
                                      field("recentReturnRate", &R::recentReturnRate)};
    }
    LKX_RECORD(MacTrustedValuation)
};

// The valuations of one refresh.
struct MacTrustedValuationSnapshot {
    std::string generation{};
    // Epoch milliseconds.
    std::int64_t fetchedAt = 0;
    std::optional<std::int64_t> lastSuccessfulRefreshAt{};
    MacTrustedValuation allAccounts{};
    // Keyed by the account id as lower-case UUID text.
    std::map<std::string, MacTrustedValuation> byWalletId{};
    MacTrustedValuationRefreshState refreshState = MacTrustedValuationRefreshState::fresh;
    MacAssetAllocation allocation{};

    // The account's entry (the id is lower-cased first), or nothing.
    std::optional<MacTrustedValuation> valuation(std::string_view walletId) const;
    MacTrustedValuationSnapshot withAllocation(MacAssetAllocation replacement) const;
    MacTrustedValuationSnapshot withRefreshState(MacTrustedValuationRefreshState replacement) const;

    static constexpr std::string_view kTypeName = "MacTrustedValuationSnapshot";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = MacTrustedValuationSnapshot;
        return lkx::common::FieldList{field("generation", &R::generation),
                                      field("fetchedAt", &R::fetchedAt),
                                      field("lastSuccessfulRefreshAt", &R::lastSuccessfulRefreshAt),
                                      field("allAccounts", &R::allAccounts),
                                      field("byWalletId", &R::byWalletId),
                                      field("refreshState", &R::refreshState),
                                      field("allocation", &R::allocation)};
    }
    LKX_RECORD(MacTrustedValuationSnapshot)
};

// ASCII upper case to lower case; UUID texts are ASCII.
std::string lowerUuidText(std::string_view id);

} // namespace larkspur::domain
