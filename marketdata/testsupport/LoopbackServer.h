#pragma once

#include "marketdata/testsupport/LocalHttpServer.h"
#include "marketdata/testsupport/Sync.h"

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lkx::marketdata::testsupport {

// One request as the server saw it.
struct Request {
    std::string path{};
    std::string target{}; // path and query exactly as sent
    std::map<std::string, std::string> params{};
    httplib::Headers headers{}; // names compare without case

    // "<absent>" when the request did not carry it, so a check reads as one comparison.
    std::string param(const std::string& key) const;
    std::string header(const std::string& key) const;
    bool hasHeader(const std::string& key) const { return headers.find(key) != headers.end(); }
};

struct Answer {
    std::string body{};
    std::string contentType = "application/json; charset=utf-8";
    int status = 200;
};

inline Answer errorPage(int status = 502)
{
    return Answer{"<html><body>" + std::to_string(status) + " Bad Gateway</body></html>", "text/html", status};
}

// The outside services played by a real HTTP server on 127.0.0.1 with an ephemeral port. Each
// path answers what the test planted there (a 404 page otherwise) and every request is recorded.
// Latency is scripted with a gate every answer waits at, failures with error answers or a port
// nobody listens on. Connections close after each answer, so stopping never waits for a client's
// idle keep-alive connection.
class LoopbackServer {
  public:
    using Responder = std::function<Answer(const Request&)>;
    // For answers an Answer cannot express (redirects, chunks, raw headers).
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    // The server stops first and its handler threads are joined, so nothing still touches what
    // the handlers read while it is destroyed.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void serve(const std::string& path, Answer answer);
    void serve(const std::string& path, std::string body, std::string contentType = "application/json; charset=utf-8");
    void serveWith(const std::string& path, Responder responder);
    void route(const std::string& path, Handler handler);
    // Answers every path without a route of its own.
    void fallback(Handler handler);
    // Every answer waits at `gate` until the test opens it; none when null.
    void holdAnswers(std::shared_ptr<Gate> gate);

    std::vector<Request> requests() const;
    std::size_t count(const std::string& path) const;
    // Whether `count` requests have arrived within five seconds.
    bool awaitRequests(std::size_t count) const;
    void clearRequests();
    // Waits until no handler is running.
    void waitUntilIdle() const;

    int port() const { return server_.port(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    std::string url(const std::string& path) const { return server_.url(path); }

    // A port nobody listens on: requests to it fail in the transport.
    static int closedPort();

  private:
    void handle(const httplib::Request& req, httplib::Response& res);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int answering_ = 0;
    std::map<std::string, Handler> routes_;
    Handler fallback_;
    std::shared_ptr<Gate> hold_;
    std::vector<Request> requests_;
    LocalHttpServer server_;
};

} // namespace lkx::marketdata::testsupport
