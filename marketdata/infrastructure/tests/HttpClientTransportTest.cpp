#include "marketdata/infrastructure/HttpClientTransport.h"

#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/testsupport/LocalHttpServer.h"
#include "marketdata/testsupport/Sync.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace lkx::marketdata::infrastructure {
namespace {

using namespace std::chrono_literals;

const std::string kGbBody = "\xBB\xF9\xBD\xF0\xB9\xC0\xD6\xB5"; // 基金估值 in GB18030

class HttpClientTransportTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        auto& s = server_.server();
        s.Get("/echo-headers", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            seen_ = req.headers;
            res.set_content("ok", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            release_.pass();
            res.set_content("late", "text/plain");
        });
        s.Get(R"(/loop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("/loop/" + std::to_string(std::stoi(req.matches[1]) + 1));
        });
        s.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
        s.Get("/final",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("arrived", "text/plain"); });
        s.Get("/to-ftp",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/file"); });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>没有这个页面</html>", "text/html; charset=utf-8");
        });
        s.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kGbBody, "text/plain; charset=GBK");
        });
        s.Get("/gb-no-charset", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kGbBody, "application/javascript");
        });
        s.Get("/utf8-no-charset",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("净值", "text/plain"); });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        s.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("first chunk", 11);
                    firstChunkSent_.notify();
                    return true;
                }
                release_.pass();
                sink.done();
                return true;
            });
        });
        server_.start();
    }

    void TearDown() override
    {
        release_.open();
        server_.stop();
    }

    httplib::Headers seenHeaders()
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    testsupport::LocalHttpServer server_;
    std::mutex mutex_;
    httplib::Headers seen_;
    // Slow answers hold here until the test ends.
    testsupport::Gate release_;
    // Reached once the stream's first chunk is out.
    testsupport::Signal firstChunkSent_;
};

TEST_F(HttpClientTransportTest, SendsTheGivenHeadersInOrderAndNothingElseOfItsOwn)
{
    HttpClientTransport transport;
    EXPECT_EQ(
        transport.getText(server_.url("/echo-headers"), {{"Referer", "https://ref.example/"}, {"User-Agent", "UA 1"}}),
        "ok");
    auto headers = seenHeaders();
    EXPECT_EQ(headers.find("Referer")->second, "https://ref.example/");
    EXPECT_EQ(headers.find("User-Agent")->second, "UA 1");
    EXPECT_NE(headers.find("Accept-Encoding")->second.find("gzip"), std::string::npos);

    transport.getText(server_.url("/echo-headers"));
    headers = seenHeaders();
    EXPECT_EQ(headers.count("Referer"), 0u);
    EXPECT_EQ(headers.count("User-Agent"), 0u);
}

TEST_F(HttpClientTransportTest, RefusesHeaderValuesThatWouldStartAnotherHeader)
{
    HttpClientTransport transport;
    try {
        transport.getText(server_.url("/echo-headers"), {{"Referer", "x\r\nCookie: a=b"}});
        FAIL() << "expected a refusal";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::InvalidRequest);
    }
}

TEST_F(HttpClientTransportTest, TimesOutOnASlowServer)
{
    HttpClientOptions options;
    options.totalTimeout = 300ms;
    HttpClientTransport transport(options);
    const auto start = std::chrono::steady_clock::now();
    try {
        transport.getText(server_.url("/slow"));
        FAIL() << "expected a time-out";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::Timeout);
        EXPECT_EQ(std::string(e.what()).find("127.0.0.1"), std::string::npos) << "no address in messages";
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(HttpClientTransportTest, FollowsRedirectsUpToTheCapOverHttpOnly)
{
    HttpClientOptions options;
    options.maxRedirects = 3;
    HttpClientTransport transport(options);
    EXPECT_EQ(transport.getText(server_.url("/hop")), "arrived");
    try {
        transport.getText(server_.url("/loop/0"));
        FAIL() << "expected the redirect cap";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::TooManyRedirects);
    }
    try {
        transport.getText(server_.url("/to-ftp"));
        FAIL() << "expected the ftp redirect to be refused";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::InvalidRequest);
    }
}

// A certificate for 127.0.0.1 signed by its own key, trusted by the transport under test alone.
class LocalTlsIdentity {
  public:
    LocalTlsIdentity()
    {
        key_ = EVP_EC_gen("P-256");
        cert_ = X509_new();
        X509_set_version(cert_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME* name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert_, name);
        addExtension(NID_subject_alt_name, "IP:127.0.0.1");
        addExtension(NID_basic_constraints, "critical,CA:TRUE");
        X509_sign(cert_, key_, EVP_sha256());

        pemPath_ = std::filesystem::temp_directory_path() /
                   ("lkx-local-ca-" + std::to_string(std::random_device{}()) + ".pem");
        BIO* out = BIO_new_file(pemPath_.c_str(), "w");
        PEM_write_bio_X509(out, cert_);
        BIO_free(out);
    }
    ~LocalTlsIdentity()
    {
        std::filesystem::remove(pemPath_);
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    LocalTlsIdentity(const LocalTlsIdentity&) = delete;
    LocalTlsIdentity& operator=(const LocalTlsIdentity&) = delete;

    X509* certificate() const { return cert_; }
    EVP_PKEY* key() const { return key_; }
    std::string pemPath() const { return pemPath_.string(); }

  private:
    void addExtension(int nid, const char* value)
    {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert_, cert_, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert_, ext, -1);
        X509_EXTENSION_free(ext);
    }

    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
    std::filesystem::path pemPath_;
};

// An answer over TLS once redirected the request to plain http, headers and all.
TEST_F(HttpClientTransportTest, NeverFollowsARedirectFromHttpsToHttp)
{
    LocalTlsIdentity identity;
    httplib::SSLServer tls(identity.certificate(), identity.key());
    ASSERT_TRUE(tls.is_valid());
    const std::string plainFinal = server_.url("/echo-headers");
    tls.Get("/to-http", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plainFinal); });
    tls.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
    tls.Get("/final", [](const httplib::Request&, httplib::Response& res) { res.set_content("safe", "text/plain"); });
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { tls.listen_after_bind(); });
    while (!tls.is_running())
        std::this_thread::yield();
    const std::string origin = "https://127.0.0.1:" + std::to_string(port);

    HttpClientOptions options;
    options.caBundlePath = identity.pemPath();
    HttpClientTransport transport(options);
    // Within TLS a redirect is followed: the loopback identity works.
    EXPECT_EQ(transport.getText(origin + "/hop"), "safe");
    try {
        transport.getText(origin + "/to-http", {{"Referer", "https://example.invalid/"}});
        ADD_FAILURE() << "expected the downgrade to be refused";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::InvalidRequest);
    }
    EXPECT_TRUE(seenHeaders().empty()) << "the plain server was never asked";

    tls.stop();
    serving.join();
}

TEST_F(HttpClientTransportTest, ErrorPagesAreAnswersNotFailures)
{
    HttpClientTransport transport;
    EXPECT_EQ(transport.getText(server_.url("/missing")), "<html>没有这个页面</html>");
    const auto response = transport.get(server_.url("/missing"), {});
    EXPECT_EQ(response.status, 404);
}

TEST_F(HttpClientTransportTest, DecodesTextInTheCharsetOfTheResponse)
{
    HttpClientTransport transport;
    EXPECT_EQ(transport.getText(server_.url("/gbk")), "基金估值");
    EXPECT_EQ(transport.getText(server_.url("/utf8-no-charset")), "净值");
    // Without a charset the body is read as UTF-8; the bytes decoded as GB18030 give the text.
    EXPECT_NE(transport.getText(server_.url("/gb-no-charset")), "基金估值");
    const Bytes bytes = transport.getBytes(server_.url("/gb-no-charset"), {});
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kGbBody);
    EXPECT_EQ(createPlatformTextDecoder()->decode(bytes, TextEncoding::GB18030), "基金估值");
}

TEST_F(HttpClientTransportTest, RefusesBodiesAboveTheSizeCap)
{
    HttpClientOptions options;
    options.maxResponseBytes = 1000;
    HttpClientTransport transport(options);
    try {
        transport.getBytes(server_.url("/big"), {});
        FAIL() << "expected the size cap";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::TooLarge);
    }
}

TEST_F(HttpClientTransportTest, CancellationMidTransferEndsPromptlyAsCancellation)
{
    HttpClientTransport transport;
    std::stop_source stop;
    auto call = std::async(std::launch::async,
                           [&] { return transport.getBytes(server_.url("/stream"), {}, stop.get_token()); });
    ASSERT_TRUE(firstChunkSent_.await());
    const auto start = std::chrono::steady_clock::now();
    stop.request_stop();
    EXPECT_THROW(call.get(), OperationCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST_F(HttpClientTransportTest, AnAlreadyCancelledCallSendsNothing)
{
    HttpClientTransport transport;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(transport.getText(server_.url("/echo-headers"), {}, stop.get_token()), OperationCancelled);
    EXPECT_TRUE(seenHeaders().empty());
}

TEST_F(HttpClientTransportTest, ClosedTransportRefusesRequests)
{
    HttpClientTransport transport;
    transport.close();
    try {
        transport.getText(server_.url("/echo-headers"));
        FAIL() << "expected a refusal";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::Closed);
    }
}

TEST(HttpClientTransport, ConnectionRefusedIsANetworkFailure)
{
    int port = 0;
    {
        testsupport::LocalHttpServer probe;
        probe.start();
        port = probe.port();
    }
    HttpClientTransport transport;
    try {
        transport.getText("http://127.0.0.1:" + std::to_string(port) + "/x?token=secret");
        FAIL() << "expected a failure";
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::Network);
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }
}

} // namespace
} // namespace lkx::marketdata::infrastructure
