#include "marketdata/repository/MarketCenterRepository.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/tests/MarketTestServers.h"
#include "marketdata/repository/tests/QuoteTestServer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lkx::marketdata::repository {
namespace {

using model::SectorSort;
using model::SectorType;
using testing::CannedAnswer;
using testing::errorPage;
using testing::json;
using testing::ManualClock;
using testing::MarketTestServers;
using testing::SeenRequest;

constexpr std::int64_t kMinuteMs = 60'000;
// Monday 2024-03-04 00:00 in Shanghai (2024-03-03T16:00:00Z).
constexpr std::int64_t kMondayShanghai = 1'709'481'600'000;

std::string data(const std::string& name)
{
    return testing::fixture("marketcenter/" + name);
}

class MarketCenterRepositoryTest : public ::testing::Test {
  protected:
    MarketTestServers servers;
    ManualClock clock{kMondayShanghai + 10 * 60 * kMinuteMs}; // 10:00, trading
    std::shared_ptr<cache::MarketDataCache> cache = std::make_shared<cache::MarketDataCache>(clock.fn());
    std::shared_ptr<EastMoneyMarketCenterSource> eastMoney =
        std::make_shared<EastMoneyMarketCenterSource>(servers.transport(), servers.config());
    std::shared_ptr<SinaExchangeRateSource> sina = std::make_shared<SinaExchangeRateSource>(
        servers.transport(), infrastructure::createPlatformTextDecoder(), servers.config());
    MarketCenterRepository repository{eastMoney, sina, cache, clock.fn()};

    void TearDown() override { servers.waitUntilIdle(); }

    std::vector<SeenRequest> requests(const std::string& path) const
    {
        std::vector<SeenRequest> out;
        for (const auto& r : servers.main.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }
    std::size_t delayedRequests() const { return servers.delayed.requests().size(); }
};

TEST_F(MarketCenterRepositoryTest, TheAgeRuleFollowsShanghaiTradingHours)
{
    struct Case {
        std::int64_t offsetMinutes;
        std::int64_t expected;
    };
    const Case cases[] = {
        {9 * 60 + 29, 86400},        {9 * 60 + 30, 300}, {11 * 60 + 30, 300}, {11 * 60 + 31, 86400},
        {12 * 60 + 59, 86400},       {13 * 60, 300},     {15 * 60, 300},      {15 * 60 + 1, 86400},
        {5 * 1440 + 10 * 60, 86400}, // Saturday
        {6 * 1440 + 10 * 60, 86400}, // Sunday
    };
    for (const auto& c : cases) {
        clock.now->store(kMondayShanghai + c.offsetMinutes * kMinuteMs);
        EXPECT_EQ(repository.currentMaxAgeSeconds(), c.expected) << c.offsetMinutes;
    }
    MarketCenterRepository overridden{eastMoney, sina, cache, clock.fn(), [] { return std::int64_t{0}; }};
    EXPECT_EQ(overridden.currentMaxAgeSeconds(), 0);
}

TEST_F(MarketCenterRepositoryTest, SectorListsAskTheBoardAndSortAndDropNamelessRows)
{
    servers.main.serve("/api/qt/clist/get", json(data("sector_list.json")));
    const auto quotes = repository.fetchSectorQuotes(SectorType::CONCEPT, SectorSort::ASC);
    ASSERT_EQ(quotes.size(), 3u);
    EXPECT_EQ(quotes[0], (model::SectorQuote{"BK0477", "酿酒行业", 2.5}));
    EXPECT_EQ(quotes[1], (model::SectorQuote{"BK0428", "电力行业", std::nullopt}));
    EXPECT_EQ(quotes[2], (model::SectorQuote{"", "无代码板块", 1.25}));
    EXPECT_TRUE(cache->contains("sector:concept-asc"));

    const auto flows = repository.fetchSectorFundFlow(SectorType::INDUSTRY, SectorSort::DESC);
    ASSERT_EQ(flows.size(), 3u);
    EXPECT_EQ(flows[1].mainNetIn, -5.5E7);
    EXPECT_TRUE(cache->contains("sector-fund:industry-desc"));

    const auto seen = requests("/api/qt/clist/get");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/api/qt/clist/get?pn=1&pz=20&po=0&np=1&fltt=2&invt=2&fid=f3&fs=m:90+t:3"
                              "&fields=f12,f14,f3,f62");
    EXPECT_EQ(seen[1].params.at("po"), "1");
    EXPECT_EQ(seen[1].params.at("fid"), "f62");
    EXPECT_TRUE(servers.main.requests()[1].target.find("fs=m:90+t:2") != std::string::npos);
}

TEST_F(MarketCenterRepositoryTest, CachedAnswersFollowTheAgeAndForceRefresh)
{
    servers.main.serve("/api/qt/clist/get", json(data("sector_list_empty.json")));
    EXPECT_TRUE(repository.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC).empty());
    clock.now->fetch_add(300'000);
    EXPECT_TRUE(repository.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC).empty());
    EXPECT_EQ(requests("/api/qt/clist/get").size(), 1u); // an empty list is an answer, cached
    clock.now->fetch_add(1);
    repository.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC);
    EXPECT_EQ(requests("/api/qt/clist/get").size(), 2u);
    repository.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC, true);
    EXPECT_EQ(requests("/api/qt/clist/get").size(), 3u);
}

TEST_F(MarketCenterRepositoryTest, ABrokenAnswerIsRetriedOnTheDelayedHost)
{
    struct Case {
        std::string name;
        CannedAnswer first;
        CannedAnswer second;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"not JSON, then valid", errorPage(), json(data("sector_list.json")), true},
        {"data null, then valid", json(data("data_null.json")), json(data("sector_list.json")), true},
        {"data missing, then valid", json(data("data_missing.json")), json(data("sector_list.json")), true},
        {"a text where a number belongs, twice", json(data("sector_list_text_number.json")),
         json(data("sector_list_text_number.json")), false},
        {"data null twice", json(data("data_null.json")), json(data("data_null.json")), false},
    };
    for (const auto& c : cases) {
        auto freshCache = std::make_shared<cache::MarketDataCache>(clock.fn());
        MarketCenterRepository fresh{eastMoney, sina, freshCache, clock.fn()};
        servers.main.serve("/api/qt/clist/get", c.first);
        servers.delayed.serve("/api/qt/clist/get", c.second);
        const auto before = delayedRequests();
        if (c.succeeds) {
            EXPECT_EQ(fresh.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC).size(), 3u) << c.name;
            EXPECT_TRUE(freshCache->contains("sector:industry-desc")) << c.name;
        } else {
            EXPECT_ANY_THROW(fresh.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC)) << c.name;
            EXPECT_FALSE(freshCache->contains("sector:industry-desc")) << c.name;
        }
        EXPECT_EQ(delayedRequests(), before + 1) << c.name;
    }
}

TEST_F(MarketCenterRepositoryTest, AFailedRefreshAnswersTheLastAnswer)
{
    servers.main.serve("/api/qt/clist/get", json(data("sector_list.json")));
    const auto first = repository.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC);
    servers.main.serve("/api/qt/clist/get", json(data("data_null.json")));
    servers.delayed.serve("/api/qt/clist/get", errorPage());
    clock.now->fetch_add(3'600'000);
    EXPECT_EQ(repository.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC), first);
    EXPECT_EQ(repository.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC, true), first);
    // A cancelled caller gets a cancellation, not the old answer.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(repository.fetchSectorQuotes(SectorType::INDUSTRY, SectorSort::DESC, true, stop.get_token()),
                 infrastructure::OperationCancelled);
}

TEST_F(MarketCenterRepositoryTest, GlobalQuotesKeepRequestedRowsInAnswerOrder)
{
    EXPECT_TRUE(repository.fetchGlobalQuotes({}).empty());
    EXPECT_TRUE(servers.main.requests().empty());

    servers.main.serve("/api/qt/ulist.np/get", json(data("global_quotes.json")));
    const auto quotes = repository.fetchGlobalQuotes({"0.399001", "1.000001", "0.399001", "1.000001&x=1"});
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_EQ(quotes[0].secid, "1.000001");
    EXPECT_EQ(quotes[0].name, "上证指数");
    EXPECT_EQ(quotes[0].latest, 3050.12);
    EXPECT_EQ(quotes[0].previousClose, 3066.02);
    EXPECT_EQ(quotes[0].amount, 4.2E11);
    EXPECT_EQ(quotes[0].market, 1);
    EXPECT_FALSE(quotes[0].changePoint);
    EXPECT_FALSE(quotes[0].quoteTime);
    EXPECT_EQ(quotes[1].secid, "0.399001");
    EXPECT_TRUE(cache->contains("global:0.399001,1.000001"));

    const auto seen = requests("/api/qt/ulist.np/get");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].params.at("secids"), "0.399001,1.000001");
    EXPECT_EQ(seen[0].params.at("fields"), "f2,f3,f4,f5,f6,f12,f13,f14,f15,f16,f17,f18,f124");
    // Another order is another key and another request.
    repository.fetchGlobalQuotes({"1.000001", "0.399001"});
    EXPECT_EQ(requests("/api/qt/ulist.np/get").size(), 2u);
}

TEST_F(MarketCenterRepositoryTest, RatesAreReadFromSinasGb18030Text)
{
    servers.main.serve("/list=fx_susdcny,fx_seurcny,fx_sjpycny,fx_shkdcny,fx_sgbpcny",
                       CannedAnswer{data("sina_rates.txt"), "text/plain"});
    const auto rates = repository.fetchRates();
    ASSERT_EQ(rates.size(), 5u);
    EXPECT_EQ(rates[0].code, "usdcny");
    EXPECT_EQ(rates[0].name, "美元/人民币");
    EXPECT_EQ(rates[0].price, 7.2);
    EXPECT_EQ(rates[0].changeRate, (7.2 / 7.1 - 1.0) * 100.0);
    EXPECT_EQ(rates[0].quoteTimeEpochMs, 1'709'278'200'000); // 2024-03-01 15:30 in Shanghai
    EXPECT_EQ(rates[1].price, 7.8);
    EXPECT_FALSE(rates[1].changeRate); // reference 0
    EXPECT_EQ(rates[2], (model::RateQuote{"jpycny", "日元/人民币", {}, {}, {}}));
    EXPECT_FALSE(rates[3].price); // 0.0000
    EXPECT_EQ(rates[4].price, 9.1);
    EXPECT_FALSE(rates[4].quoteTimeEpochMs); // a malformed date drops only the time
    EXPECT_TRUE(cache->contains("rates:"));

    const auto seen = servers.main.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers.count("Referer"), 1u);
}

TEST_F(MarketCenterRepositoryTest, ARateAnswerWithoutAnyRateLineIsAFailure)
{
    servers.main.serve("/list=fx_susdcny,fx_seurcny,fx_sjpycny,fx_shkdcny,fx_sgbpcny",
                       CannedAnswer{data("sina_rates_unrelated.txt"), "text/plain"});
    EXPECT_THROW(repository.fetchRates(), error::MarketDataError::ParseFailed);
    EXPECT_FALSE(cache->contains("rates:"));
}

TEST(SinaExchangeRateSourceParse, RateLinesOfEveryLength)
{
    const std::string seventeen = "fx_susdcny=\"15:30:00,1,1,7.20,1,1,7.10,1,1,name,0,0,0,0,0,0,0\"";
    const auto rate = SinaExchangeRateSource::parseRate(seventeen, "fx_susdcny");
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->mid, 7.2);
    EXPECT_TRUE(rate->changeRate);
    EXPECT_FALSE(rate->quoteTimeEpochMs);
    for (const std::string broken : {"fx_susdcny=\"1,2,3\"", "fx_susdcny=\"15:30:00,1,1,abc,1,1,7.1,1,1,n\"",
                                     "fx_susdcny=\"15:30:00,1,1,7.2,1,1,x,1,1,n\"", "fx_susdcny=\"15:30:00,1,1,7.2",
                                     "fx_susdcny=\"15:30:00,1,1,-1,1,1,7.1,1,1,n\""})
        EXPECT_FALSE(SinaExchangeRateSource::parseRate(broken, "fx_susdcny")) << broken;
}

TEST_F(MarketCenterRepositoryTest, LimitPoolsAreKeyedByKindAndShanghaiDate)
{
    servers.main.serve("/getTopicZTPool", json(data("limit_pool.json")));
    const auto stats = repository.fetchLimitPool(" zt ");
    EXPECT_EQ(stats, (model::LimitPoolStats{57, "20240304"}));
    EXPECT_TRUE(cache->contains("limit-pool:ZT-20240304"));
    const auto seen = requests("/getTopicZTPool");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/getTopicZTPool?ut=5b1f0c68e2a94d7f3c60b8e1a25f97d4&dpt=wz.ztzt&Pageindex=0"
                              "&pagesize=1&sort=code:asc&date=20240304");

    try {
        repository.fetchLimitPool("xx ");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unsupported limit pool kind: xx ");
    }

    // Just after midnight in Shanghai the key is the new day's.
    clock.now->store(kMondayShanghai + 1440 * kMinuteMs + kMinuteMs);
    servers.main.serve("/getTopicDTPool", json(data("limit_pool_without_count.json")));
    EXPECT_EQ(repository.fetchLimitPool("DT"), (model::LimitPoolStats{0, "20240305"}));
}

TEST_F(MarketCenterRepositoryTest, ALimitPoolFailureRepeatsTheSameRequest)
{
    int calls = 0;
    servers.main.serveWith("/getTopicZBPool", [&](const SeenRequest&) {
        return ++calls == 1 ? errorPage() : json(data("limit_pool.json"));
    });
    EXPECT_EQ(repository.fetchLimitPool("ZB").count, 57);
    const auto seen = requests("/getTopicZBPool");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, seen[1].target);
    EXPECT_EQ(delayedRequests(), 0u);

    servers.main.serve("/getTopicDTPool", json(data("data_null.json")));
    EXPECT_THROW(repository.fetchLimitPool("DT"), error::MarketDataError::ParseFailed);
    EXPECT_FALSE(cache->contains("limit-pool:DT-20240304"));
}

TEST_F(MarketCenterRepositoryTest, NorthBoundIsNeverCached)
{
    servers.main.serve("/api/qt/kamt/get", json(data("northbound_shanghai_only.json")));
    const auto info = repository.fetchNorthBound();
    EXPECT_EQ(info.shNetIn, 1234.5);
    EXPECT_FALSE(info.szNetIn);
    repository.fetchNorthBound();
    const auto seen = requests("/api/qt/kamt/get");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/api/qt/kamt/get?fields1=f1,f3,f5&fields2=f51,f52,f53,f54,f55,f56");
    EXPECT_EQ(cache->size(), 0u);
}

TEST_F(MarketCenterRepositoryTest, BreadthSumsBothMarkets)
{
    servers.main.serve("/api/qt/ulist.np/get", json(data("breadth.json")));
    EXPECT_EQ(repository.fetchMarketStats(), (model::MarketStats{2700, 800, 120}));
    const auto seen = requests("/api/qt/ulist.np/get");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].params.at("secids"), "1.000001,0.399001");
    EXPECT_EQ(seen[0].params.at("fields"), "f12,f14,f104,f105,f106");
    EXPECT_TRUE(cache->contains("market-stats:"));
}

} // namespace
} // namespace lkx::marketdata::repository
