#include "marketdata/provider/SinaTrendProvider.h"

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

TEST(SinaTrendParse, DayRowsInAnswerOrder)
{
    const TrendData t = SinaTrendProvider::parse(fixture("sina_kline.json"), "1.600000");
    EXPECT_EQ(t.period, TrendPeriod::DAY_K);
    ASSERT_EQ(t.items.size(), 2u);
    TrendItem first;
    first.time = Instant::parse("2024-01-01T16:00:00Z");
    first.open = 10.40;
    first.high = 10.60;
    first.low = 10.30;
    first.close = 10.50;
    first.volume = 1200;
    EXPECT_EQ(t.items[0], first);
    EXPECT_EQ(t.items[1].time, Instant::parse("2024-01-04T16:00:00Z"));
    EXPECT_EQ(t.items[1].volume, std::nullopt);
    // Dropped: no day, an empty close, a day that is not ISO.
    EXPECT_TRUE(SinaTrendProvider::parse("[]", "1.600000").items.empty());
}

TEST(SinaTrendParse, AnythingButAnArrayOfTextRowsFailsTheAnswer)
{
    for (const std::string& body :
         {fixture("sina_kline_number.json"), fixture("sina_kline_object.json"), fixture("error_page.html"),
          std::string("[null]"), std::string("[{\"day\":null}]")}) {
        const auto context = parseFailure([&] { SinaTrendProvider::parse(body, "1.600000"); });
        EXPECT_TRUE(context.starts_with("新浪走势JSON解析失败: 1.600000, error: ")) << body;
    }
}

class SinaTrendProviderTest : public ::testing::Test {
  protected:
    SinaTrendProvider provider()
    {
        return SinaTrendProvider(quotetest::QuoteServices::transport(), services_.config());
    }
    quotetest::QuoteServices services_;
};

TEST_F(SinaTrendProviderTest, AsksForDayLinesBySymbol)
{
    services_.answer([](const std::string&, const httplib::Request&, httplib::Response& res) {
        res.set_content(fixture("sina_kline.json"), "application/json");
    });
    EXPECT_EQ(provider().fetchTrend("1.600000", TrendPeriod::DAY_K).items.size(), 2u);
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target,
              "/cn/api/json_v2.php/CN_MarketDataService.getKLineData?symbol=sh600000&scale=240&ma=no&datalen=200");
    EXPECT_EQ(seen[0].referer, "");
}

TEST_F(SinaTrendProviderTest, OtherPeriodsAndMarketsAreRefusedWithoutARequest)
{
    for (const auto period : {TrendPeriod::INTRADAY, TrendPeriod::WEEK_K, TrendPeriod::MONTH_K})
        EXPECT_EQ(parseFailure([&] { provider().fetchTrend("1.600000", period); }), "新浪仅支持日K: 1.600000");
    for (const std::string secid : {"100.DJI", "105.AAPL", "1.600000&datalen=9"})
        EXPECT_EQ(parseFailure([&] { provider().fetchTrend(secid, TrendPeriod::DAY_K); }),
                  "新浪走势 secid 转换失败: " + secid);
    EXPECT_TRUE(services_.seen().empty());
}

} // namespace
} // namespace lkx::marketdata::provider
