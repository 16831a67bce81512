#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/tests/Fixture.h"
#include "marketdata/infrastructure/tests/LocalHttpServer.h"

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// A loopback fund archive serving dividend pages, for the dividend tests.
namespace lkx::marketdata::funddividend::testing {

using infrastructure::testing::fixture;

class DividendPageServer {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    DividendPageServer()
    {
        server_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                paths_.push_back(req.path);
                userAgents_.push_back(req.get_header_value("User-Agent"));
                referers_.push_back(req.get_header_value("Referer"));
                handler = handler_;
            }
            if (handler) {
                handler(req, res);
            } else {
                res.status = 404;
                res.set_content(fixture("error-page.html"), "text/html; charset=utf-8");
            }
        });
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        server_.server().set_keep_alive_max_count(1);
        server_.start();
    }

    // Every page answers what `handler` says.
    void answer(Handler handler)
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    void serve(std::string body, std::string contentType = "text/html; charset=utf-8")
    {
        answer([body = std::move(body), contentType = std::move(contentType)](
                   const httplib::Request&, httplib::Response& res) { res.set_content(body, contentType); });
    }

    void serveFixture(const std::string& name) { serve(fixture(name)); }

    std::size_t requests() const
    {
        std::lock_guard lock(mutex_);
        return paths_.size();
    }
    std::vector<std::string> paths() const
    {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    std::vector<std::string> userAgents() const
    {
        std::lock_guard lock(mutex_);
        return userAgents_;
    }
    std::vector<std::string> referers() const
    {
        std::lock_guard lock(mutex_);
        return referers_;
    }

    config::MarketDataConfig config() const
    {
        config::MarketDataSettings settings;
        settings.scheme = "http";
        settings.hosts.fundArchive = "127.0.0.1:" + std::to_string(server_.port());
        return config::MarketDataConfig(settings);
    }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return transport_; }

  private:
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<std::string> paths_;
    std::vector<std::string> userAgents_;
    std::vector<std::string> referers_;
    std::shared_ptr<infrastructure::HttpTransport> transport_ = std::make_shared<infrastructure::HttpClientTransport>();
    infrastructure::testing::LocalHttpServer server_;
};

} // namespace lkx::marketdata::funddividend::testing
