#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/tests/Fixture.h"
#include "marketdata/testsupport/LoopbackServer.h"

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

// A loopback fund archive serving dividend pages, for the dividend tests.
namespace lkx::marketdata::funddividend::testing {

using infrastructure::testing::fixture;

// Every page answers what the test set; without an answer, the archive's error page with 404.
class DividendPageServer {
  public:
    using Handler = testsupport::LoopbackServer::Handler;

    DividendPageServer()
    {
        server_.fallback([](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(fixture("error-page.html"), "text/html; charset=utf-8");
        });
    }

    // Every page answers what `handler` says.
    void answer(Handler handler) { server_.fallback(std::move(handler)); }

    void serve(std::string body, std::string contentType = "text/html; charset=utf-8")
    {
        answer([body = std::move(body), contentType = std::move(contentType)](
                   const httplib::Request&, httplib::Response& res) { res.set_content(body, contentType); });
    }

    void serveFixture(const std::string& name) { serve(fixture(name)); }

    std::size_t requests() const { return server_.requests().size(); }
    std::vector<std::string> paths() const
    {
        return collect([](const testsupport::Request& r) { return r.path; });
    }
    std::vector<std::string> userAgents() const
    {
        return collect(
            [](const testsupport::Request& r) { return r.hasHeader("User-Agent") ? r.header("User-Agent") : ""; });
    }
    std::vector<std::string> referers() const
    {
        return collect([](const testsupport::Request& r) { return r.hasHeader("Referer") ? r.header("Referer") : ""; });
    }

    config::MarketDataConfig config() const
    {
        config::MarketDataSettings settings;
        settings.scheme = "http";
        settings.hosts.fundArchive = server_.host();
        return config::MarketDataConfig(settings);
    }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return transport_; }

  private:
    template <class Field> std::vector<std::string> collect(Field field) const
    {
        std::vector<std::string> out;
        for (const auto& r : server_.requests())
            out.push_back(field(r));
        return out;
    }

    std::shared_ptr<infrastructure::HttpTransport> transport_ = std::make_shared<infrastructure::HttpClientTransport>();
    testsupport::LoopbackServer server_;
};

} // namespace lkx::marketdata::funddividend::testing
