#include "marketdata/provider/EastMoneyTrendProvider.h"

#include "marketdata/provider/tests/QuoteSourceTestSupport.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using model::Instant;
using model::TrendData;
using model::TrendItem;
using model::TrendPeriod;
using quotetest::fixture;
using quotetest::parseFailure;

TEST(EastMoneyTrendParse, MinuteLines)
{
    const TrendData t =
        EastMoneyTrendProvider::parse(fixture("eastmoney_trends2.json"), "1.600519", TrendPeriod::INTRADAY);
    EXPECT_EQ(t.secid, "1.600519");
    EXPECT_EQ(t.period, TrendPeriod::INTRADAY);
    ASSERT_EQ(t.items.size(), 3u);
    TrendItem first;
    first.time = Instant::parse("2024-05-06T01:31:00Z");
    first.close = 10.50;
    first.open = 10.40;
    first.high = 10.60;
    first.low = 10.30;
    first.volume = 1200;
    first.average = 10.45;
    EXPECT_EQ(t.items[0], first);
    EXPECT_EQ(t.items[1].open, std::nullopt); // a dash
    EXPECT_EQ(t.items[1].close, 10.55);
    EXPECT_EQ(t.items[2].time, Instant::parse("2024-05-06T01:34:00Z")); // seconds already given
    // Dropped: a dash as the price, only seven fields, month 13.
}

TEST(EastMoneyTrendParse, KLines)
{
    const TrendData t = EastMoneyTrendProvider::parse(fixture("eastmoney_kline.json"), "1.600519", TrendPeriod::WEEK_K);
    EXPECT_EQ(t.period, TrendPeriod::WEEK_K);
    ASSERT_EQ(t.items.size(), 2u);
    TrendItem first;
    first.time = Instant::parse("2024-05-05T16:00:00Z");
    first.open = 10.40;
    first.close = 10.50;
    first.high = 10.60;
    first.low = 10.30;
    first.volume = 1200;
    EXPECT_EQ(t.items[0], first);
    EXPECT_EQ(t.items[1].time, Instant::parse("2024-05-07T16:00:00Z"));
    EXPECT_EQ(t.items[1].volume, std::nullopt);
}

TEST(EastMoneyTrendParse, AnswersWithoutData)
{
    EXPECT_EQ(parseFailure([] {
                  EastMoneyTrendProvider::parse(fixture("eastmoney_trend_null_data.json"), "1.1", TrendPeriod::DAY_K);
              }),
              "东财走势无数据: 1.1");
    EXPECT_EQ(parseFailure([] { EastMoneyTrendProvider::parse("{}", "1.1", TrendPeriod::INTRADAY); }),
              "东财走势无数据: 1.1");
    EXPECT_TRUE(EastMoneyTrendProvider::parse(fixture("eastmoney_trend_empty_data.json"), "1.1", TrendPeriod::INTRADAY)
                    .items.empty());
    for (const std::string& body : {fixture("error_page.html"), std::string("{\"data\":{\"klines\":[1]}}")}) {
        const auto context = parseFailure([&] { EastMoneyTrendProvider::parse(body, "1.1", TrendPeriod::MONTH_K); });
        EXPECT_TRUE(context.starts_with("东财走势JSON解析失败: 1.1, error: ")) << context;
    }
}

class EastMoneyTrendProviderTest : public ::testing::Test {
  protected:
    EastMoneyTrendProvider provider()
    {
        return EastMoneyTrendProvider(quotetest::QuoteServices::transport(), services_.config());
    }
    quotetest::QuoteServices services_;
};

TEST_F(EastMoneyTrendProviderTest, RequestsByPeriod)
{
    services_.answer([](const std::string& host, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture(host == "live" ? "eastmoney_trends2.json" : "eastmoney_kline.json"),
                        "application/json");
    });
    EXPECT_EQ(provider().fetchTrend("1.600519", TrendPeriod::INTRADAY).items.size(), 3u);
    EXPECT_EQ(provider().fetchTrend("1.600519", TrendPeriod::DAY_K).items.size(), 2u);
    provider().fetchTrend("1.600519", TrendPeriod::WEEK_K);
    provider().fetchTrend("1.600519", TrendPeriod::MONTH_K);
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].host, "live");
    EXPECT_EQ(seen[0].target, "/api/qt/stock/trends2/get?secid=1.600519&fields1=f1,f2,f3,f4,f5,f6,f7,f8,f9,f10,f11,"
                              "f12,f13&fields2=f51,f52,f53,f54,f55,f56,f57,f58&ndays=1&iscr=0&iscca=0");
    EXPECT_EQ(seen[1].host, "history");
    EXPECT_EQ(seen[1].target, "/api/qt/stock/kline/get?secid=1.600519&fields1=f1,f2,f3,f4,f5,f6&fields2=f51,f52,f53,"
                              "f54,f55,f56,f57,f58,f59,f60,f61&klt=101&fqt=1&beg=20200101&end=20500101&lmt=200");
    EXPECT_NE(seen[2].target.find("&klt=102&"), std::string::npos);
    EXPECT_NE(seen[3].target.find("&klt=103&"), std::string::npos);
}

TEST_F(EastMoneyTrendProviderTest, AnUnreadableAnswerIsAskedAgainOfTheDelayedHost)
{
    services_.answer([](const std::string& host, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture(host == "delayed" ? "eastmoney_kline.json" : "error_page.html"), "text/html");
    });
    EXPECT_EQ(provider().fetchTrend("0.000001", TrendPeriod::DAY_K).items.size(), 2u);
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].host, "delayed");
    EXPECT_EQ(seen[1].target, seen[0].target);
}

TEST_F(EastMoneyTrendProviderTest, TheDelayedHostsFailureIsTheCallsFailure)
{
    services_.answer([](const std::string& host, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture(host == "delayed" ? "eastmoney_trend_null_data.json" : "error_page.html"), "text/html");
    });
    EXPECT_EQ(parseFailure([&] { provider().fetchTrend("0.000001", TrendPeriod::INTRADAY); }),
              "东财走势无数据: 0.000001");
    EastMoneyTrendProvider down(quotetest::QuoteServices::transport(), services_.configWithLiveDown());
    services_.answer([](const std::string&, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture("eastmoney_trends2.json"), "application/json");
    });
    EXPECT_EQ(down.fetchTrend("0.000001", TrendPeriod::INTRADAY).items.size(), 3u);
}

TEST_F(EastMoneyTrendProviderTest, AnUnsafeSecidIsNeverRequested)
{
    EXPECT_EQ(parseFailure([&] { provider().fetchTrend("1.600519&klt=1", TrendPeriod::DAY_K); }),
              "东财走势 secid 无效: 1.600519&klt=1");
    EXPECT_TRUE(services_.seen().empty());
}

} // namespace
} // namespace lkx::marketdata::provider
