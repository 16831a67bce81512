#pragma once

#include "core/common/Record.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/FundReferenceObservation.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::facade {

// One requested fund of a valuation batch: the code exactly as asked, and its quote result.
struct FundValuationBatchQuote {
    std::string code{};
    model::FundQuoteFetchResult result{std::nullopt, model::FundQuoteFetchState::FAILED_NO_CACHE};

    static constexpr std::string_view kTypeName = "FundValuationBatchQuote";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("code", &FundValuationBatchQuote::code),
                                      field("result", &FundValuationBatchQuote::result)};
    }
    LKX_RECORD(FundValuationBatchQuote)
};

// Every held fund's resolved quote result, with reference observations for the funds whose
// official NAV of today is not out yet.
struct FundValuationBatchResult {
    // "gv-" and the decimal digits of fetchedAtEpochMillis: names the batch.
    std::string generation{};
    std::int64_t fetchedAtEpochMillis = 0;
    // One per distinct non-blank requested code, in the order of first appearance.
    std::vector<FundValuationBatchQuote> quotes{};
    std::map<std::string, model::FundReferenceObservation> references{};

    static constexpr std::string_view kTypeName = "FundValuationBatchResult";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundValuationBatchResult;
        return lkx::common::FieldList{field("generation", &R::generation),
                                      field("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
                                      field("quotes", &R::quotes), field("references", &R::references)};
    }
    LKX_RECORD(FundValuationBatchResult)
};

} // namespace lkx::marketdata::facade
