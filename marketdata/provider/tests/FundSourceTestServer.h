#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/tests/Fixture.h"
#include "marketdata/testsupport/LoopbackServer.h"

#include <memory>
#include <string>

namespace lkx::marketdata::provider::testing {

using infrastructure::testing::fixture;

using CannedAnswer = testsupport::Answer;
using SeenRequest = testsupport::Request;

// The fund services played by the loopback server: every fund host of the endpoint configuration
// points at it.
class FundSourceTestServer : public testsupport::LoopbackServer {
  public:
    // Every fund endpoint on this server, over plain http.
    config::MarketDataConfig config() const
    {
        config::MarketDataSettings settings;
        auto& h = settings.hosts;
        for (std::string* s : {&h.fundData, &h.fundArchive, &h.fundNavApi, &h.mobileFundApi, &h.fundSearch,
                               &h.indexSearch, &h.overseasFundApi, &h.danjuan})
            *s = host();
        settings.scheme = "http";
        return config::MarketDataConfig(settings);
    }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return transport_; }

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_ = std::make_shared<infrastructure::HttpClientTransport>();
};

} // namespace lkx::marketdata::provider::testing
