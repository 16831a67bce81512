#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/model/FundReferenceObservation.h"

#include <cstdint>
#include <memory>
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
        return std::tuple{field("rows", &P::rows), field("estimateEpochDay", &P::estimateEpochDay),
                          field("prevNavEpochDay", &P::prevNavEpochDay), field("pageAvailable", &P::pageAvailable),
                          field("skippedRowCount", &P::skippedRowCount)};
    }
    LKX_RECORD(ParsedEstimatePage)
};

// The numbered pages of official intraday estimates (GB18030 HTML tables). Never fails on the
// page's content: a page without its dates or table comes back unavailable.
class EastMoneyFundEstimatePageProvider {
  public:
    EastMoneyFundEstimatePageProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                      std::shared_ptr<const infrastructure::TextDecoder> decoder,
                                      config::MarketDataConfig config = config::MarketDataConfig::shared());

    // Fails only when the transport fails.
    ParsedEstimatePage fetchPage(std::int32_t page, std::stop_token stop = {}) const;

    // The page rules on decoded text.
    static ParsedEstimatePage parsePage(std::string_view text);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const infrastructure::TextDecoder> decoder_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
