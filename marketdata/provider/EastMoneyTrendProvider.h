#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/TrendDataProviding.h"

#include <memory>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// Intraday minutes (trends2 on the live quote host) and day, week and month K lines (the history
// quote host) from the Eastmoney quote service. A failed request or an unusable answer is asked
// once more of the delayed quote host, whose outcome is the call's. Unreadable lines are skipped.
// Stateless.
class EastMoneyTrendProvider final : public TrendDataProviding {
  public:
    EastMoneyTrendProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                           std::shared_ptr<const config::MarketDataConfig> config);

    model::TrendData fetchTrend(const std::string& secid, model::TrendPeriod period,
                                std::stop_token stop = {}) override;

    // The answer of the request for `period`; throws MarketDataError::ParseFailed.
    static model::TrendData parse(std::string_view body, const std::string& secid, model::TrendPeriod period);

  private:
    model::TrendData fetchFrom(const std::string& url, const std::string& secid, model::TrendPeriod period,
                               std::stop_token stop);

    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const config::MarketDataConfig> config_;
};

} // namespace lkx::marketdata::provider
