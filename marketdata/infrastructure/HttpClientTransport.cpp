#include "marketdata/infrastructure/HttpClientTransport.h"

#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/TextDecoder.h"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <mutex>

namespace lkx::marketdata::infrastructure {
namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isTokenChar(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Header lines built from outside text must not be able to start a new header.
std::string headerLine(const std::string& name, const std::string& value)
{
    if (name.empty())
        throw TransportError(TransportError::Kind::InvalidRequest, "请求头名称为空");
    for (char c : name)
        if (!isTokenChar(c))
            throw TransportError(TransportError::Kind::InvalidRequest, "请求头名称无效：" + name);
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            throw TransportError(TransportError::Kind::InvalidRequest, "请求头内容无效：" + name);
    // curl drops a header written "Name:" with nothing after it; "Name;" sends it empty.
    return value.empty() ? name + ";" : name + ": " + value;
}

struct Transfer {
    Bytes body;
    std::size_t cap = 0;
    bool tooLarge = false;
    std::stop_token stop;
};

std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->tooLarge = true;
        return 0;
    }
    t->body.insert(t->body.end(), reinterpret_cast<const std::uint8_t*>(data),
                   reinterpret_cast<const std::uint8_t*>(data) + n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

[[noreturn]] void throwFor(CURLcode code, const Transfer& transfer)
{
    using Kind = TransportError::Kind;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        throw TransportError(Kind::Timeout, "网络请求超时");
    case CURLE_FILESIZE_EXCEEDED:
        throw TransportError(Kind::TooLarge, "响应内容过大");
    case CURLE_WRITE_ERROR:
        if (transfer.tooLarge)
            throw TransportError(Kind::TooLarge, "响应内容过大");
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        throw TransportError(Kind::TooManyRedirects, "重定向次数过多");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        throw TransportError(Kind::InvalidRequest, "请求地址无效");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        throw TransportError(Kind::Tls, std::string("安全连接失败：") + curl_easy_strerror(code));
    default:
        break;
    }
    throw TransportError(Kind::Network, std::string("网络请求失败：") + curl_easy_strerror(code));
}

bool startsOverTls(std::string_view url)
{
    constexpr std::string_view kScheme = "https:";
    if (url.size() < kScheme.size())
        return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
            return false;
    return true;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

// The connection, DNS and TLS-session caches every request shares.
struct HttpClientTransport::Shared {
    CURLSH* handle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    Shared()
    {
        handle = curl_share_init();
        curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
    ~Shared() { curl_share_cleanup(handle); }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }
};

HttpClientTransport::HttpClientTransport(HttpClientOptions options) : options_(options)
{
    initCurlOnce();
    shared_ = std::make_unique<Shared>();
}

HttpClientTransport::~HttpClientTransport() = default;

void HttpClientTransport::close()
{
    closed_ = true;
}

std::string HttpClientTransport::getText(const std::string& url, const HttpHeaders& headers, std::stop_token stop)
{
    HttpResponse response = get(url, headers, std::move(stop));
    return decodeCharset(response.body, response.contentType ? charsetOf(*response.contentType) : std::nullopt);
}

Bytes HttpClientTransport::getBytes(const std::string& url, const HttpHeaders& headers, std::stop_token stop)
{
    return get(url, headers, std::move(stop)).body;
}

HttpResponse HttpClientTransport::get(const std::string& url, const HttpHeaders& headers, std::stop_token stop)
{
    if (closed_)
        throw TransportError(TransportError::Kind::Closed, "网络连接已关闭");
    throwIfStopRequested(stop);

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const auto& [name, value] : headers) {
        curl_slist* next = curl_slist_append(headerList.get(), headerLine(name, value).c_str());
        if (!next)
            throw std::bad_alloc();
        headerList.release();
        headerList.reset(next);
    }

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        throw std::bad_alloc();
    Transfer transfer;
    transfer.cap = options_.maxResponseBytes;
    transfer.stop = stop;

    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request that starts over TLS stays on it: a redirect to plain http would send its
    // headers, and carry the answer, in the clear.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, startsOverTls(url) ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options_.caBundlePath)
        curl_easy_setopt(h, CURLOPT_CAINFO, options_.caBundlePath->c_str());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxResponseBytes));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_SHARE, shared_->handle);
    if (headerList)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi)
        throw std::bad_alloc();
    curl_multi_add_handle(multi.get(), h);

    CURLcode result = CURLE_OK;
    bool cancelled = false;
    {
        // Wakes the poll below at once, so a cancelled caller is not held up to the next
        // progress callback.
        std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
        for (;;) {
            int running = 0;
            const CURLMcode mc = curl_multi_perform(multi.get(), &running);
            if (stop.stop_requested()) {
                cancelled = true;
                break;
            }
            if (mc != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
                    if (msg->msg == CURLMSG_DONE)
                        result = msg->data.result;
                break;
            }
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    curl_multi_remove_handle(multi.get(), h);

    if (cancelled || result == CURLE_ABORTED_BY_CALLBACK)
        throw OperationCancelled{};
    if (result != CURLE_OK)
        throwFor(result, transfer);

    HttpResponse response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    char* contentType = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        response.contentType = std::string(contentType);
    response.body = std::move(transfer.body);
    return response;
}

} // namespace lkx::marketdata::infrastructure
