#include "marketdata/error/MarketDataError.h"
#include "marketdata/facade/tests/FacadeBench.h"
#include "marketdata/provider/tests/QuoteSourceTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lkx::marketdata::facade::testing {
namespace {

std::string fundScript()
{
    return packageData("provider", "funddetail/detail-full.js");
}

void serveScript(FacadeBench& bench, const std::string& code)
{
    bench.server.serve("/pingzhongdata/" + code + ".js", fundScript(), "application/javascript; charset=utf-8");
}

TEST(FacadeFundPages, CachedDetailIsTheFileTheLastFetchStored)
{
    FacadeBench bench;
    bench.playFund("110022", "2024-05-17");
    serveScript(bench, "110022");
    EXPECT_FALSE(bench.facade->cachedFundDetailPayload("110022"));

    const auto fetched = bench.facade->fetchFundDetailPayload("110022");
    EXPECT_EQ(fetched.name, "易方达消费行业股票");
    EXPECT_FALSE(fetched.navTrend.empty());

    // Weeks later, with the services gone quiet, the file still answers.
    bench.clock.advanceSeconds(40 * 86'400);
    const int requests = static_cast<int>(bench.server.otherPaths().size());
    EXPECT_EQ(bench.facade->cachedFundDetailPayload("110022"), fetched);
    EXPECT_EQ(static_cast<int>(bench.server.otherPaths().size()), requests);
}

TEST(FacadeFundPages, CachedDetailReadsOnlyFilesNamedByCodes)
{
    FacadeBench bench;
    bench.playFund("110022", "2024-05-17");
    serveScript(bench, "110022");
    bench.facade->fetchFundDetail("110022");
    {
        std::ofstream outside(bench.folder() / "notes.json");
        outside << "{\"code\":\"x\"}";
    }
    for (const std::string code : {" 110022", "110022 ", "../110022", "/etc/passwd", "", "notes/../110022"}) {
        EXPECT_FALSE(bench.facade->cachedFundDetail(code)) << code;
        EXPECT_FALSE(bench.facade->cachedFundAssetProfile(code)) << code;
        EXPECT_FALSE(bench.facade->cachedHkFundCapability(code)) << code;
    }
    EXPECT_TRUE(bench.facade->cachedFundDetail("110022"));
}

TEST(FacadeFundPages, WithoutFileStoreTheCachedReadsAreAbsentAndFetchesWork)
{
    FacadeBench bench({.withFiles = false});
    bench.playFund("110022", "2024-05-17");
    serveScript(bench, "110022");
    EXPECT_EQ(bench.facade->fetchFundDetail("110022").code, "110022");
    EXPECT_FALSE(bench.facade->cachedFundDetail("110022"));
    EXPECT_FALSE(bench.facade->cachedFundDetailPayload("110022"));
    EXPECT_FALSE(std::filesystem::exists(bench.folder()));
}

TEST(FacadeFundPages, SearchesKeepTheSourceOrder)
{
    FacadeBench bench;
    bench.server.serve(kFundSearch, data("search-fund-and-stock.json"));
    bench.server.serve(kIndexSearch, packageData("repository", "funddata/suggest-zz500.json"));

    const auto hits = bench.facade->searchPayloads("茅台");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].code, "000001");
    EXPECT_EQ(hits[0].kind, "FUND");
    EXPECT_EQ(hits[1].kind, "STOCK");
    EXPECT_EQ(hits[1].name, "贵州茅台");

    const auto indexes = bench.facade->searchIndexPayloads("中证500");
    ASSERT_FALSE(indexes.empty());
    for (const auto& hit : indexes)
        EXPECT_EQ(hit.kind, "INDEX");
    EXPECT_EQ(indexes, [&] {
        std::vector<bridge::SearchResultPayload> out;
        for (const auto& hit : bench.facade->searchIndexes("中证500"))
            out.push_back(bridge::toPayload(hit));
        return out;
    }());
}

TEST(FacadeFundPages, HoldingsWithAndWithoutTheStocksQuotes)
{
    FacadeBench bench;
    bench.server.serve("/FundArchivesDatas.aspx",
                       provider::quotetest::toGb18030(packageData("provider", "holdings/two-stocks.txt")),
                       "application/javascript; charset=gbk");
    const auto holdings = bench.facade->fetchHoldingsPayload("110011");
    EXPECT_EQ(holdings.fundCode, "110011");
    ASSERT_EQ(holdings.stocks.size(), 2u);
    EXPECT_EQ(holdings, bridge::toPayload(bench.facade->fetchHoldings("110011")));

    // The first stock has a quote, the second none: both rows stay, in order.
    const auto& first = holdings.stocks[0];
    bench.server.playEverywhere(first.market + "." + first.code,
                                {.latest = 10.0, .previousClose = 9.8, .changeRate = 2.04, .timeMs = kStartMillis});
    const auto rows = bench.facade->fetchHoldingsDetailPayloads("110011");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, first.code);
    EXPECT_EQ(rows[0].weight, first.weight);
    EXPECT_TRUE(rows[0].changeRate);
    EXPECT_EQ(rows[1].code, holdings.stocks[1].code);
    EXPECT_FALSE(rows[1].changeRate);
}

TEST(FacadeFundPages, LinkedEtfAbsentIsNoFailure)
{
    FacadeBench bench;
    bench.server.serve(kLinkedEtf, packageData("repository", "funddata/linked-etf-none.json"));
    EXPECT_FALSE(bench.facade->fetchLinkedEtfPayload("000001"));

    FacadeBench found;
    found.server.serve(kLinkedEtf, packageData("repository", "funddata/linked-etf-found.json"));
    const auto etf = found.facade->fetchLinkedEtfPayload("110020");
    ASSERT_TRUE(etf);
    EXPECT_FALSE(etf->code.empty());
}

TEST(FacadeFundPages, NavHistoryPointsAndRangeAgree)
{
    FacadeBench bench;
    bench.playFund("110022", "2024-05-17");
    serveScript(bench, "110022");
    const auto points = bench.facade->fetchNavHistoryPayload("110022", std::nullopt, std::nullopt);
    const auto range = bench.facade->fetchNavHistoryRangePayload("110022", std::nullopt, std::nullopt);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(range.points, points);
    EXPECT_EQ(range.code, "110022");
    EXPECT_FALSE(range.requestedFromEpochDay);
    EXPECT_FALSE(range.anchorPoint);
    EXPECT_EQ(range.anchorStatus, "NOT_REQUIRED");
    EXPECT_EQ(range, bridge::toPayload(bench.facade->fetchNavHistory("110022", std::nullopt, std::nullopt)));

    // Epoch days in become calendar days: 0 is 1970-01-01, a negative day lies before it.
    const auto since = bench.facade->fetchNavHistoryRangePayload("110022", -3, 19'860);
    EXPECT_EQ(since.requestedFromEpochDay, -3);
    EXPECT_EQ(since.requestedToEpochDay, 19'860);
}

TEST(FacadeFundPages, FeeScheduleUnavailableStillCarriesASchedule)
{
    FacadeBench bench;
    const auto fees = bench.facade->fetchFeeSchedulePayload("000001");
    EXPECT_EQ(fees.cacheState, "UNAVAILABLE");
    EXPECT_EQ(fees.schedule.fundCode, "000001");
    EXPECT_TRUE(fees.schedule.purchaseRules.empty());
    EXPECT_EQ(fees.providerVersion, 1);
}

TEST(FacadeFundPages, FeeScheduleFromThePageConvertsFieldForField)
{
    FacadeBench bench;
    bench.server.serve("/jjfl_110022.html", packageData("provider", "feeschedule/fee-page-ok.html"),
                       "text/html; charset=utf-8");
    const auto core = bench.facade->fetchFeeSchedule("110022");
    ASSERT_EQ(core.cacheState, ledger::FeeScheduleCacheState::LIVE);
    // The second call is answered from memory, so only its cache state differs.
    const auto payload = bench.facade->fetchFeeSchedulePayload("110022");
    EXPECT_EQ(payload.cacheState, "CACHED");
    EXPECT_EQ(payload.schedule, bridge::toPayload(core.schedule));
    EXPECT_EQ(payload.source, core.source);
    EXPECT_EQ(payload.fetchedAtEpochMillis, core.fetchedAtEpochMillis);
    EXPECT_EQ(bridge::toDomain(payload.schedule), core.schedule);
}

TEST(FacadeFundPages, DividendsOfAPaddedCodeAreTheBareCodes)
{
    FacadeBench bench;
    bench.server.serve("/fhsp_000001.html", packageData("funddividend", "fhsp-dividends.html"),
                       "text/html; charset=utf-8");
    const auto padded = bench.facade->fetchFundDividends(" 000001 ", false);
    const auto bare = bench.facade->fetchFundDividends("000001", false);
    EXPECT_EQ(padded.status, funddividend::FundDividendFetchStatus::SUCCESS);
    EXPECT_FALSE(padded.records.empty());
    EXPECT_EQ(bare.records, padded.records);
    EXPECT_EQ(bench.requestsTo("/fhsp_000001.html"), 1);
}

TEST(FacadeFundPages, SourceFailuresReachTheCaller)
{
    FacadeBench bench;
    bench.server.serve(kLinkedEtf, packageData("repository", "funddata/linked-etf-error.json"));
    EXPECT_THROW(bench.facade->fetchLinkedEtfPayload("000001"), std::exception);

    FacadeBench offline({.unreachableServices = true});
    EXPECT_THROW(offline.facade->fetchFundDetailPayload("110022"), std::exception);
    EXPECT_FALSE(offline.facade->cachedFundDetail("110022"));
    EXPECT_THROW(offline.facade->fetchNavHistoryRangePayload("110022", std::nullopt, std::nullopt), std::exception);
}

} // namespace
} // namespace lkx::marketdata::facade::testing
