#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/tests/Fixture.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/testsupport/LoopbackServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lkx::marketdata::provider::quotetest {

using infrastructure::testing::fixture;

// The line of a fixture's quote list that carries `symbol`.
inline std::string fixtureLine(const std::string& name, const std::string& symbol)
{
    const std::string text = fixture(name);
    const auto line = findSymbolLine(text, symbol);
    if (!line)
        throw std::runtime_error("fixture has no line for " + symbol);
    return std::string(*line);
}

// UTF-8 text as the portals send it.
inline std::string toGb18030(const std::string& utf8)
{
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no GB18030 converter");
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const auto rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        throw std::runtime_error("text has no GB18030 form");
    out.resize(out.size() - outLeft);
    return out;
}

// The context of the ParseFailed that `call` throws; fails the test for anything else.
template <class F> std::string parseFailure(F&& call)
{
    try {
        call();
    } catch (const error::MarketDataError::ParseFailed& e) {
        return e.context();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected failure: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no failure";
    return {};
}

struct SeenRequest {
    std::string host;   // "live", "history", "delayed" or "portal"
    std::string target; // path and query exactly as sent
    std::string referer;
};

// Three loopback servers standing in for the quote services: "live" (Eastmoney live quotes, Sina
// and Tencent), "history" (Eastmoney K lines) and "delayed" (Eastmoney's delayed mirror). Each
// request is recorded with its host, in arrival order across the three, and answered by the
// handler the test installs.
class QuoteServices {
  public:
    using Handler = std::function<void(const std::string& host, const httplib::Request&, httplib::Response&)>;

    QuoteServices()
    {
        install(live_, "live");
        install(history_, "history");
        install(delayed_, "delayed");
    }

    void answer(Handler handler)
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    std::vector<SeenRequest> seen() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    config::MarketDataSettings settings() const
    {
        config::MarketDataSettings s;
        s.scheme = "http";
        const std::string live = "127.0.0.1:" + std::to_string(live_.port());
        auto& h = s.hosts;
        h.liveQuote = live;
        h.quoteHistory = "127.0.0.1:" + std::to_string(history_.port());
        h.delayedQuote = "127.0.0.1:" + std::to_string(delayed_.port());
        h.sinaQuote = live;
        h.sinaPortal = "finance.sina.com.cn";
        h.sinaKLine = live;
        h.tencentQuote = live;
        h.tencentChart = live;
        return s;
    }

    std::shared_ptr<const config::MarketDataConfig> config() const
    {
        return std::make_shared<const config::MarketDataConfig>(settings(), [] { return std::int64_t{1714958400000}; });
    }

    // The live host replaced by a port nobody listens on, so its requests fail in the transport.
    std::shared_ptr<const config::MarketDataConfig> configWithLiveDown() const
    {
        auto s = settings();
        s.hosts.liveQuote = "127.0.0.1:" + std::to_string(closedPort());
        return std::make_shared<const config::MarketDataConfig>(s, [] { return std::int64_t{1714958400000}; });
    }

    static std::shared_ptr<infrastructure::HttpTransport> transport()
    {
        infrastructure::HttpClientOptions options;
        options.connectTimeout = std::chrono::milliseconds(2000);
        options.totalTimeout = std::chrono::milliseconds(5000);
        return std::make_shared<infrastructure::HttpClientTransport>(options);
    }

  private:
    static int closedPort() { return testsupport::LoopbackServer::closedPort(); }

    void install(testsupport::LoopbackServer& server, std::string host)
    {
        server.fallback([this, host](const httplib::Request& req, httplib::Response& res) {
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                seen_.push_back({host, req.target, req.get_header_value("Referer")});
                handler = handler_;
            }
            if (handler)
                handler(host, req, res);
            else
                res.status = 404;
        });
    }

    // Declared before the servers, which stop first.
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<SeenRequest> seen_;
    testsupport::LoopbackServer live_;
    testsupport::LoopbackServer history_;
    testsupport::LoopbackServer delayed_;
};

} // namespace lkx::marketdata::provider::quotetest
