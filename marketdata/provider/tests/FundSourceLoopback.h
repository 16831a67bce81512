#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/tests/Fixture.h"
#include "marketdata/testsupport/LoopbackServer.h"

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

// The loopback server for the fund sources' end-to-end tests.
namespace lkx::marketdata::provider::sourcetest {

using infrastructure::testing::fixture;

using SeenRequest = testsupport::Request;

// Every host of the configuration points at the loopback server.
class LoopbackSource : public testsupport::LoopbackServer {
  public:
    std::vector<SeenRequest> seen() const { return requests(); }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return transport_; }

    config::MarketDataConfig config() const { return configFor(host()); }

    // A configuration whose every host refuses connections.
    static config::MarketDataConfig unreachableConfig() { return configFor("127.0.0.1:1"); }

  private:
    static config::MarketDataConfig configFor(const std::string& authority)
    {
        config::MarketDataSettings settings;
        settings.scheme = "http";
        auto& h = settings.hosts;
        for (std::string* host :
             {&h.fundData, &h.fundArchive, &h.fundNavApi, &h.mobileFundApi, &h.fundSearch, &h.indexSearch, &h.liveQuote,
              &h.quoteHistory, &h.delayedQuote, &h.limitPool, &h.overseasFundApi, &h.danjuan, &h.sinaQuote,
              &h.sinaPortal, &h.sinaKLine, &h.tencentQuote, &h.tencentChart, &h.makerWeb})
            *host = authority;
        return config::MarketDataConfig(settings);
    }

    std::shared_ptr<infrastructure::HttpTransport> transport_ = std::make_shared<infrastructure::HttpClientTransport>();
};

} // namespace lkx::marketdata::provider::sourcetest
