#pragma once

#include "marketdata/facade/MarketDataFacade.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/repository/tests/QuoteTestServer.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>

namespace lkx::marketdata::facade::testing {

using repository::testing::ManualClock;
using repository::testing::PlayedQuote;
using repository::testing::QuoteService;
using repository::testing::QuoteTestServer;

// 2024-05-20 (a Monday) 10:00 in Shanghai.
inline constexpr std::int64_t kStartMillis = 1'716'170'400'000;
inline constexpr const char* kMobileNav = "/FundMNewApi/FundMNBasicInformation";
inline constexpr const char* kLinkedEtf = "/FundMNewApi/FundMNInverstPosition";
inline constexpr const char* kFundSearch = "/FundSearch/api/FundSearchAPI.ashx";
inline constexpr const char* kIndexSearch = "/api/suggest/get";

// A file of this package's tests/data.
inline std::string data(const std::string& name)
{
    return infrastructure::testing::fixture(name);
}
// A file of another market-data package's tests/data.
inline std::string packageData(const std::string& package, const std::string& name)
{
    return infrastructure::testing::fixture("../../../" + package + "/tests/data/" + name);
}

struct BenchOptions {
    bool withFiles = true;
    std::int64_t startMillis = kStartMillis;
    // Every outside service refuses connections.
    bool unreachableServices = false;
    std::size_t maxValuationFetchesInFlight = 8;
};

// One facade over the real repositories, every outside service played by loopback servers, a
// hand-moved clock shared with the memory cache, and a disk-cache folder of its own.
class FacadeBench {
  public:
    explicit FacadeBench(BenchOptions options = {})
        : clock(options.startMillis),
          folder_(std::filesystem::temp_directory_path() / ("lkx-facade-" + std::to_string(std::random_device{}())))
    {
        server.route(kMobileNav, [this](const httplib::Request& req, httplib::Response& res) {
            onMobileRequest();
            res.set_content(mobileAnswer(req.get_param_value("FCODE")), "application/json; charset=utf-8");
        });
        if (options.withFiles)
            files = std::make_shared<infrastructure::DiskFileStore>(folder_);
        MarketDataFacadeOptions facadeOptions;
        facadeOptions.graph.config = options.unreachableServices ? unreachableConfig() : server.config();
        facadeOptions.graph.nowEpochMillis = clock.fn();
        facadeOptions.graph.pause = [](std::int64_t, std::stop_token) {};
        facadeOptions.maxValuationFetchesInFlight = options.maxValuationFetchesInFlight;
        facade = std::make_unique<MarketDataFacade>(server.transport(), files, cache, facadeOptions);
    }

    ~FacadeBench()
    {
        releaseMobile();
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // The mobile fund API knows the fund with this NAV day ("yyyy-MM-dd").
    void playFund(const std::string& code, const std::string& navDate, const std::string& nav = "1.2345")
    {
        std::lock_guard lock(mutex_);
        funds_[code] = {navDate, nav};
    }

    // Mobile API requests wait at the server until `inFlight` of them are there together (or every
    // expected one has arrived), so a test sees how many the facade keeps in flight at most.
    void gateMobile(int inFlight, int expected)
    {
        std::lock_guard lock(mutex_);
        gateWidth_ = inFlight;
        gateExpected_ = expected;
    }
    // Whether `count` mobile API requests have arrived within a few seconds.
    bool awaitMobileArrivals(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return arrived_ >= count; });
    }
    int mostMobileInFlight() const
    {
        std::lock_guard lock(mutex_);
        return mostInFlight_;
    }

    int requestsTo(const std::string& path) const
    {
        const auto paths = server.otherPaths();
        return static_cast<int>(std::count(paths.begin(), paths.end(), path));
    }
    int requestsStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& p : server.otherPaths())
            n += p.starts_with(prefix) ? 1 : 0;
        return n;
    }

    const std::filesystem::path& folder() const { return folder_; }

    QuoteTestServer server;
    ManualClock clock;
    std::shared_ptr<cache::MarketDataCache> cache = std::make_shared<cache::MarketDataCache>(clock.fn());
    std::shared_ptr<infrastructure::FileStore> files;
    std::unique_ptr<MarketDataFacade> facade;

  private:
    static config::MarketDataConfig unreachableConfig()
    {
        config::MarketDataSettings settings;
        settings.scheme = "http";
        auto& h = settings.hosts;
        for (std::string* host :
             {&h.fundData, &h.fundArchive, &h.fundNavApi, &h.mobileFundApi, &h.fundSearch, &h.indexSearch, &h.liveQuote,
              &h.quoteHistory, &h.delayedQuote, &h.limitPool, &h.overseasFundApi, &h.danjuan, &h.sinaQuote,
              &h.sinaPortal, &h.sinaKLine, &h.tencentQuote, &h.tencentChart, &h.makerWeb})
            *host = "127.0.0.1:1";
        return config::MarketDataConfig(settings);
    }

    void onMobileRequest()
    {
        std::unique_lock lock(mutex_);
        ++arrived_;
        ++inFlight_;
        mostInFlight_ = std::max(mostInFlight_, inFlight_);
        changed_.notify_all();
        if (gateWidth_ > 0)
            // Bounded so that a wrong count ends the test instead of hanging it.
            changed_.wait_for(lock, std::chrono::seconds(10),
                              [&] { return released_ || inFlight_ >= gateWidth_ || arrived_ >= gateExpected_; });
        --inFlight_;
    }

    void releaseMobile()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    std::string mobileAnswer(const std::string& code)
    {
        std::lock_guard lock(mutex_);
        auto it = funds_.find(code);
        if (it == funds_.end())
            return "{\"Datas\":null,\"ErrCode\":0}";
        return "{\"Datas\":{\"FCODE\":\"" + code + "\",\"SHORTNAME\":\"F" + code +
               "\",\"FTYPE\":\"混合型-偏股\",\"FUNDTYPE\":\"002\",\"ISEXCHG\":\"0\",\"LISTTEXCH\":\"\",\"FSRQ\":\"" +
               it->second.first + "\",\"DWJZ\":\"" + it->second.second +
               "\",\"RZDF\":\"0.10\",\"INDEXCODE\":\"--\",\"INDEXNAME\":\"--\",\"INDEXTEXCH\":\"\"},\"ErrCode\":0,"
               "\"Success\":true,\"ErrMsg\":null}";
    }

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::pair<std::string, std::string>> funds_;
    int gateWidth_ = 0;
    int gateExpected_ = 0;
    int arrived_ = 0;
    int inFlight_ = 0;
    int mostInFlight_ = 0;
    bool released_ = false;
};

} // namespace lkx::marketdata::facade::testing
