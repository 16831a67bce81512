#include "marketdata/provider/SinaStockProvider.h"

#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/provider/tests/QuoteSourceTestSupport.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using model::Instant;
using model::StockQuote;
using quotetest::fixture;
using quotetest::parseFailure;

StockQuote parseLine(const std::string& file, const std::string& symbol, const std::string& secid)
{
    return SinaStockProvider::parse(quotetest::fixtureLine(file, symbol), secid);
}

TEST(SinaStockQuoteParse, AShareLayout)
{
    const StockQuote q = parseLine("sina_quotes.txt", "sh600519", "1.600519");
    EXPECT_EQ(q.secid, "1.600519");
    EXPECT_EQ(q.name, "贵州茅台");
    EXPECT_EQ(q.open, 1700.0);
    EXPECT_EQ(q.previousClose, 1690.0);
    EXPECT_EQ(q.latest, 1710.5);
    EXPECT_EQ(q.high, 1720.0);
    EXPECT_EQ(q.low, 1695.0);
    EXPECT_EQ(q.volume, 2345678.0);
    EXPECT_EQ(q.amount, 4012345678.0);
    EXPECT_EQ(q.changeAmount, 1710.5 - 1690.0);
    EXPECT_EQ(q.changeRate, (1710.5 / 1690.0 - 1.0) * 100.0);
    EXPECT_EQ(q.quoteTime, Instant::parse("2024-03-01T07:00:03Z"));
    EXPECT_FALSE(q.market || q.changePoint || q.turnoverRate);
}

TEST(SinaStockQuoteParse, HongKongLayout)
{
    const StockQuote q = parseLine("sina_quotes.txt", "hk00700", "116.00700");
    EXPECT_EQ(q.name, "腾讯控股");
    EXPECT_EQ(q.open, 300.0);
    EXPECT_EQ(q.previousClose, 298.0);
    EXPECT_EQ(q.high, 305.0);
    EXPECT_EQ(q.low, 297.0);
    EXPECT_EQ(q.latest, 302.4);
    EXPECT_EQ(q.amount, 5123456789.0);
    EXPECT_EQ(q.volume, 16987654.0);
    EXPECT_EQ(q.changeAmount, 302.4 - 298.0);
    EXPECT_EQ(q.quoteTime, std::nullopt);
}

TEST(SinaStockQuoteParse, UsLayoutDerivesThePreviousCloseFromTheRate)
{
    const StockQuote q = parseLine("sina_quotes.txt", "gb_$dji", "100.DJIA");
    EXPECT_EQ(q.name, "道琼斯");
    EXPECT_EQ(q.latest, 39087.38);
    EXPECT_EQ(q.changeRate, 0.23);
    EXPECT_EQ(q.changeAmount, 90.99);
    EXPECT_EQ(q.open, 39014.21);
    EXPECT_EQ(q.high, 39118.86);
    EXPECT_EQ(q.low, 38933.34);
    EXPECT_EQ(q.previousClose, 39087.38 / (1.0 + 0.23 / 100.0));
    EXPECT_FALSE(q.volume || q.amount || q.quoteTime);

    const StockQuote flat = parseLine("sina_quotes_broken.txt", "gb_$inx", "100.SPX");
    EXPECT_EQ(flat.changeRate, 0.0);
    EXPECT_EQ(flat.previousClose, std::nullopt);
    EXPECT_EQ(parseLine("sina_quotes_broken.txt", "gb_$ixic", "100.IXIC").previousClose, std::nullopt);
}

TEST(SinaStockQuoteParse, UnusableLinesFailWithTheirLayoutsText)
{
    struct Case {
        std::string symbol;
        std::string secid;
        std::string context;
    };
    const std::vector<Case> cases{
        {"sh688999", "1.688999", "新浪昨收解析失败: 1.688999"},
        {"hk09988", "116.09988", "新浪港股昨收解析失败: 116.09988"},
        {"gb_$ndx", "100.NDX", "新浪美股价格解析失败: 100.NDX"},
        // A suspended share is sent with a latest price of 0: no quote at that price.
        {"sz000002", "0.000002", "新浪价格解析失败: 0.000002"},
        {"sh601988", "1.601988", "新浪 响应格式异常: 1.601988"},
        {"sh601288", "1.601288", "新浪 响应格式异常: 1.601288"},
    };
    for (const auto& c : cases) {
        const std::string file = c.symbol == "sh688999" ? "sina_quotes.txt" : "sina_quotes_broken.txt";
        EXPECT_EQ(parseFailure([&] { parseLine(file, c.symbol, c.secid); }), c.context) << c.symbol;
    }
}

TEST(SinaStockQuoteParse, ZeroPreviousCloseLeavesNoChangeFigures)
{
    const StockQuote q = parseLine("sina_quotes_broken.txt", "sh600000", "1.600000");
    EXPECT_EQ(q.latest, 7.1);
    EXPECT_EQ(q.previousClose, std::nullopt);
    EXPECT_EQ(q.changeRate, std::nullopt);
    EXPECT_EQ(q.changeAmount, std::nullopt);
}

TEST(SinaStockQuoteParse, QuoteTimeNeedsAReadableDateAndTime)
{
    for (const auto& [symbol, secid] : std::vector<std::pair<std::string, std::string>>{
             {"sh600036", "1.600036"}, {"sh601318", "1.601318"}, {"sh601398", "1.601398"}}) {
        const StockQuote q = parseLine("sina_quotes_broken.txt", symbol, secid);
        EXPECT_TRUE(q.latest.has_value()) << symbol;
        EXPECT_EQ(q.quoteTime, std::nullopt) << symbol;
    }
}

TEST(SinaStockQuoteParse, SymbolNeedsAMappableSafeSecid)
{
    EXPECT_EQ(SinaStockProvider::symbol("100.NDX100"), "gb_$ndx");
    EXPECT_EQ(SinaStockProvider::symbol("116.00700"), "hk00700");
    for (const std::string secid : {"2.600000", "1.2.3", "1.600519,sz000001", "105.AAPL"})
        EXPECT_EQ(parseFailure([&] { SinaStockProvider::symbol(secid); }), "新浪 secid 转换失败: " + secid);
}

class SinaStockProviderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        services_.answer([](const std::string&, const httplib::Request&, httplib::Response& res) {
            res.set_content(quotetest::toGb18030(fixture("sina_quotes.txt")), "application/javascript; charset=GBK");
        });
    }

    SinaStockProvider provider()
    {
        return SinaStockProvider(quotetest::QuoteServices::transport(), infrastructure::createPlatformTextDecoder(),
                                 services_.config());
    }

    quotetest::QuoteServices services_;
};

TEST_F(SinaStockProviderTest, BatchAsksOnceForEveryMappableSecidWithTheReferer)
{
    const auto quotes = provider().fetchQuotes({"1.600519", "116.00700", "100.DJI", "1.600519", "0.000001", "1.688999",
                                                "1.601988", "2.600000", "1.600519&list=x"});
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/list=sh600519,hk00700,gb_$dji,sh600519,sz000001,sh688999,sh601988");
    EXPECT_EQ(seen[0].referer, "http://finance.sina.com.cn");
    ASSERT_EQ(quotes.size(), 4u);
    EXPECT_EQ(quotes.at("1.600519").name, "贵州茅台");
    EXPECT_EQ(quotes.at("116.00700").latest, 302.4);
    EXPECT_EQ(quotes.at("100.DJI").latest, 39087.38);
    EXPECT_EQ(quotes.at("0.000001").secid, "0.000001");
}

TEST_F(SinaStockProviderTest, BatchOfSixtyOneSendsTwoRequests)
{
    std::vector<std::string> secids;
    for (int i = 0; i < 61; ++i)
        secids.push_back("1.60" + std::to_string(1000 + i));
    EXPECT_TRUE(provider().fetchQuotes(secids).empty());
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::count(seen[0].target.begin(), seen[0].target.end(), ','), 59);
    EXPECT_EQ(seen[1].target, "/list=sh601060");
}

TEST_F(SinaStockProviderTest, NothingToAskSendsNoRequest)
{
    EXPECT_TRUE(provider().fetchQuotes({}).empty());
    EXPECT_TRUE(provider().fetchQuotes({"2.600000", "1.600519?x=1"}).empty());
    EXPECT_EQ(parseFailure([&] { provider().fetchQuote("1.600519/../x"); }), "新浪 secid 转换失败: 1.600519/../x");
    EXPECT_TRUE(services_.seen().empty());
}

TEST_F(SinaStockProviderTest, SingleQuoteFindsItsLineOrFails)
{
    EXPECT_EQ(provider().fetchQuote("116.00700").name, "腾讯控股");
    EXPECT_EQ(parseFailure([&] { provider().fetchQuote("1.600036"); }), "新浪响应无匹配行: 1.600036");
    EXPECT_EQ(services_.seen().back().target, "/list=sh600036");
}

TEST_F(SinaStockProviderTest, UndecodableAnswerHasNoLine)
{
    services_.answer([](const std::string&, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture("sina_quotes.txt") + "\x81", "text/plain");
    });
    EXPECT_EQ(parseFailure([&] { provider().fetchQuote("1.600519"); }), "新浪响应无匹配行: 1.600519");
    EXPECT_TRUE(provider().fetchQuotes({"1.600519"}).empty());
}

TEST(SinaStockProviderTransport, TransportFailurePassesThrough)
{
    quotetest::QuoteServices services;
    auto settings = services.settings();
    settings.hosts.sinaQuote = services.configWithLiveDown()->settings().hosts.liveQuote;
    SinaStockProvider provider(quotetest::QuoteServices::transport(), infrastructure::createPlatformTextDecoder(),
                               std::make_shared<const config::MarketDataConfig>(settings));
    EXPECT_THROW(provider.fetchQuote("1.600519"), infrastructure::TransportError);
    EXPECT_THROW(provider.fetchQuotes({"1.600519"}), infrastructure::TransportError);
}

} // namespace
} // namespace lkx::marketdata::provider
