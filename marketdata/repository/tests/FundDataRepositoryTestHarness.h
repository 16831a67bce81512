#pragma once

#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"
#include "marketdata/repository/FundDataRepository.h"
#include "marketdata/repository/tests/RepositoryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The fund services played by a loopback server, a hand-moved clock shared by the repository and
// its memory cache, and the diagnostic lines the repository writes.
namespace lkx::marketdata::repository::funddatatest {

using provider::testing::CannedAnswer;
using provider::testing::FundSourceTestServer;
using provider::testing::SeenRequest;

inline constexpr const char* kMobileNav = "/FundMNewApi/FundMNBasicInformation";
inline constexpr const char* kLinkedEtf = "/FundMNewApi/FundMNInverstPosition";
inline constexpr const char* kFundSearch = "/FundSearch/api/FundSearchAPI.ashx";
inline constexpr const char* kIndexSearch = "/api/suggest/get";
inline constexpr const char* kOverseas = "/overseasapi/OpenApiHander.ashx";

inline std::string scriptPath(const std::string& code)
{
    return "/pingzhongdata/" + code + ".js";
}
inline std::string danjuanNavPath(const std::string& code)
{
    return "/djapi/fund/nav/history/" + code;
}
inline std::string danjuanDetailPath(const std::string& code)
{
    return "/djapi/fund/" + code;
}

// A fixture of this package's tests/data/funddata.
inline std::string data(const std::string& name)
{
    return provider::testing::fixture("funddata/" + name);
}
// A fixture of the fund sources' own tests.
inline std::string providerData(const std::string& name)
{
    return testing::providerFixture(name);
}

inline CannedAnswer json(std::string body)
{
    return CannedAnswer{std::move(body)};
}
inline CannedAnswer errorPage()
{
    return CannedAnswer{"<html><body>502 Bad Gateway</body></html>", "text/html", 502};
}

// 2024-05-20 10:00 in Shanghai.
inline constexpr std::int64_t kStartMillis = 1'716'170'400'000;

class DiagnosticCapture {
  public:
    DiagnosticCapture()
    {
        infrastructure::setDiagnosticSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~DiagnosticCapture() { infrastructure::setDiagnosticSink({}); }
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct HarnessOptions {
    bool withCapabilityRepository = false;
    std::shared_ptr<infrastructure::FileStore> fileStore = nullptr;
    // Changes the loopback settings, e.g. to point one host at a closed port.
    std::function<void(config::MarketDataSettings&)> adjust = {};
};

class Harness {
  public:
    explicit Harness(HarnessOptions options = {})
    {
        config::MarketDataSettings settings = server.config().settings();
        if (options.adjust)
            options.adjust(settings);
        const config::MarketDataConfig config(settings);
        auto clockCell = now;
        FundDataRepository::Clock clock = [clockCell] { return clockCell->load(); };
        cache = std::make_shared<cache::MarketDataCache>(clock);
        auto sources = makeRepositorySources(server.transport(), config, clock);
        if (options.withCapabilityRepository)
            capability = std::make_shared<HkFundCapabilityRepository>(sources.hkFundCapability, cache, nullptr, clock);
        repo = std::make_unique<FundDataRepository>(sources.fundData, cache, capability, options.fileStore, clock);
    }

    // The answers held by cancellingResponder go out only now, after every cancelled call has returned.
    ~Harness() { cancelGate->open(); }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Triggers `stop` and holds the answer until the harness ends: a call that returns before
    // then has seen the cancellation.
    FundSourceTestServer::Responder cancellingResponder(std::stop_source stop)
    {
        return [stop, gate = cancelGate](const SeenRequest&) mutable {
            stop.request_stop();
            gate->pass();
            return errorPage();
        };
    }

    void advanceMillis(std::int64_t ms) { *now += ms; }
    void advanceSeconds(std::int64_t s) { *now += s * 1000; }
    std::int64_t millis() const { return now->load(); }

    std::size_t count(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    std::size_t total() const { return server.requests().size(); }

    // Mobile API answers by requested code; unknown codes get an error page.
    void serveMobile(std::map<std::string, std::string> bodies)
    {
        server.serveWith(kMobileNav, [bodies = std::move(bodies)](const SeenRequest& r) {
            auto it = r.params.find("FCODE");
            if (it == r.params.end())
                return errorPage();
            auto body = bodies.find(it->second);
            return body == bodies.end() ? errorPage() : json(body->second);
        });
    }

    // The overseas API: the directory for the fund-list method, `navBody` for the NAV method.
    void serveOverseas(std::optional<std::string> directoryBody, std::optional<std::string> navBody)
    {
        server.serveWith(kOverseas, [directoryBody, navBody](const SeenRequest& r) {
            auto m = r.params.find("m");
            const std::string method = m == r.params.end() ? "" : m->second;
            if (method == "MethodFundList" && directoryBody)
                return json(*directoryBody);
            if (method == "MethodJZ" && navBody)
                return json(*navBody);
            return errorPage();
        });
    }

    std::size_t overseasNavCount() const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests()) {
            auto m = r.params.find("m");
            n += r.path == kOverseas && m != r.params.end() && m->second == "MethodJZ" ? 1 : 0;
        }
        return n;
    }

    FundSourceTestServer server;
    std::shared_ptr<testsupport::Gate> cancelGate = std::make_shared<testsupport::Gate>();
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(kStartMillis);
    std::shared_ptr<cache::MarketDataCache> cache;
    std::shared_ptr<HkFundCapabilityRepository> capability;
    std::unique_ptr<FundDataRepository> repo;
};

} // namespace lkx::marketdata::repository::funddatatest
