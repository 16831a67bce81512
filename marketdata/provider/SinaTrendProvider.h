#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/TrendDataProviding.h"

#include <memory>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// Day K lines of Shanghai, Shenzhen and Hong Kong securities from the Sina K-line service, the
// last resort of the trend fallback. Serves DAY_K only. Unusable rows are dropped. Stateless.
class SinaTrendProvider final : public TrendDataProviding {
  public:
    SinaTrendProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                      std::shared_ptr<const config::MarketDataConfig> config);

    model::TrendData fetchTrend(const std::string& secid, model::TrendPeriod period,
                                std::stop_token stop = {}) override;

    // The answer, a JSON array of day rows; throws MarketDataError::ParseFailed.
    static model::TrendData parse(std::string_view body, const std::string& secid);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const config::MarketDataConfig> config_;
};

} // namespace lkx::marketdata::provider
