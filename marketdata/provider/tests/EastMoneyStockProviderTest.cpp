#include "marketdata/provider/EastMoneyStockProvider.h"

#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/tests/QuoteSourceTestSupport.h"
#include "marketdata/testsupport/Sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace lkx::marketdata::provider {
namespace {

using model::Instant;
using model::StockQuote;
using quotetest::fixture;
using quotetest::parseFailure;

TEST(EastMoneyStockQuoteParse, SingleAnswerMapsEveryField)
{
    const StockQuote q = EastMoneyStockProvider::parseQuote(fixture("eastmoney_quote.json"), "1.600519");
    StockQuote expected;
    expected.secid = "1.600519";
    expected.name = "贵州茅台";
    expected.latest = 1710.5;
    expected.previousClose = 1690.0;
    expected.changeRate = 1.21;
    expected.changeAmount = 20.5;
    expected.open = 1700.0;
    expected.high = 1720.0;
    expected.low = 1695.0;
    expected.volume = 23456.0;
    expected.amount = 4012345678.0;
    expected.market = 1;
    expected.quoteTime = Instant::ofEpochSecond(1709276403);
    EXPECT_EQ(q, expected);
}

TEST(EastMoneyStockQuoteParse, PlaceholdersReadAsAbsentAndTheUpdateTimeStandsIn)
{
    const StockQuote q = EastMoneyStockProvider::parseQuote(fixture("eastmoney_quote_placeholders.json"), "0.300001");
    EXPECT_EQ(q.latest, 12.5);
    EXPECT_EQ(q.high, std::nullopt);
    EXPECT_EQ(q.low, std::nullopt);
    EXPECT_EQ(q.open, std::nullopt);
    EXPECT_EQ(q.volume, std::nullopt);
    EXPECT_EQ(q.amount, std::nullopt);
    EXPECT_EQ(q.previousClose, 12.0);
    EXPECT_EQ(q.changeAmount, 0.5);
    EXPECT_EQ(q.quoteTime, Instant::ofEpochSecond(1700000000));
    EXPECT_EQ(EastMoneyStockProvider::parseQuote(fixture("eastmoney_quote_no_time.json"), "0.300001").quoteTime,
              std::nullopt);
}

TEST(EastMoneyStockQuoteParse, ASuspendedPriceOfZeroIsLeftOutWithItsChange)
{
    const StockQuote q = EastMoneyStockProvider::parseQuote(fixture("eastmoney_quote_suspended.json"), "0.000002");
    EXPECT_EQ(q.name, "停牌股");
    EXPECT_EQ(q.previousClose, 7.5);
    EXPECT_FALSE(q.latest || q.changeRate || q.changeAmount || q.open || q.high || q.low);
}

TEST(EastMoneyStockQuoteParse, UnusableSingleAnswersFail)
{
    EXPECT_EQ(
        parseFailure([] { EastMoneyStockProvider::parseQuote(fixture("eastmoney_quote_null_data.json"), "1.1"); }),
        "东财行情无数据: 1.1");
    for (const std::string file : {"eastmoney_quote_market_text.json", "error_page.html"}) {
        const auto context = parseFailure([&] { EastMoneyStockProvider::parseQuote(fixture(file), "1.1"); });
        EXPECT_TRUE(context.starts_with("东财行情JSON解析失败: 1.1, error: ")) << context;
    }
}

TEST(EastMoneyStockQuoteParse, QuoteInstantNeedsAPlausibleTime)
{
    EXPECT_EQ(EastMoneyStockProvider::toQuoteInstant(1700000000.9), Instant::ofEpochSecond(1700000000));
    EXPECT_EQ(EastMoneyStockProvider::toQuoteInstant(946684800.0), Instant::ofEpochSecond(946684800));
    for (const std::optional<double> v :
         {std::optional<double>{}, std::optional<double>{946684799.0}, std::optional<double>{0.0},
          std::optional<double>{1e300}, std::optional<double>{std::numeric_limits<double>::infinity()},
          std::optional<double>{std::numeric_limits<double>::quiet_NaN()}})
        EXPECT_EQ(EastMoneyStockProvider::toQuoteInstant(v), std::nullopt);
}

TEST(EastMoneyStockQuoteParse, BatchKeepsRowsOfRequestedSecidsOnly)
{
    const auto quotes = EastMoneyStockProvider::parseBatch(fixture("eastmoney_batch.json"),
                                                           {"1.600519", "0.000001", "0.000002", "1.600000"});
    ASSERT_EQ(quotes.size(), 3u);
    EXPECT_EQ(quotes.at("1.600519").latest, 1710.5);
    EXPECT_EQ(quotes.at("1.600519").market, 1);
    EXPECT_EQ(quotes.at("1.600519").quoteTime, Instant::ofEpochSecond(1709276403));
    EXPECT_EQ(quotes.at("0.000001").name, "平安银行（重复）"); // a later row replaces an earlier one
    EXPECT_EQ(quotes.at("0.000002").latest, std::nullopt);
    EXPECT_EQ(quotes.at("0.000002").previousClose, 7.5);
    EXPECT_TRUE(EastMoneyStockProvider::parseBatch(fixture("eastmoney_batch.json"), {"01.600519"}).empty());
    EXPECT_TRUE(EastMoneyStockProvider::parseBatch(fixture("eastmoney_batch_no_diff.json"), {"1.600519"}).empty());
    EXPECT_TRUE(EastMoneyStockProvider::parseBatch("{\"data\":null}", {"1.600519"}).empty());
    const auto context = parseFailure(
        [] { EastMoneyStockProvider::parseBatch(fixture("eastmoney_batch_diff_object.json"), {"1.600519"}); });
    EXPECT_TRUE(context.starts_with("东财批量行情JSON解析失败: 1.600519, error: ")) << context;
}

class EastMoneyStockProviderTest : public ::testing::Test {
  protected:
    EastMoneyStockProvider provider()
    {
        return EastMoneyStockProvider(quotetest::QuoteServices::transport(), services_.config());
    }

    std::vector<quotetest::SeenRequest> requestsTo(const std::string& host) const
    {
        auto seen = services_.seen();
        std::erase_if(seen, [&](const auto& r) { return r.host != host; });
        return seen;
    }

    quotetest::QuoteServices services_;
};

TEST_F(EastMoneyStockProviderTest, SingleQuoteFallsBackToTheDelayedHost)
{
    services_.answer([](const std::string& host, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture(host == "delayed" ? "eastmoney_quote.json" : "eastmoney_quote_null_data.json"),
                        "application/json");
    });
    const StockQuote q = provider().fetchQuote("1.600519");
    EXPECT_EQ(q.latest, 1710.5);
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].host, "live");
    EXPECT_EQ(seen[0].target, "/api/qt/stock/get?secid=1.600519&fields=f43,f44,f45,f46,f47,f48,f58,f60,f86,f107,"
                              "f124,f169,f170,f171&invt=2&fltt=2&_=1714958400000");
    EXPECT_EQ(seen[1].host, "delayed");
    EXPECT_EQ(seen[1].target, seen[0].target);
    EXPECT_EQ(seen[0].referer, "");
}

TEST_F(EastMoneyStockProviderTest, SingleQuoteFailsWithTheDelayedHostsFailure)
{
    services_.answer([](const std::string& host, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture(host == "delayed" ? "eastmoney_quote_null_data.json" : "error_page.html"), "text/html");
    });
    EXPECT_EQ(parseFailure([&] { provider().fetchQuote("116.00700"); }), "东财行情无数据: 116.00700");
    EXPECT_EQ(services_.seen().size(), 2u);
}

TEST_F(EastMoneyStockProviderTest, UnreachableLiveHostIsRetriedOnTheDelayedHost)
{
    services_.answer([](const std::string&, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture("eastmoney_quote.json"), "application/json");
    });
    EastMoneyStockProvider provider(quotetest::QuoteServices::transport(), services_.configWithLiveDown());
    EXPECT_EQ(provider.fetchQuote("1.600519").latest, 1710.5);
    EXPECT_EQ(requestsTo("delayed").size(), 1u);
}

TEST_F(EastMoneyStockProviderTest, QuotesOfOtherMarketsComeSinglyAndTheExchangesInOneBatch)
{
    services_.answer([](const std::string&, const httplib::Request& req, httplib::Response& res) {
        res.set_content(fixture(req.path.ends_with("ulist.np/get") ? "eastmoney_batch.json" : "eastmoney_quote.json"),
                        "application/json");
    });
    const auto quotes = provider().fetchQuotes(
        {"116.00700", "1.600519", "100.NDX", "0.000001", "10.123", "0.000001", "1.600519&secids=0.1"});
    const auto seen = requestsTo("live");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].target.starts_with("/api/qt/stock/get?secid=116.00700&"));
    EXPECT_TRUE(seen[1].target.starts_with("/api/qt/stock/get?secid=100.NDX&"));
    EXPECT_TRUE(seen[2].target.starts_with("/api/qt/stock/get?secid=10.123&"));
    EXPECT_EQ(seen[3].target, "/api/qt/ulist.np/get?secids=1.600519,0.000001,0.000001&fields=f2,f3,f4,f5,f6,f12,f13,"
                              "f14,f15,f16,f17,f18,f124&invt=2&fltt=2&_=1714958400000");
    EXPECT_TRUE(requestsTo("delayed").empty());
    ASSERT_EQ(quotes.size(), 5u);
    EXPECT_EQ(quotes.at("116.00700").secid, "116.00700");
    EXPECT_EQ(quotes.at("1.600519").latest, 1710.5);
    EXPECT_EQ(quotes.at("0.000001").name, "平安银行（重复）");
}

TEST_F(EastMoneyStockProviderTest, AFailedBatchFailsTheWholeCallWithoutASecondTry)
{
    services_.answer([](const std::string&, const httplib::Request& req, httplib::Response& res) {
        res.set_content(fixture(req.path.ends_with("ulist.np/get") ? "error_page.html" : "eastmoney_quote.json"),
                        "text/html");
    });
    EXPECT_THROW(provider().fetchQuotes({"116.00700", "1.600519"}), error::MarketDataError::ParseFailed);
    EXPECT_TRUE(requestsTo("delayed").empty());
}

TEST_F(EastMoneyStockProviderTest, BatchOfSixtyOneSendsTwoRequestsAndRetriesAFailedChunkOnce)
{
    std::vector<std::string> secids;
    for (int i = 0; i < 61; ++i)
        secids.push_back("0.00" + std::to_string(1000 + i));
    services_.answer([](const std::string& host, const httplib::Request& req, httplib::Response& res) {
        const bool secondChunk = req.target.find("secids=0.001060&") != std::string::npos;
        res.set_content(secondChunk && host == "live" ? "<html>" : "{\"data\":{\"diff\":[]}}", "application/json");
    });
    EXPECT_TRUE(provider().fetchBatch(secids, true).empty());
    const auto live = requestsTo("live");
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(std::count(live[0].target.begin(), live[0].target.end(), ','), 59 + 12);
    EXPECT_EQ(requestsTo("delayed").size(), 1u);
    EXPECT_THROW(provider().fetchBatch(secids, false), error::MarketDataError::ParseFailed);
}

TEST_F(EastMoneyStockProviderTest, ACancelledCallIsNotRetriedOnTheDelayedHost)
{
    // Shared with the handler, which may still run after this test body has returned.
    const auto hold = std::make_shared<testsupport::Gate>();
    services_.answer([hold](const std::string&, const httplib::Request&, httplib::Response& res) {
        hold->pass();
        res.set_content(fixture("eastmoney_quote.json"), "application/json");
    });
    std::stop_source stop;
    std::thread canceller([&] {
        hold->awaitWaiters(1);
        stop.request_stop();
    });
    EXPECT_THROW(provider().fetchQuote("1.600519", stop.get_token()), infrastructure::OperationCancelled);
    EXPECT_THROW(provider().fetchBatch({"1.600519"}, true, stop.get_token()), infrastructure::OperationCancelled);
    canceller.join();
    hold->open();
    EXPECT_TRUE(requestsTo("delayed").empty());
}

TEST_F(EastMoneyStockProviderTest, NothingToAskSendsNoRequest)
{
    EXPECT_TRUE(provider().fetchQuotes({}).empty());
    EXPECT_TRUE(provider().fetchBatch({}, true).empty());
    EXPECT_TRUE(provider().fetchBatch({"1.600519,0.000001", "1.600519#"}, true).empty());
    EXPECT_EQ(parseFailure([&] { provider().fetchQuote("1.600519&fields=f1"); }),
              "东财 secid 无效: 1.600519&fields=f1");
    EXPECT_TRUE(services_.seen().empty());
}

} // namespace
} // namespace lkx::marketdata::provider
