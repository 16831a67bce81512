#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <memory>
#include <string>

namespace lkx::marketdata::repository::testing {

using provider::testing::CannedAnswer;
using provider::testing::SeenRequest;

// One outside host.
using MarketHostServer = testsupport::LoopbackServer;

// The outside market services: Eastmoney's delayed host on one server, every other host on the other.
struct MarketTestServers {
    MarketHostServer main;
    MarketHostServer delayed;

    std::shared_ptr<const config::MarketDataConfig> config() const
    {
        config::MarketDataSettings settings;
        settings.scheme = "http";
        auto& h = settings.hosts;
        for (std::string* s : {&h.liveQuote, &h.quoteHistory, &h.limitPool, &h.sinaQuote, &h.sinaPortal, &h.sinaKLine,
                               &h.tencentQuote, &h.tencentChart})
            *s = main.host();
        h.delayedQuote = delayed.host();
        return std::make_shared<const config::MarketDataConfig>(settings);
    }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return transport_; }

    void waitUntilIdle()
    {
        main.waitUntilIdle();
        delayed.waitUntilIdle();
    }

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_ = std::make_shared<infrastructure::HttpClientTransport>();
};

inline CannedAnswer json(std::string body)
{
    return CannedAnswer{std::move(body)};
}

inline CannedAnswer errorPage()
{
    return CannedAnswer{"<html>502 Bad Gateway</html>", "text/html", 502};
}

} // namespace lkx::marketdata::repository::testing
