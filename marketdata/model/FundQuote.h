#pragma once

#include "marketdata/model/SerialForm.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::marketdata::model {

// What an intraday estimate was derived from.
LKX_ENUM(FundEstimateSource, HOLDINGS, ASSOCIATED_INDEX)
LKX_SERIAL_NAMES(FundEstimateSource, "holdings", "associatedIndex")

// The quote of one over-the-counter fund: its latest official NAV and, during trading hours, an
// intraday estimate. Its JSON form is a file format (the quotes snapshot file).
struct FundQuote {
    std::string code{};
    std::optional<std::string> name{};
    std::optional<LocalDate> navDate{};
    std::optional<double> unitNAV{};
    std::optional<double> navChangeRate{};
    std::optional<double> estimateNAV{};
    std::optional<double> estimateChangeRate{};
    std::optional<Instant> estimateTime{};
    bool isEstimated = false;
    std::optional<std::string> indexCode{};
    std::optional<std::string> indexName{};
    std::optional<std::string> indexExch{};
    std::optional<double> indexChangeRate{};
    std::optional<FundEstimateSource> estimateSource{};

    // The quote without an estimate that belongs to another market day than `marketEpochDay`.
    FundQuote withoutStaleEstimate(std::int64_t marketEpochDay) const;

    static constexpr std::string_view kTypeName = "FundQuote";
    static constexpr auto fields()
    {
        using common::field;
        using Q = FundQuote;
        return lkx::common::FieldList{field("code", &Q::code),
                                      field("name", &Q::name),
                                      field("navDate", &Q::navDate),
                                      field("unitNAV", &Q::unitNAV),
                                      field("navChangeRate", &Q::navChangeRate),
                                      field("estimateNAV", &Q::estimateNAV),
                                      field("estimateChangeRate", &Q::estimateChangeRate),
                                      field("estimateTime", &Q::estimateTime),
                                      field("isEstimated", &Q::isEstimated),
                                      field("indexCode", &Q::indexCode),
                                      field("indexName", &Q::indexName),
                                      field("indexExch", &Q::indexExch),
                                      field("indexChangeRate", &Q::indexChangeRate),
                                      field("estimateSource", &Q::estimateSource)};
    }
    LKX_RECORD(FundQuote)
};

LKX_ENUM(FundQuoteFetchState, FRESH, STALE_CACHE, FAILED_NO_CACHE)

// The outcome of one attempt to get a fund's quote. A FAILED_NO_CACHE result never carries a
// quote, so a caller can always retry it; the constructor refuses one (std::logic_error).
class FundQuoteFetchResult {
  public:
    FundQuoteFetchResult(std::optional<FundQuote> quote, FundQuoteFetchState state,
                         std::optional<std::string> provider = std::nullopt,
                         std::optional<std::int64_t> fetchedAtEpochMillis = std::nullopt,
                         std::optional<std::string> lastAttemptErrorCode = std::nullopt);

    static FundQuoteFetchResult fresh(FundQuote quote, std::optional<std::string> provider = std::nullopt,
                                      std::optional<std::int64_t> fetchedAtEpochMillis = std::nullopt);

    const std::optional<FundQuote>& quote() const { return quote_; }
    FundQuoteFetchState state() const { return state_; }
    const std::optional<std::string>& provider() const { return provider_; }
    const std::optional<std::int64_t>& fetchedAtEpochMillis() const { return fetchedAtEpochMillis_; }
    const std::optional<std::string>& lastAttemptErrorCode() const { return lastAttemptErrorCode_; }

    static constexpr std::string_view kTypeName = "FundQuoteFetchResult";
    static constexpr auto fields()
    {
        using common::required;
        using R = FundQuoteFetchResult;
        return lkx::common::FieldList{required("quote", &R::quote_), required("state", &R::state_),
                                      required("provider", &R::provider_),
                                      required("fetchedAtEpochMillis", &R::fetchedAtEpochMillis_),
                                      required("lastAttemptErrorCode", &R::lastAttemptErrorCode_)};
    }
    LKX_RECORD(FundQuoteFetchResult)

  private:
    std::optional<FundQuote> quote_;
    FundQuoteFetchState state_;
    std::optional<std::string> provider_;
    std::optional<std::int64_t> fetchedAtEpochMillis_;
    std::optional<std::string> lastAttemptErrorCode_;
};

} // namespace lkx::marketdata::model
