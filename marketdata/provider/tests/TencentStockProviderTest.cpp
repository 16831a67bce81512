#include "marketdata/provider/TencentStockProvider.h"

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
    return TencentStockProvider::parse(quotetest::fixtureLine(file, symbol), secid);
}

TEST(TencentStockQuoteParse, OneLayoutForEveryMarket)
{
    const StockQuote q = parseLine("tencent_quotes.txt", "sh600519", "1.600519");
    EXPECT_EQ(q.secid, "1.600519");
    EXPECT_EQ(q.name, "贵州茅台");
    EXPECT_EQ(q.latest, 1710.5);
    EXPECT_EQ(q.previousClose, 1690.0);
    EXPECT_EQ(q.open, 1700.0);
    EXPECT_EQ(q.volume, 23456.0);
    EXPECT_EQ(q.changeAmount, 1710.5 - 1690.0);
    EXPECT_EQ(q.changeRate, (1710.5 / 1690.0 - 1.0) * 100.0);
    EXPECT_EQ(q.quoteTime, Instant::parse("2024-03-01T07:00:03Z"));
    EXPECT_FALSE(q.high || q.low || q.amount || q.market);

    const StockQuote hk = parseLine("tencent_quotes.txt", "hk00700", "116.00700");
    EXPECT_EQ(hk.latest, 302.4);
    EXPECT_EQ(hk.quoteTime, Instant::parse("2024-03-01T08:08:09Z"));
}

TEST(TencentStockQuoteParse, UsIndexTimeIsNewYorkTime)
{
    // 16:00 at the close in New York is 21:00 UTC in winter, not 08:00 UTC as Shanghai time.
    const StockQuote dji = parseLine("tencent_quotes.txt", "usDJI", "100.DJIA");
    EXPECT_EQ(dji.latest, 39087.38);
    EXPECT_EQ(dji.quoteTime, Instant::parse("2024-03-01T21:00:02Z"));
    EXPECT_EQ(TencentStockProvider::timeZoneOf("100.NDX"), "America/New_York");
    EXPECT_EQ(TencentStockProvider::timeZoneOf("100.HSI"), "Asia/Hong_Kong");
    EXPECT_EQ(TencentStockProvider::timeZoneOf("0.000001"), "Asia/Shanghai");
}

TEST(TencentStockQuoteParse, UnusablePayloadsFail)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"sh688999", "腾讯价格解析失败: 1.688999"},
        {"sz000002", "腾讯价格解析失败: 1.688999"},
        {"sh600036", "腾讯昨收解析失败: 1.688999"},
        {"sh601988", "腾讯 响应格式异常: 1.688999"},
    };
    for (const auto& [symbol, context] : cases)
        EXPECT_EQ(parseFailure([&, &symbol = symbol] { parseLine("tencent_quotes_broken.txt", symbol, "1.688999"); }),
                  context)
            << symbol;
}

TEST(TencentStockQuoteParse, ZeroPreviousCloseAndShortTimeLeaveFiguresOut)
{
    const StockQuote q = parseLine("tencent_quotes_broken.txt", "sh600000", "1.600000");
    EXPECT_EQ(q.latest, 7.1);
    EXPECT_EQ(q.previousClose, std::nullopt);
    EXPECT_EQ(q.changeRate, std::nullopt);
    EXPECT_EQ(q.changeAmount, std::nullopt);
    EXPECT_EQ(q.quoteTime, std::nullopt); // 13 characters
}

TEST(TencentStockQuoteParse, SymbolNeedsAMappableSafeSecid)
{
    EXPECT_EQ(TencentStockProvider::symbol("100.NDX"), "usIXIC");
    EXPECT_EQ(TencentStockProvider::symbol("100.HSI"), "hkHSI");
    for (const std::string secid : {"2.600000", "1.2.3", "1.600519~x", "105.AAPL"})
        EXPECT_EQ(parseFailure([&] { TencentStockProvider::symbol(secid); }), "腾讯 secid 转换失败: " + secid);
}

class TencentStockProviderTest : public ::testing::Test {
  protected:
    void SetUp() override { serve("tencent_quotes.txt"); }

    void serve(const std::string& file)
    {
        services_.answer([file](const std::string&, const httplib::Request&, httplib::Response& res) {
            res.set_content(quotetest::toGb18030(fixture(file)), "text/html; charset=GBK");
        });
    }

    TencentStockProvider provider()
    {
        return TencentStockProvider(quotetest::QuoteServices::transport(), infrastructure::createPlatformTextDecoder(),
                                    services_.config());
    }

    quotetest::QuoteServices services_;
};

TEST_F(TencentStockProviderTest, BatchKeysQuotesByTheRequestedSecid)
{
    const auto quotes = provider().fetchQuotes(
        {"1.600519", "100.NDX", "116.00700", "100.DJIA", "0.000001", "1.601988", "2.600000", "0.000001"});
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/q=sh600519,usIXIC,hk00700,usDJI,sz000001,sh601988,sz000001");
    EXPECT_EQ(seen[0].referer, "");
    ASSERT_EQ(quotes.size(), 5u);
    EXPECT_EQ(quotes.at("100.NDX").name, "纳斯达克");
    EXPECT_EQ(quotes.at("100.DJIA").quoteTime, Instant::parse("2024-03-01T21:00:02Z"));
    EXPECT_EQ(quotes.at("0.000001").latest, 10.25);
}

TEST_F(TencentStockProviderTest, BatchOfSixtyOneSendsTwoRequestsAndEmptyListsNone)
{
    EXPECT_TRUE(provider().fetchQuotes({}).empty());
    EXPECT_TRUE(provider().fetchQuotes({"2.1", "1.600519\"x"}).empty());
    EXPECT_TRUE(services_.seen().empty());
    std::vector<std::string> secids;
    for (int i = 0; i < 61; ++i)
        secids.push_back("0.00" + std::to_string(2000 + i));
    EXPECT_TRUE(provider().fetchQuotes(secids).empty());
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::count(seen[0].target.begin(), seen[0].target.end(), ','), 59);
    EXPECT_EQ(seen[1].target, "/q=sz002060");
}

TEST_F(TencentStockProviderTest, SingleQuoteReadsTheWholeAnswer)
{
    // No line is picked out: the payload runs from the first double quote of the answer to the last.
    services_.answer([](const std::string&, const httplib::Request&, httplib::Response& res) {
        res.set_content(quotetest::toGb18030(
                            "v_pv_none_match=\"1\";\n"
                            "v_sh600000=\"1~浦发银行~600000~7.10~7.00~7.05~1000~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~"
                            "0~0~0~0~0~20240301150000~\";\n"),
                        "text/plain");
    });
    const StockQuote q = provider().fetchQuote("1.600000");
    EXPECT_EQ(q.name, "浦发银行");
    EXPECT_EQ(q.latest, 7.1);
    EXPECT_EQ(q.quoteTime, Instant::parse("2024-03-01T07:00:00Z"));
    EXPECT_EQ(services_.seen().back().target, "/q=sh600000");
}

TEST_F(TencentStockProviderTest, UndecodableAnswerFailsTheSingleCall)
{
    services_.answer([](const std::string&, const httplib::Request&, httplib::Response& res) {
        res.set_content("v_sh600000=\"1~\x81\";", "text/plain");
    });
    EXPECT_EQ(parseFailure([&] { provider().fetchQuote("1.600000"); }), "腾讯 响应格式异常: 1.600000");
    EXPECT_TRUE(provider().fetchQuotes({"1.600000"}).empty());
}

} // namespace
} // namespace lkx::marketdata::provider
