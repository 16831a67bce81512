#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/LinkedEtfProviding.h"

#include <memory>
#include <stop_token>
#include <string>

namespace lkx::marketdata::provider {

// The linked ETF on the mobile fund API. Names are trimmed; a blank name is no name. Stateless.
class EastMoneyLinkedEtfProvider final : public LinkedEtfProviding {
  public:
    EastMoneyLinkedEtfProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                               config::MarketDataConfig config);

    // Fails with ParseFailed when the answer reports an error; transport and JSON reader
    // failures pass out.
    model::LinkedEtf fetchLinkedEtf(const std::string& code, const std::string& deviceId,
                                    std::stop_token stop = {}) const override;

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
