#pragma once

#include <cstdint>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace lkx::marketdata::infrastructure {

// Request headers, sent in this order.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using Bytes = std::vector<std::uint8_t>;

// One GET of an address, answered as text or bytes whatever the HTTP status: the callers'
// parsers reject error pages. Blocking; a triggered stop token aborts the request and throws
// OperationCancelled. Failures of the network throw TransportError.
class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    // Text in the charset of the response's Content-Type, UTF-8 when it names none.
    virtual std::string getText(const std::string& url, const HttpHeaders& headers = {}, std::stop_token stop = {}) = 0;
    // The body exactly as received.
    virtual Bytes getBytes(const std::string& url, const HttpHeaders& headers, std::stop_token stop = {}) = 0;
    // Releases the client; later requests fail.
    virtual void close() = 0;
};

// A request that could not be completed. The message never contains the address, which may
// carry access tokens.
class TransportError : public std::runtime_error {
  public:
    enum class Kind { Network, Timeout, TooLarge, TooManyRedirects, Tls, InvalidRequest, Closed };

    TransportError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

} // namespace lkx::marketdata::infrastructure
