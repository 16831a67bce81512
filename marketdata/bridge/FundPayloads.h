#pragma once

#include "core/common/Record.h"
#include "marketdata/model/FundAssetProfile.h"
#include "marketdata/model/FundDetail.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/FundReferenceObservation.h"
#include "marketdata/model/HkFundRecords.h"
#include "marketdata/model/SearchResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The flat records in which the facade answers fund quotes, quote fetches, Hong Kong capability,
// asset profiles, search hits, linked ETFs and the valuation batch. Only texts, numbers, booleans,
// lists and other payloads: days as epoch days, instants as epoch milliseconds, enumerations as
// their entry names. Doubles compare by bit pattern.
namespace lkx::marketdata::bridge {

struct FundQuotePayload {
    std::string code{};
    std::optional<std::string> name{};
    std::optional<std::int64_t> navEpochDay{};
    std::optional<double> unitNAV{};
    std::optional<double> navChangeRate{};
    std::optional<double> estimateNAV{};
    std::optional<double> estimateChangeRate{};
    std::optional<std::int64_t> estimateTimeMillis{};
    bool isEstimated = false;
    std::optional<std::string> indexCode{};
    std::optional<std::string> indexName{};
    std::optional<std::string> indexExch{};
    std::optional<double> indexChangeRate{};
    // "HOLDINGS" or "ASSOCIATED_INDEX".
    std::optional<std::string> estimateSource{};

    static constexpr std::string_view kTypeName = "FundQuotePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundQuotePayload;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("name", &R::name),
                                      field("navEpochDay", &R::navEpochDay),
                                      field("unitNAV", &R::unitNAV),
                                      field("navChangeRate", &R::navChangeRate),
                                      field("estimateNAV", &R::estimateNAV),
                                      field("estimateChangeRate", &R::estimateChangeRate),
                                      field("estimateTimeMillis", &R::estimateTimeMillis),
                                      field("isEstimated", &R::isEstimated),
                                      field("indexCode", &R::indexCode),
                                      field("indexName", &R::indexName),
                                      field("indexExch", &R::indexExch),
                                      field("indexChangeRate", &R::indexChangeRate),
                                      field("estimateSource", &R::estimateSource)};
    }
    LKX_RECORD(FundQuotePayload)
};

struct FundQuoteResultPayload {
    // The fund asked for; the quote's own code when the converter had nothing else.
    std::string code{};
    std::optional<FundQuotePayload> quote{};
    // "FRESH", "STALE_CACHE" or "FAILED_NO_CACHE".
    std::string state{};
    std::optional<std::string> provider{};
    std::optional<std::int64_t> fetchedAtEpochMillis{};
    std::optional<std::string> lastAttemptErrorCode{};

    static constexpr std::string_view kTypeName = "FundQuoteResultPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundQuoteResultPayload;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("quote", &R::quote),
                                      field("state", &R::state),
                                      field("provider", &R::provider),
                                      field("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
                                      field("lastAttemptErrorCode", &R::lastAttemptErrorCode)};
    }
    LKX_RECORD(FundQuoteResultPayload)
};

struct HkFundCapabilityPayload {
    std::string code{};
    bool isCandidate = false;
    std::string identity{};
    std::string currency{};
    std::string currencyCapability{};
    std::optional<std::string> hkfcode{};
    std::optional<std::string> name{};
    std::optional<std::int64_t> foundDateEpochDay{};
    std::string cacheState{};
    std::optional<std::int64_t> observedAtEpochMillis{};
    std::optional<std::string> identitySource{};
    std::optional<std::string> currencySource{};
    std::optional<std::string> lastErrorCode{};

    static constexpr std::string_view kTypeName = "HkFundCapabilityPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = HkFundCapabilityPayload;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("isCandidate", &R::isCandidate),
                                      field("identity", &R::identity),
                                      field("currency", &R::currency),
                                      field("currencyCapability", &R::currencyCapability),
                                      field("hkfcode", &R::hkfcode),
                                      field("name", &R::name),
                                      field("foundDateEpochDay", &R::foundDateEpochDay),
                                      field("cacheState", &R::cacheState),
                                      field("observedAtEpochMillis", &R::observedAtEpochMillis),
                                      field("identitySource", &R::identitySource),
                                      field("currencySource", &R::currencySource),
                                      field("lastErrorCode", &R::lastErrorCode)};
    }
    LKX_RECORD(HkFundCapabilityPayload)
};

// The core profile without its net-asset figure.
struct FundAssetProfilePayload {
    std::string code{};
    std::optional<std::string> typeLabel{};
    std::optional<std::string> typeCode{};
    std::optional<std::string> indexCode{};
    std::optional<double> stockPercent{};
    std::optional<double> bondPercent{};
    std::optional<double> cashPercent{};
    std::optional<std::string> allocationQuarter{};
    std::int64_t fetchedAtEpochMs = 0;
    // "MOBILE_ALLOCATION" or "PINGZHONGDATA".
    std::string source{};

    static constexpr std::string_view kTypeName = "FundAssetProfilePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundAssetProfilePayload;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("typeLabel", &R::typeLabel),
                                      field("typeCode", &R::typeCode),
                                      field("indexCode", &R::indexCode),
                                      field("stockPercent", &R::stockPercent),
                                      field("bondPercent", &R::bondPercent),
                                      field("cashPercent", &R::cashPercent),
                                      field("allocationQuarter", &R::allocationQuarter),
                                      field("fetchedAtEpochMs", &R::fetchedAtEpochMs),
                                      field("source", &R::source)};
    }
    LKX_RECORD(FundAssetProfilePayload)
};

struct FundAssetProfileOutcomePayload {
    // "fresh", "stale", "missing" or "error" (lower case, unlike entry names elsewhere).
    std::string status{};
    std::optional<std::string> errorMessage{};
    std::optional<FundAssetProfilePayload> profile{};

    static constexpr std::string_view kTypeName = "FundAssetProfileOutcomePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundAssetProfileOutcomePayload;
        return lkx::common::FieldList{field("status", &R::status), field("errorMessage", &R::errorMessage),
                                      field("profile", &R::profile)};
    }
    LKX_RECORD(FundAssetProfileOutcomePayload)
};

struct SearchResultPayload {
    std::string id{};
    // "FUND", "STOCK" or "INDEX".
    std::string kind{};
    std::string code{};
    std::string name{};

    static constexpr std::string_view kTypeName = "SearchResultPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = SearchResultPayload;
        return lkx::common::FieldList{field("id", &R::id), field("kind", &R::kind), field("code", &R::code),
                                      field("name", &R::name)};
    }
    LKX_RECORD(SearchResultPayload)
};

struct LinkedEtfPayload {
    std::string code{};
    std::optional<std::string> name{};

    static constexpr std::string_view kTypeName = "LinkedEtfPayload";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("code", &LinkedEtfPayload::code), field("name", &LinkedEtfPayload::name)};
    }
    LKX_RECORD(LinkedEtfPayload)
};

struct FundReferenceObservationPayload {
    std::string code{};
    std::string basis{};
    double referenceNAV = 0.0;
    double referenceChangeRate = 0.0;
    std::int64_t dataEpochDay = 0;
    std::optional<std::int64_t> quoteTimeMillis{};
    std::optional<std::string> referenceCode{};
    std::optional<std::string> referenceName{};
    std::string fetchState{};

    static constexpr std::string_view kTypeName = "FundReferenceObservationPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundReferenceObservationPayload;
        return lkx::common::FieldList{field("code", &R::code),
                                      field("basis", &R::basis),
                                      field("referenceNAV", &R::referenceNAV),
                                      field("referenceChangeRate", &R::referenceChangeRate),
                                      field("dataEpochDay", &R::dataEpochDay),
                                      field("quoteTimeMillis", &R::quoteTimeMillis),
                                      field("referenceCode", &R::referenceCode),
                                      field("referenceName", &R::referenceName),
                                      field("fetchState", &R::fetchState)};
    }
    LKX_RECORD(FundReferenceObservationPayload)
};

// One valuation batch: every requested fund's quote result (each naming the code asked for) and
// the reference observations of the funds not confirmed today.
struct FundValuationBatchPayload {
    // "gv-" and the decimal digits of fetchedAtEpochMillis.
    std::string generation{};
    std::int64_t fetchedAtEpochMillis = 0;
    std::vector<FundQuoteResultPayload> quotes{};
    std::vector<FundReferenceObservationPayload> references{};

    static constexpr std::string_view kTypeName = "FundValuationBatchPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundValuationBatchPayload;
        return lkx::common::FieldList{field("generation", &R::generation),
                                      field("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
                                      field("quotes", &R::quotes), field("references", &R::references)};
    }
    LKX_RECORD(FundValuationBatchPayload)
};

FundQuotePayload toPayload(const model::FundQuote& quote);
// `code` from the nested quote, empty without one.
FundQuoteResultPayload toPayload(const model::FundQuoteFetchResult& result);
// The same, naming the fund the caller asked for exactly as written.
FundQuoteResultPayload toPayload(const model::FundQuoteFetchResult& result, const std::string& requestedCode);
HkFundCapabilityPayload toPayload(const model::HkFundCapabilityResult& result);
FundAssetProfilePayload toPayload(const model::FundAssetProfile& profile);
FundAssetProfileOutcomePayload toPayload(const model::FundAssetProfileOutcome& outcome);
SearchResultPayload toPayload(const model::SearchResult& hit);
LinkedEtfPayload toPayload(const model::LinkedEtf& etf);
FundReferenceObservationPayload toPayload(const model::FundReferenceObservation& observation);

} // namespace lkx::marketdata::bridge
