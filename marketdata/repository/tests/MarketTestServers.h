#pragma once

#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <memory>
#include <string>
#include <vector>

namespace lkx::marketdata::repository::testing {

using provider::testing::CannedAnswer;
using provider::testing::FundSourceTestServer;
using provider::testing::SeenRequest;

// The outside market services on two real HTTP servers on 127.0.0.1: Eastmoney's delayed host on
// one, every other host on the other, each answering what the test plants per path and recording
// every request.
struct MarketTestServers {
    FundSourceTestServer main;
    FundSourceTestServer delayed;

    std::shared_ptr<const config::MarketDataConfig> config() const
    {
        config::MarketDataSettings settings;
        settings.scheme = "http";
        const std::string host = mainHost();
        auto& h = settings.hosts;
        for (std::string* s : {&h.liveQuote, &h.quoteHistory, &h.limitPool, &h.sinaQuote, &h.sinaPortal, &h.sinaKLine,
                               &h.tencentQuote, &h.tencentChart})
            *s = host;
        h.delayedQuote = delayedHost();
        return std::make_shared<const config::MarketDataConfig>(settings);
    }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return main.transport(); }

    std::string mainHost() const { return hostOf(main); }
    std::string delayedHost() const { return hostOf(delayed); }

    // Waits for both servers' handlers before the fixture's state goes.
    void waitUntilIdle()
    {
        main.waitUntilIdle();
        delayed.waitUntilIdle();
    }

  private:
    static std::string hostOf(const FundSourceTestServer& server)
    {
        // The fund configuration points every fund host at the server: take its authority.
        const auto url = server.config().fundDetail("x");
        const auto start = url.find("//") + 2;
        return url.substr(start, url.find('/', start) - start);
    }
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
