#pragma once

#include "marketdata/infrastructure/HttpTransport.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace lkx::marketdata::infrastructure {

struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout{10'000};
    // The whole request, redirects included.
    std::chrono::milliseconds totalTimeout{30'000};
    long maxRedirects = 5;
    // Larger bodies (after decompression) fail the request.
    std::size_t maxResponseBytes = 16u * 1024u * 1024u;
    // A PEM file of the certificate authorities to trust instead of the system's (a test's own
    // local server); verification itself is never turned off.
    std::optional<std::string> caBundlePath{};
};

struct HttpResponse {
    long status = 0;
    std::optional<std::string> contentType{};
    Bytes body{};
};

// The transport on libcurl: redirects followed (http and https only, never from https to http,
// capped), TLS verified,
// gzip accepted, bounded time and size. Connections are reused across requests and threads.
class HttpClientTransport final : public HttpTransport {
  public:
    explicit HttpClientTransport(HttpClientOptions options = {});
    ~HttpClientTransport() override;
    HttpClientTransport(const HttpClientTransport&) = delete;
    HttpClientTransport& operator=(const HttpClientTransport&) = delete;

    std::string getText(const std::string& url, const HttpHeaders& headers = {}, std::stop_token stop = {}) override;
    Bytes getBytes(const std::string& url, const HttpHeaders& headers, std::stop_token stop = {}) override;
    void close() override;

    // The whole answer with its status and Content-Type.
    HttpResponse get(const std::string& url, const HttpHeaders& headers, std::stop_token stop = {});

  private:
    struct Shared;

    HttpClientOptions options_;
    std::unique_ptr<Shared> shared_;
    std::atomic<bool> closed_{false};
};

} // namespace lkx::marketdata::infrastructure
