#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/tests/Fixture.h"
#include "marketdata/infrastructure/tests/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace lkx::marketdata::provider::testing {

using infrastructure::testing::fixture;

struct CannedAnswer {
    std::string body{};
    std::string contentType = "application/json; charset=utf-8";
    int status = 200;
};

struct SeenRequest {
    std::string path{};
    std::string target{};
    std::map<std::string, std::string> params{};
    std::multimap<std::string, std::string> headers{};
};

// The outside services played by a real HTTP server on 127.0.0.1: every host of the endpoint
// configuration points at it, and each path answers what the test planted. Requests are recorded.
class FundSourceTestServer {
  public:
    using Responder = std::function<CannedAnswer(const SeenRequest&)>;

    FundSourceTestServer()
    {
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
            CannedAnswer answer;
            try {
                answer = responder ? responder(seen) : CannedAnswer{"<html>404 Not Found</html>", "text/html", 404};
            } catch (...) {
                doneAnswering();
                throw;
            }
            doneAnswering();
            res.status = answer.status;
            res.set_content(answer.body, answer.contentType);
        });
        server_.start();
    }

    // The server stops first, its handler threads joined, so no responder still touches the
    // members below while they are destroyed.
    ~FundSourceTestServer() { server_.stop(); }
    FundSourceTestServer(const FundSourceTestServer&) = delete;
    FundSourceTestServer& operator=(const FundSourceTestServer&) = delete;

    // Waits until no responder is running: a fixture calls it before the members its responders
    // read are destroyed.
    void waitUntilIdle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return answering_ == 0; });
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

    // Every endpoint on this server, over plain http.
    config::MarketDataConfig config() const
    {
        const std::string host = "127.0.0.1:" + std::to_string(server_.port());
        config::MarketDataSettings settings;
        auto& h = settings.hosts;
        for (std::string* s : {&h.fundData, &h.fundArchive, &h.fundNavApi, &h.mobileFundApi, &h.fundSearch,
                               &h.indexSearch, &h.overseasFundApi, &h.danjuan})
            *s = host;
        settings.scheme = "http";
        return config::MarketDataConfig(settings);
    }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return transport_; }

  private:
    // Notified under the lock: once waitUntilIdle has seen the count reach zero, the server
    // thread no longer touches the condition variable, which the destructor may then destroy.
    void doneAnswering()
    {
        std::lock_guard lock(mutex_);
        --answering_;
        idle_.notify_all();
    }

    infrastructure::testing::LocalHttpServer server_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int answering_ = 0;
    std::map<std::string, Responder> routes_;
    std::vector<SeenRequest> requests_;
    std::shared_ptr<infrastructure::HttpTransport> transport_ = std::make_shared<infrastructure::HttpClientTransport>();
};

} // namespace lkx::marketdata::provider::testing
