#include "app/domain/tests/AdapterBench.h"

#include <gtest/gtest.h>

#include <mutex>

namespace larkspur::domain::testing {
namespace {

namespace bridge = lkx::marketdata::bridge;
using ZuzuroVaroDar::HoldingKind;
using ZuzuroVaroDar::SearchResult;
using ZuzuroVaroDar::SectorSort;
using ZuzuroVaroDar::SectorType;

constexpr const char* kSectorList = "/api/qt/clist/get";

std::string marketCentre(const std::string& name)
{
    return marketDataFixture("repository", "marketcenter/" + name);
}

TEST(SearchConversion, KindsAreMatchedInLowerCaseAndOthersLeftOut)
{
    const std::vector<bridge::SearchResultPayload> payloads{{"a", "FUND", "000001", "华夏成长"},
                                                            {"b", "Index", "000300", "沪深300"},
                                                            {"c", "bond", "019547", "国债"},
                                                            {"d", "INDEX", "000001", "上证指数"},
                                                            {"e", "", "1", "x"}};
    const auto results = SharedMarketDataAdapter::searchResults(payloads);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], SearchResult::make(HoldingKind::fund, "000001", "华夏成长"));
    EXPECT_EQ(results[0].id, "fund_000001");
    EXPECT_EQ(results[1].id, "index_000300");
    EXPECT_EQ(results[1].kind, HoldingKind::index);
    // One code as a fund and as an index: two results, two ids.
    EXPECT_EQ(results[2].id, "index_000001");
}

// Records the query of every sector-list request.
class SectorRequests {
  public:
    explicit SectorRequests(AdapterBench& b)
    {
        const std::string body = marketCentre("sector_list.json");
        b.bench.server.route(kSectorList, [this, body](const httplib::Request& req, httplib::Response& res) {
            std::string query;
            for (const auto& [k, v] : req.params)
                query += k + "=" + v + "&";
            {
                std::lock_guard lock(mutex_);
                queries_.push_back(query);
            }
            res.set_content(body, "application/json; charset=utf-8");
        });
    }
    std::vector<std::string> queries() const
    {
        std::lock_guard lock(mutex_);
        return queries_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> queries_;
};

TEST(MarketCentreAdapter, SectorsSendTheirTypeAndOrderTexts)
{
    // The adapter's request must be the one the facade makes for "concept" and "asc".
    AdapterBench viaAdapter;
    SectorRequests adapterRequests(viaAdapter);
    const auto sectors = viaAdapter.adapter.fetchSectorQuotes(SectorType::concept_, SectorSort::asc);
    viaAdapter.adapter.fetchSectorFundFlow(SectorType::industry, SectorSort::desc);

    AdapterBench viaTexts;
    SectorRequests textRequests(viaTexts);
    const auto payloads = viaTexts.bench.facade->fetchSectorQuotePayloads("concept", "asc");
    viaTexts.bench.facade->fetchSectorFundFlowPayloads("industry", "desc");

    ASSERT_EQ(adapterRequests.queries().size(), 2u);
    EXPECT_EQ(adapterRequests.queries(), textRequests.queries());
    EXPECT_NE(adapterRequests.queries()[0], adapterRequests.queries()[1]);
    ASSERT_EQ(sectors.size(), payloads.size());
    ASSERT_FALSE(sectors.empty());
    EXPECT_EQ(sectors[0], (ZuzuroVaroDar::SectorQuote{payloads[0].code, payloads[0].name, payloads[0].changeRate}));
}

TEST(MarketCentreAdapter, FundFlowLimitPoolAndGlobalQuotesThroughTheFacade)
{
    AdapterBench b;
    b.bench.server.serve(kSectorList, marketCentre("sector_list.json"));
    b.bench.server.serve("/getTopicZTPool", marketCentre("limit_pool.json"));
    const auto flows = b.adapter.fetchSectorFundFlow(SectorType::concept_, SectorSort::asc);
    ASSERT_FALSE(flows.empty());
    EXPECT_EQ(flows[0].mainNetIn, 123456789.0);

    EXPECT_EQ(b.adapter.fetchLimitPool("zt").count, 57);
    // The kind is handed on as it is; the core refuses what it does not know.
    EXPECT_THROW(b.adapter.fetchLimitPool(" up "), std::exception);

    b.bench.server.playEverywhere("1.000001", quoteAt(3050.0));
    b.bench.server.playEverywhere("0.399001", quoteAt(9500.0));
    const auto globals = b.adapter.fetchGlobalQuotes({"0.399001", "1.000001"});
    ASSERT_EQ(globals.size(), 2u);
    EXPECT_EQ(globals[0].secid, "0.399001");
    EXPECT_EQ(globals[1].latest, 3050.0);
    EXPECT_TRUE(b.adapter.fetchGlobalQuotes({}).empty());

    AdapterBench offline({.unreachableServices = true});
    EXPECT_THROW(offline.adapter.fetchRates(), std::exception);
    EXPECT_THROW(offline.adapter.fetchMarketStats(), std::exception);
    EXPECT_THROW(offline.adapter.fetchSectorQuotes(SectorType::industry, SectorSort::desc), std::exception);
}

TEST(SearchAdapter, FundAndIndexSearchThroughTheFacade)
{
    // Declared before the servers, so they outlive every request.
    std::vector<std::string> keywords;
    std::mutex mutex;
    AdapterBench b;
    const std::string body = marketDataFixture("facade", "search-fund-and-stock.json");
    b.bench.server.route(lkx::marketdata::facade::testing::kFundSearch,
                         [&, body](const httplib::Request& req, httplib::Response& res) {
                             {
                                 std::lock_guard lock(mutex);
                                 keywords.push_back(req.get_param_value("key"));
                             }
                             res.set_content(body, "application/json; charset=utf-8");
                         });
    b.bench.server.serve(lkx::marketdata::facade::testing::kIndexSearch,
                         marketDataFixture("repository", "funddata/suggest-zz500.json"));

    const auto hits = b.adapter.search("茅台");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], SearchResult::make(HoldingKind::fund, "000001", hits[0].name));
    EXPECT_EQ(hits[1].kind, HoldingKind::stock);
    EXPECT_EQ(hits[1].name, "贵州茅台");
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(keywords.size(), 1u);
        EXPECT_EQ(keywords[0], "茅台");
    }

    const auto indexes = b.adapter.searchIndexes("中证500");
    ASSERT_FALSE(indexes.empty());
    for (const auto& hit : indexes) {
        EXPECT_EQ(hit.kind, HoldingKind::index);
        EXPECT_EQ(hit.id, "index_" + hit.code);
    }
}

} // namespace
} // namespace larkspur::domain::testing
