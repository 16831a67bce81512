#pragma once

#include "marketdata/infrastructure/HttpTransport.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace lkx::marketdata::infrastructure {
class HttpClientTransport;
}

namespace larkspur {

// A failed request of the app's own web calls. Transport failures (no connection, time-out, TLS)
// stay the transport's TransportError.
class NetworkError : public std::runtime_error {
  public:
    enum class Kind { HttpError, DecodingError, Unknown, InvalidUrl, InvalidResponse };

    NetworkError(Kind kind, int status = 0, const std::string& detail = {});
    Kind kind() const { return kind_; }
    int status() const { return status_; }

  private:
    Kind kind_;
    int status_;
};

// Plain GETs to the web services the core does not serve (the holiday calendar), on the core's
// HTTP transport: 30 s to connect, 60 s for the whole request. The blocking calls run on the shared
// worker pool; `getAsync` hands the result back to the GUI thread.
class NetworkService {
  public:
    static constexpr const char* kUserAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36";

    NetworkService();
    ~NetworkService();

    // The body of a 2xx answer to a JSON request, handed to `decode`; any exception of `decode`
    // becomes a decoding error.
    template <class T>
    T get(const std::string& url, const std::function<T(const std::string&)>& decode, std::stop_token stop = {})
    {
        const std::string body = fetchJsonBody(url, stop);
        try {
            return decode(body);
        } catch (const std::exception& e) {
            throw NetworkError(NetworkError::Kind::DecodingError, 0, e.what());
        }
    }

    // The body whatever the status; the given headers replace the defaults of the same name.
    lkx::marketdata::infrastructure::Bytes getData(const std::string& url,
                                                   const lkx::marketdata::infrastructure::HttpHeaders& headers,
                                                   std::stop_token stop = {});

    // Runs `work` on a worker and then `done` on the GUI thread with the failure, if any; `done` is
    // dropped when `context` is gone by then. The service stops and waits for its workers when it
    // is destroyed.
    void runAsync(QObject* context, std::function<void(std::stop_token)> work,
                  std::function<void(std::exception_ptr)> done);

    static bool isValidUrl(const std::string& url);
    // "httpError(503)", "decodingError(...)", or the failure's own message.
    static QString describe(std::exception_ptr failure);

  private:
    std::string fetchJsonBody(const std::string& url, std::stop_token stop);

    std::unique_ptr<lkx::marketdata::infrastructure::HttpClientTransport> transport_;
    std::stop_source stop_;
    // Results come back through this object, which lives on the GUI thread as long as the service.
    std::unique_ptr<QObject> relay_;
    std::mutex mutex_;
    std::condition_variable drained_;
    int inFlight_ = 0;
};

} // namespace larkspur
