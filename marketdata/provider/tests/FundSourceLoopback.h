#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/tests/Fixture.h"
#include "marketdata/infrastructure/tests/LocalHttpServer.h"

#include <httplib.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// A loopback server for the fund sources' end-to-end tests: every host of the configuration
// points at it, each path answers what the test set, and every request is recorded.
namespace lkx::marketdata::provider::sourcetest {

using infrastructure::testing::fixture;

struct SeenRequest {
    std::string path;
    httplib::Params params;
    httplib::Headers headers;

    std::string param(const std::string& key) const
    {
        auto it = params.find(key);
        return it == params.end() ? std::string("<absent>") : it->second;
    }
    bool hasHeader(const std::string& key) const { return headers.find(key) != headers.end(); }
    std::string header(const std::string& key) const
    {
        auto it = headers.find(key);
        return it == headers.end() ? std::string("<absent>") : it->second;
    }
};

class LoopbackSource {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackSource()
    {
        server_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                seen_.push_back(SeenRequest{req.path, req.params, req.headers});
                auto it = routes_.find(req.path);
                if (it != routes_.end())
                    handler = it->second;
            }
            if (handler) {
                handler(req, res);
            } else {
                res.status = 404;
                res.set_content("<html><body>404 Not Found</body></html>", "text/html");
            }
        });
        // One request per connection: the transport's idle connections would otherwise hold the
        // server's shutdown for its keep-alive time-out.
        server_.server().set_keep_alive_max_count(1);
        server_.start();
    }

    void route(const std::string& path, Handler handler)
    {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(handler);
    }

    void serve(const std::string& path, std::string body, std::string contentType = "application/json; charset=utf-8")
    {
        route(path, [body = std::move(body), contentType = std::move(contentType)](
                        const httplib::Request&, httplib::Response& res) { res.set_content(body, contentType); });
    }

    std::vector<SeenRequest> seen() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return transport_; }

    config::MarketDataConfig config() const { return configFor("127.0.0.1:" + std::to_string(server_.port())); }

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

    // Declared before the server, so the server stops before what its handler touches is gone.
    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::vector<SeenRequest> seen_;
    std::shared_ptr<infrastructure::HttpTransport> transport_ = std::make_shared<infrastructure::HttpClientTransport>();
    infrastructure::testing::LocalHttpServer server_;
};

} // namespace lkx::marketdata::provider::sourcetest
