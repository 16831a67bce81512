#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace lkx::marketdata::testsupport {

// A real HTTP server on 127.0.0.1 with an ephemeral port, running while the object lives.
class LocalHttpServer {
  public:
    LocalHttpServer() = default;
    ~LocalHttpServer() { stop(); }

    httplib::Server& server() { return server_; }

    void start()
    {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs, so wait for it.
        while (!server_.is_running())
            std::this_thread::yield();
    }

    void stop()
    {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace lkx::marketdata::testsupport
