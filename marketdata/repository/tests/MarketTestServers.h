#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/tests/LocalHttpServer.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lkx::marketdata::repository::testing {

using provider::testing::CannedAnswer;
using provider::testing::SeenRequest;

// One outside host on a real HTTP server on 127.0.0.1: each path answers what the test planted
// (a 404 page otherwise), and every request is recorded. Connections close after each answer,
// so a client never waits on a connection the other host's server holds open.
class MarketHostServer {
  public:
    using Responder = std::function<CannedAnswer(const SeenRequest&)>;

    MarketHostServer()
    {
        server_.server().set_keep_alive_max_count(1);
        server_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            SeenRequest seen{req.path, req.target, {}, {}};
            for (const auto& [k, v] : req.params)
                seen.params[k] = v;
            for (const auto& [k, v] : req.headers)
                seen.headers.emplace(k, v);
            Responder responder;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(seen);
                auto it = routes_.find(req.path);
                if (it != routes_.end())
                    responder = it->second;
                ++answering_;
            }
            CannedAnswer answer{"<html>404 Not Found</html>", "text/html", 404};
            try {
                if (responder)
                    answer = responder(seen);
            } catch (...) {
                answer = CannedAnswer{"<html>500</html>", "text/html", 500};
            }
            {
                std::lock_guard lock(mutex_);
                --answering_;
            }
            idle_.notify_all();
            res.status = answer.status;
            res.set_content(answer.body, answer.contentType);
        });
        server_.start();
    }

    void serve(const std::string& path, CannedAnswer answer)
    {
        serveWith(path, [answer](const SeenRequest&) { return answer; });
    }
    void serveWith(const std::string& path, Responder responder)
    {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(responder);
    }
    std::vector<SeenRequest> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void waitUntilIdle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return answering_ == 0; });
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

  private:
    infrastructure::testing::LocalHttpServer server_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int answering_ = 0;
    std::map<std::string, Responder> routes_;
    std::vector<SeenRequest> requests_;
};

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
