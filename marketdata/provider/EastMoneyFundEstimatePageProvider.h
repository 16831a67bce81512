#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/model/FundReferenceObservation.h"
#include "marketdata/provider/FundEstimatePageProviding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// The numbered pages of official intraday estimates (GB18030 HTML tables). Never fails on the
// page's content: a page without its dates or table comes back unavailable.
class EastMoneyFundEstimatePageProvider final : public FundEstimatePageProviding {
  public:
    EastMoneyFundEstimatePageProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                      std::shared_ptr<const infrastructure::TextDecoder> decoder,
                                      config::MarketDataConfig config);

    // Fails only when the transport fails.
    ParsedEstimatePage fetchPage(std::int32_t page, std::stop_token stop = {}) const override;

    // The page rules on decoded text.
    static ParsedEstimatePage parsePage(std::string_view text);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const infrastructure::TextDecoder> decoder_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
