#include "app/services/NetworkService.h"

#include "marketdata/testsupport/LocalHttpServer.h"

#include <gtest/gtest.h>

using larkspur::NetworkError;
using larkspur::NetworkService;
using lkx::marketdata::infrastructure::TransportError;
using lkx::marketdata::testsupport::LocalHttpServer;

namespace {

std::string identity(const std::string& body)
{
    if (body.empty())
        throw std::runtime_error("empty body");
    return body;
}

NetworkError::Kind kindOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const NetworkError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no NetworkError";
    return NetworkError::Kind::Unknown;
}

} // namespace

TEST(NetworkService, RefusesAddressesThatDoNotParseWithoutSending)
{
    NetworkService network;
    for (const char* url : {"", "http://a b/c", "not a url", "file:///etc/passwd", "http:///nohost"}) {
        EXPECT_EQ(kindOf([&] { network.get<std::string>(url, identity); }), NetworkError::Kind::InvalidUrl) << url;
        EXPECT_EQ(kindOf([&] { network.getData(url, {}); }), NetworkError::Kind::InvalidUrl) << url;
    }
}

TEST(NetworkService, ChecksStatusAndDecodesJsonButGetDataTakesAnyBody)
{
    LocalHttpServer server;
    std::string seenAccept, seenAgent;
    server.server().Get("/missing", [&](const httplib::Request& req, httplib::Response& res) {
        seenAccept = req.get_header_value("Accept");
        seenAgent = req.get_header_value("User-Agent");
        res.status = 404;
        res.set_content(R"({"ok": true})", "application/json");
    });
    server.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.server().Get("/fine", [&](const httplib::Request& req, httplib::Response& res) {
        seenAgent = req.get_header_value("User-Agent");
        res.set_content("hello", "text/plain");
    });
    server.start();
    NetworkService network;

    try {
        network.get<std::string>(server.url("/missing"), identity);
        FAIL();
    } catch (const NetworkError& e) {
        EXPECT_EQ(e.kind(), NetworkError::Kind::HttpError);
        EXPECT_EQ(e.status(), 404);
        EXPECT_STREQ(e.what(), "httpError(404)");
    }
    EXPECT_EQ(seenAccept, "application/json");
    EXPECT_EQ(seenAgent, NetworkService::kUserAgent);

    const auto body = network.getData(server.url("/missing"), {});
    EXPECT_EQ(std::string(body.begin(), body.end()), R"({"ok": true})");

    EXPECT_EQ(kindOf([&] { network.get<std::string>(server.url("/empty"), identity); }),
              NetworkError::Kind::DecodingError);
    EXPECT_EQ(network.get<std::string>(server.url("/fine"), identity), "hello");

    network.getData(server.url("/fine"), {{"user-agent", "Larkspur-Test"}});
    EXPECT_EQ(seenAgent, "Larkspur-Test");
}

TEST(NetworkService, TransportFailuresStayTransportErrors)
{
    LocalHttpServer server;
    server.start();
    const std::string url = server.url("/gone");
    server.stop();
    NetworkService network;
    EXPECT_THROW(network.get<std::string>(url, identity), TransportError);
}
