#pragma once

#include "core/common/Record.h"
#include "marketdata/model/FundReferenceObservation.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// One official estimate page: the accepted rows in page order, the two dates of the page, and
// how many full rows failed the checks. An unavailable page has no rows and no dates.
struct ParsedEstimatePage {
    std::vector<model::FundReferenceObservation> rows{};
    std::optional<std::int64_t> estimateEpochDay{};
    std::optional<std::int64_t> prevNavEpochDay{};
    bool pageAvailable = false;
    std::int32_t skippedRowCount = 0;

    static constexpr std::string_view kTypeName = "ParsedEstimatePage";
    static constexpr auto fields()
    {
        using common::field;
        using P = ParsedEstimatePage;
        return lkx::common::FieldList{field("rows", &P::rows), field("estimateEpochDay", &P::estimateEpochDay),
                                      field("prevNavEpochDay", &P::prevNavEpochDay),
                                      field("pageAvailable", &P::pageAvailable),
                                      field("skippedRowCount", &P::skippedRowCount)};
    }
    LKX_RECORD(ParsedEstimatePage)
};

// The numbered pages of official intraday estimates.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class FundEstimatePageProviding {
  public:
    virtual ~FundEstimatePageProviding() = default;

    virtual ParsedEstimatePage fetchPage(std::int32_t page, std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
