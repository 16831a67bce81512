#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/HkFundRecords.h"
#include "marketdata/provider/HkFundIdentityProviding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// The second source of Hong Kong mutual-recognition fund data, the Danjuan platform's web API,
// addressed by the six-digit mainland code: whether the platform calls a code a
// mutual-recognition fund, and pages of its NAV history. Reads strictly: an answer it cannot
// trust fails with ParseFailed; transport failures pass out unchanged. Stateless.
class DanjuanHkFundProvider final : public HkFundIdentityProviding {
  public:
    explicit DanjuanHkFundProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                   config::MarketDataConfig config);

    // Nothing when the platform does not know the code (result_code 600001).
    std::optional<model::HkFundIdentityObservation> fetchIdentityObservation(const std::string& code,
                                                                             std::stop_token stop = {}) const override;

    // Pages count from 1.
    model::HkFundNavPage fetchNavPage(const std::string& code, std::int32_t page, std::int32_t size,
                                      std::stop_token stop = {}) const override;

    // The readers of one answer already fetched.
    static std::optional<model::HkFundIdentityObservation> parseIdentity(std::string_view body,
                                                                         const std::string& code);
    static model::HkFundNavPage parseNavPage(std::string_view body, const std::string& code, std::int32_t page,
                                             std::int32_t size);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
