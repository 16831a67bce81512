#include "app/services/NetworkService.h"

#include "core/common/Text.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/WorkerPool.h"

#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace larkspur {

namespace infra = lkx::marketdata::infrastructure;

namespace {
std::string kindName(NetworkError::Kind kind)
{
    switch (kind) {
    case NetworkError::Kind::HttpError:
        return "httpError";
    case NetworkError::Kind::DecodingError:
        return "decodingError";
    case NetworkError::Kind::Unknown:
        return "unknown";
    case NetworkError::Kind::InvalidUrl:
        return "invalidURL";
    case NetworkError::Kind::InvalidResponse:
        return "invalidResponse";
    }
    return "unknown";
}

std::string message(NetworkError::Kind kind, int status, const std::string& detail)
{
    if (kind == NetworkError::Kind::HttpError)
        return kindName(kind) + "(" + std::to_string(status) + ")";
    if (!detail.empty())
        return kindName(kind) + "(" + detail + ")";
    return kindName(kind);
}
} // namespace

NetworkError::NetworkError(Kind kind, int status, const std::string& detail)
    : std::runtime_error(message(kind, status, detail)), kind_(kind), status_(status)
{
}

NetworkService::NetworkService()
    : transport_(std::make_unique<infra::HttpClientTransport>(infra::HttpClientOptions{
          .connectTimeout = std::chrono::seconds(30), .totalTimeout = std::chrono::seconds(60)})),
      relay_(std::make_unique<QObject>())
{
}

NetworkService::~NetworkService()
{
    stop_.request_stop();
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return inFlight_ == 0; });
}

bool NetworkService::isValidUrl(const std::string& url)
{
    if (url.empty() || std::any_of(url.begin(), url.end(), [](unsigned char c) { return std::isspace(c) != 0; }))
        return false;
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() &&
           (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

std::string NetworkService::fetchJsonBody(const std::string& url, std::stop_token stop)
{
    if (!isValidUrl(url))
        throw NetworkError(NetworkError::Kind::InvalidUrl);
    const infra::HttpHeaders headers = {{"Accept", "application/json"}, {"User-Agent", kUserAgent}};
    const auto response = transport_->get(url, headers, stop);
    if (response.status <= 0)
        throw NetworkError(NetworkError::Kind::InvalidResponse);
    if (response.status < 200 || response.status > 299)
        throw NetworkError(NetworkError::Kind::HttpError, static_cast<int>(response.status));
    return std::string(response.body.begin(), response.body.end());
}

infra::Bytes NetworkService::getData(const std::string& url, const infra::HttpHeaders& headers, std::stop_token stop)
{
    if (!isValidUrl(url))
        throw NetworkError(NetworkError::Kind::InvalidUrl);
    infra::HttpHeaders all;
    const bool hasAgent = std::any_of(headers.begin(), headers.end(),
                                      [](const auto& h) { return lkx::common::asciiLower(h.first) == "user-agent"; });
    if (!hasAgent)
        all.emplace_back("User-Agent", kUserAgent);
    all.insert(all.end(), headers.begin(), headers.end());
    return transport_->get(url, all, stop).body;
}

void NetworkService::runAsync(QObject* context, std::function<void(std::stop_token)> work,
                              std::function<void(std::exception_ptr)> done)
{
    const std::stop_token stop = stop_.get_token();
    {
        std::lock_guard lock(mutex_);
        ++inFlight_;
    }
    QPointer<QObject> target(context);
    QObject* relay = relay_.get();
    (void)infra::WorkerPool::shared().submit(
        [this, relay, target, stop, work = std::move(work), done = std::move(done)]() mutable {
            std::exception_ptr failure;
            bool cancelled = false;
            try {
                work(stop);
            } catch (const infra::OperationCancelled&) {
                cancelled = true;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!cancelled && !stop.stop_requested()) {
                QMetaObject::invokeMethod(
                    relay,
                    [target, done = std::move(done), failure] {
                        if (target)
                            done(failure);
                    },
                    Qt::QueuedConnection);
            }
            std::lock_guard lock(mutex_);
            --inFlight_;
            drained_.notify_all();
            return true;
        });
}

QString NetworkService::describe(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

} // namespace larkspur
