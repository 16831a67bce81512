#pragma once

#include "marketdata/provider/TrendDataProviding.h"

#include <memory>
#include <string>

namespace lkx::marketdata::provider {

// The one trend source the trend repository talks to: asks the Eastmoney and the Tencent sources,
// and for day K lines the Sina source last, one after another, and answers the first series with
// at least one point. When none has one, the failure of the last source asked is the call's (an
// empty answer counts as a failure); earlier failures are dropped. A cancellation ends the call
// at once. Stateless.
class FallbackTrendProvider final : public TrendDataProviding {
  public:
    FallbackTrendProvider(std::shared_ptr<TrendDataProviding> eastMoney, std::shared_ptr<TrendDataProviding> tencent,
                          std::shared_ptr<TrendDataProviding> sina);

    model::TrendData fetchTrend(const std::string& secid, model::TrendPeriod period,
                                std::stop_token stop = {}) override;

  private:
    std::shared_ptr<TrendDataProviding> eastMoney_;
    std::shared_ptr<TrendDataProviding> tencent_;
    std::shared_ptr<TrendDataProviding> sina_;
};

} // namespace lkx::marketdata::provider
