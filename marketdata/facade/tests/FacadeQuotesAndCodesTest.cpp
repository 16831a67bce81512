#include "marketdata/error/MarketDataError.h"
#include "marketdata/facade/tests/FacadeBench.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::facade::testing {
namespace {

PlayedQuote quoteAt(double latest)
{
    return {.latest = latest, .previousClose = latest - 0.1, .changeRate = 1.0, .timeMs = kStartMillis - 60'000};
}

TEST(FacadeStockQuotes, ListFollowsTheRequestWithoutGapsOrRepeats)
{
    FacadeBench bench;
    bench.server.playEverywhere("1.600000", quoteAt(10.0));
    bench.server.playEverywhere("0.000001", quoteAt(12.0));

    const auto quotes = bench.facade->fetchStockQuotePayloads({"0.000001", "1.600519", "1.600000", "0.000001"}, 30);
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_EQ(quotes[0].secid, "0.000001");
    EXPECT_EQ(quotes[1].secid, "1.600000");
    EXPECT_EQ(quotes[1].latest, 10.0);
    EXPECT_TRUE(quotes[1].quoteTimeMillis);

    bench.server.clearRequests();
    EXPECT_TRUE(bench.facade->fetchStockQuotePayloads({}, 30).empty());
    EXPECT_TRUE(bench.facade->fetchAssociatedIndexQuotePayloads({}, 30).empty());
    EXPECT_TRUE(bench.server.quoteRequests().empty());
}

TEST(FacadeStockQuotes, TwoWaysOfWritingOneSecurityAnswerOnce)
{
    FacadeBench bench;
    bench.server.playEverywhere("1.600000", quoteAt(10.0));
    const auto quotes = bench.facade->fetchStockQuotePayloads({"SH600000", "1.600000"}, 30);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes[0].secid, "1.600000");
}

TEST(FacadeStockQuotes, SingleQuoteFailureAndCoolDown)
{
    FacadeBench bench;
    EXPECT_THROW(bench.facade->fetchStockQuotePayload("1.688888", 30), std::exception);
    EXPECT_THROW(bench.facade->fetchStockQuotePayload("1.688888", 30), error::MarketDataError::CachedQuoteFailure);
    bench.server.playEverywhere("1.688888", quoteAt(5.0));
    EXPECT_EQ(bench.facade->fetchStockQuotePayload("1.688888", -1).latest, 5.0);
}

TEST(FacadeStockQuotes, PreferredSourceOrdersTheSources)
{
    FacadeBench bench;
    bench.server.playEverywhere("1.600000", quoteAt(10.0));
    bench.facade->setPreferredDataSource("Sina");
    bench.facade->fetchStockQuote("1.600000", -1);
    const auto requests = bench.server.quoteRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().service, QuoteService::Sina);
}

TEST(FacadeCodes, ListedFundRulesAgreeForEveryText)
{
    FacadeBench bench;
    struct Case {
        const char* raw;
        std::optional<std::string> secid;
    } cases[] = {{"510300", "1.510300"},   {"1.510300", "1.510300"}, {"0.510300", std::nullopt},
                 {"159915", "0.159915"},   {" 159915 ", "0.159915"}, {"519001", std::nullopt},
                 {"000001", std::nullopt}, {"", std::nullopt},       {"51030", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(bench.facade->listedFundSecid(c.raw), c.secid) << c.raw;
        EXPECT_EQ(bench.facade->fundTrendSecid(c.raw), c.secid) << c.raw;
        EXPECT_EQ(bench.facade->hasListedFundCapability(c.raw), c.secid.has_value()) << c.raw;
    }
}

TEST(FacadeCodes, QuoteKeysAndSecids)
{
    FacadeBench bench;
    EXPECT_EQ(bench.facade->quoteKey(quotes::QuoteKind::FUND, "  000001 "),
              (quotes::QuoteKey{quotes::QuoteKind::FUND, "000001"}));
    try {
        bench.facade->quoteKey(quotes::QuoteKind::STOCK, "   ");
        FAIL() << "expected a failure";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "providerKey must not be blank");
    }
    EXPECT_EQ(bench.facade->normalizeReplayStockSecid("600519.SH"), "1.600519");
    EXPECT_FALSE(bench.facade->normalizeReplayStockSecid("hello"));
    EXPECT_EQ(bench.facade->normalizeTrendSecid("sz300750"), "0.300750");
    EXPECT_EQ(bench.facade->indexNavigationSecidCandidates("1", "000300", "沪深300"),
              (std::vector<std::string>{"1.000300"}));
    EXPECT_EQ(bench.facade->indexNavigationSecidCandidates("_UI", "NDX", std::nullopt),
              (std::vector<std::string>{"100.NDX"}));
    EXPECT_TRUE(bench.facade->indexNavigationSecidCandidates("9", "000300", std::nullopt).empty());
    EXPECT_TRUE(bench.facade->indexNavigationSecidCandidates("_UI", "ABC", "某指数").empty());
}

TEST(FacadeCodes, TrackingIndexResolvesWithoutRequestWhenACandidateExists)
{
    FacadeBench bench;
    EXPECT_EQ(bench.facade->resolveTrackingIndexSecid("1", "000300", std::nullopt), "1.000300");
    EXPECT_TRUE(bench.server.otherPaths().empty());

    bench.server.serve(kIndexSearch, packageData("repository", "funddata/suggest-zz500.json"));
    EXPECT_EQ(bench.facade->resolveTrackingIndexSecid(std::nullopt, "000905", "中证500"), "1.000905");
}

TEST(FacadeHoldingImport, ParsesRecognisedLinesWithoutAFacade)
{
    const std::vector<bridge::HoldingImportOcrLinePayload> lines{
        {"基金代码 OO1234", 0.05, 0.1, 0.6, 0.13, std::nullopt}, {"持有份额 10", 0.05, 0.2, 0.6, 0.23, 0.5}};
    const auto flat = MarketDataFacade::parseHoldingImportPayload(100, 200, lines);
    EXPECT_EQ(flat, bridge::parseHoldingImportPayload(100, 200, lines));
    EXPECT_EQ(flat.assetCode, "001234");
    EXPECT_EQ(flat.assetCodeConfidence, "REVIEW");
    EXPECT_THROW(MarketDataFacade::parseHoldingImportPayload(100, 0, lines), std::invalid_argument);
}

TEST(FacadeHoldingImport, ResolvesWithTheFundSearch)
{
    FacadeBench bench;
    bench.server.serve(kFundSearch, data("search-fund-and-stock.json"));

    holdingimport::HoldingImportDraft nothing;
    const auto none = bench.facade->resolveHoldingImportPayload(nothing);
    EXPECT_EQ(none.status, "NO_MATCH");
    EXPECT_EQ(none.reason, "NO_IDENTITY");
    EXPECT_TRUE(none.candidates.empty());
    EXPECT_EQ(bench.requestsTo(kFundSearch), 0);

    holdingimport::HoldingImportDraft draft;
    draft.pageType = holdingimport::HoldingScreenshotPageType::SINGLE_HOLDING_DETAIL;
    draft.assetCode = {.value = "000001", .confidence = holdingimport::HoldingImportConfidence::VERIFIED};
    const auto resolution = bench.facade->resolveHoldingImportPayload(draft);
    EXPECT_EQ(resolution, bridge::toPayload(bench.facade->resolveHoldingImport(draft)));
    EXPECT_EQ(resolution.candidates, bench.facade->searchPayloads("000001"));
    if (resolution.status == "UNIQUE") {
        ASSERT_TRUE(resolution.selected);
        EXPECT_EQ(resolution.selected->code, "000001");
    }
}

TEST(FacadeHoldingImport, UnreachableSearchIsANetworkErrorNotANoMatch)
{
    // A search that could not reach its service must not tell the user that nothing matched.
    FacadeBench bench({.unreachableServices = true});
    holdingimport::HoldingImportDraft draft;
    draft.assetName = {.value = "华夏成长", .confidence = holdingimport::HoldingImportConfidence::REVIEW};
    const auto resolution = bench.facade->resolveHoldingImportPayload(draft);
    EXPECT_EQ(resolution.status, "NETWORK_ERROR");
    EXPECT_TRUE(resolution.candidates.empty());
    EXPECT_FALSE(resolution.selected);
}

} // namespace
} // namespace lkx::marketdata::facade::testing
