#include "marketdata/provider/TencentTrendProvider.h"

#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/tests/QuoteSourceTestSupport.h"
#include "marketdata/testsupport/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lkx::marketdata::provider {
namespace {

using model::Instant;
using model::LocalDate;
using model::TrendData;
using model::TrendItem;
using model::TrendPeriod;
using quotetest::fixture;
using quotetest::parseFailure;

std::int64_t shanghaiMillis(const char* iso)
{
    return Instant::parse(iso)->toEpochMilli();
}

const LocalDate kFriday = *LocalDate::parse("2024-05-10");

TEST(TencentTrendParse, MinuteRowsTakeTheDayTheAnswerNames)
{
    const TrendData t =
        TencentTrendProvider::parseMinutes(fixture("tencent_minute.json"), "sh600000", "1.600000", kFriday);
    EXPECT_EQ(t.period, TrendPeriod::INTRADAY);
    ASSERT_EQ(t.items.size(), 3u);
    TrendItem first;
    first.time = Instant::parse("2024-05-06T01:31:00Z");
    first.close = 10.50;
    first.volume = 1200;
    EXPECT_EQ(t.items[0], first);
    EXPECT_EQ(t.items[1].close, 10.52); // runs of spaces are one separator
    EXPECT_EQ(t.items[1].volume, 800);
    EXPECT_EQ(t.items[2].volume, std::nullopt);
    // Skipped: a row with only a time, 24:60, "09:3", a price that is not a number.
}

TEST(TencentTrendParse, WithoutADayInTheAnswerRowsTakeTheLatestSessionsDay)
{
    const TrendData t =
        TencentTrendProvider::parseMinutes(fixture("tencent_minute_no_date.json"), "sh600000", "1.600000", kFriday);
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0].time, Instant::parse("2024-05-10T01:31:00Z"));

    // The day may come as a number; anything that is no yyyyMMdd day leaves the session's day.
    const std::vector<std::pair<std::string, const char*>> days{{"20240506", "2024-05-06T01:31:00Z"},
                                                                {"\"2024-05-06\"", "2024-05-10T01:31:00Z"},
                                                                {"\"20240231\"", "2024-05-10T01:31:00Z"},
                                                                {"null", "2024-05-10T01:31:00Z"},
                                                                {"{\"d\":1}", "2024-05-10T01:31:00Z"}};
    for (const auto& [day, time] : days) {
        const std::string body = R"({"data":{"sh600000":{"data":{"data":["0931 10.50 1200"],"date":)" + day + "}}}}";
        const TrendData one = TencentTrendProvider::parseMinutes(body, "sh600000", "1.600000", kFriday);
        ASSERT_EQ(one.items.size(), 1u) << day;
        EXPECT_EQ(one.items[0].time, Instant::parse(time)) << day;
    }
}

TEST(TencentTrendParse, SessionDayIsTheLastSessionThatHasOpened)
{
    const auto none = [](std::int64_t) { return false; };
    struct Case {
        const char* now;
        const char* day;
    };
    const std::vector<Case> cases{
        {"2024-05-10T01:30:00Z", "2024-05-10"}, // Friday 09:30 in Shanghai
        {"2024-05-10T07:30:00Z", "2024-05-10"}, // after the close
        {"2024-05-10T01:29:00Z", "2024-05-09"}, // before the open
        {"2024-05-11T03:00:00Z", "2024-05-10"}, // Saturday
        {"2024-05-12T23:00:00Z", "2024-05-10"}, // Monday 07:00, before the open
        {"2024-05-12T15:59:00Z", "2024-05-10"}, // Sunday 23:59
    };
    for (const auto& c : cases)
        EXPECT_EQ(TencentTrendProvider::sessionDay(shanghaiMillis(c.now), none), LocalDate::parse(c.day)) << c.now;
    // Labour Day holidays: 1 to 3 May 2024 closed, so on the 3rd the last session was 30 April.
    const auto mayDay = [](std::int64_t day) {
        return day >= LocalDate::parse("2024-05-01")->epochDay() && day <= LocalDate::parse("2024-05-03")->epochDay();
    };
    EXPECT_EQ(TencentTrendProvider::sessionDay(shanghaiMillis("2024-05-03T04:00:00Z"), mayDay),
              LocalDate::parse("2024-04-30"));
}

TEST(TencentTrendParse, MinuteAnswersWithoutRowsOrWithBrokenShapes)
{
    for (const std::string file : {"tencent_minute_no_rows.json", "tencent_kline_other_symbol.json"})
        EXPECT_EQ(
            parseFailure([&] { TencentTrendProvider::parseMinutes(fixture(file), "sh600000", "1.600000", kFriday); }),
            "腾讯走势无代码数据: 1.600000")
            << file;
    EXPECT_EQ(parseFailure([] { TencentTrendProvider::parseMinutes("{\"code\":0}", "sh600000", "1.6", kFriday); }),
              "腾讯走势无代码数据: 1.6");
    for (const std::string& body : {fixture("tencent_minute_null_entry.json"), fixture("error_page.html")}) {
        const auto context =
            parseFailure([&] { TencentTrendProvider::parseMinutes(body, "sh600000", "1.600000", kFriday); });
        EXPECT_TRUE(context.starts_with("腾讯走势JSON解析失败: 1.600000, error: ")) << context;
    }
}

TEST(TencentTrendParse, KLineRowsFromTheFirstSeriesFound)
{
    const TrendData t = TencentTrendProvider::parseKLines(fixture("tencent_kline_qfqday.json"), "sh600000", "1.600000",
                                                          TrendPeriod::DAY_K);
    ASSERT_EQ(t.items.size(), 3u);
    TrendItem first;
    first.time = Instant::parse("2024-05-05T16:00:00Z");
    first.open = 10.40;
    first.close = 10.50;
    first.high = 10.60;
    first.low = 10.30;
    first.volume = 1200;
    EXPECT_EQ(t.items[0], first);
    EXPECT_EQ(t.items[1].close, 10.6);  // numbers read like texts
    EXPECT_EQ(t.items[2].volume, 1500); // a trailing object cell is left out
    // Skipped: a null close moves the cells up and leaves five; a close that is not a number.

    struct Case {
        const char* file;
        TrendPeriod period;
        std::optional<const char*> firstTime;
    };
    const std::vector<Case> cases{
        {"tencent_kline_day_only.json", TrendPeriod::DAY_K, "2024-03-31T16:00:00Z"},
        {"tencent_kline_nested_qfq.json", TrendPeriod::WEEK_K, "2024-04-28T16:00:00Z"},
        {"tencent_kline_empty_qfqday.json", TrendPeriod::DAY_K, std::nullopt},
        {"tencent_kline_qfqday_text.json", TrendPeriod::DAY_K, "2024-03-31T16:00:00Z"},
        {"tencent_kline_day_only.json", TrendPeriod::MONTH_K, std::nullopt},
    };
    for (const auto& c : cases) {
        const TrendData series = TencentTrendProvider::parseKLines(fixture(c.file), "sh600000", "1.600000", c.period);
        EXPECT_EQ(series.period, c.period);
        if (c.firstTime) {
            ASSERT_FALSE(series.items.empty()) << c.file;
            EXPECT_EQ(series.items[0].time, Instant::parse(*c.firstTime)) << c.file;
        } else {
            EXPECT_TRUE(series.items.empty()) << c.file;
        }
    }
}

TEST(TencentTrendParse, KLineAnswersWithBrokenShapes)
{
    EXPECT_EQ(parseFailure([] {
                  TencentTrendProvider::parseKLines(fixture("tencent_kline_other_symbol.json"), "sh600000", "1.6",
                                                    TrendPeriod::DAY_K);
              }),
              "腾讯走势无代码数据: 1.6");
    EXPECT_EQ(parseFailure([] { TencentTrendProvider::parseKLines("{}", "sh600000", "1.6", TrendPeriod::DAY_K); }),
              "腾讯走势无代码数据: 1.6");
    for (const std::string& body : {fixture("tencent_kline_null_data.json"), fixture("error_page.html"),
                                    std::string("[1]"), std::string("{\"data\":{\"sh600000\":null}}")}) {
        const auto context =
            parseFailure([&] { TencentTrendProvider::parseKLines(body, "sh600000", "1.6", TrendPeriod::DAY_K); });
        EXPECT_TRUE(context.starts_with("腾讯走势JSON解析失败: 1.6, error: ")) << body;
    }
}

class TencentTrendProviderTest : public ::testing::Test {
  protected:
    TencentTrendProvider provider()
    {
        // Saturday 11 May 2024, 10:00 in Shanghai.
        return TencentTrendProvider(quotetest::QuoteServices::transport(), services_.config(),
                                    [] { return shanghaiMillis("2024-05-11T02:00:00Z"); });
    }
    quotetest::QuoteServices services_;
};

TEST_F(TencentTrendProviderTest, RequestsBySymbolAndPeriod)
{
    services_.answer([](const std::string&, const httplib::Request& req, httplib::Response& res) {
        res.set_content(
            fixture(req.path.ends_with("/minute/query") ? "tencent_minute_no_date.json" : "tencent_kline_qfqday.json"),
            "application/json");
    });
    const TrendData minutes = provider().fetchTrend("1.600000", TrendPeriod::INTRADAY);
    ASSERT_EQ(minutes.items.size(), 3u);
    // At the weekend the series is Friday's, not Saturday's.
    EXPECT_EQ(minutes.items[0].time, Instant::parse("2024-05-10T01:31:00Z"));
    EXPECT_EQ(provider().fetchTrend("1.600000", TrendPeriod::DAY_K).items.size(), 3u);
    EXPECT_EQ(parseFailure([&] { provider().fetchTrend("100.DJI", TrendPeriod::WEEK_K); }),
              "腾讯走势无代码数据: 100.DJI");
    const auto seen = services_.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/appstock/app/minute/query?code=sh600000");
    EXPECT_EQ(seen[1].target, "/appstock/app/fqkline/get?param=sh600000,day,,,200,qfq");
    EXPECT_EQ(seen[2].target, "/appstock/app/fqkline/get?param=usDJI,week,,,200,qfq");
    EXPECT_EQ(seen[0].referer, "");
}

TEST_F(TencentTrendProviderTest, TransportFailureReadsLikeAnUnreadableAnswer)
{
    auto settings = services_.settings();
    settings.hosts.tencentChart = services_.configWithLiveDown()->settings().hosts.liveQuote;
    TencentTrendProvider down(quotetest::QuoteServices::transport(),
                              std::make_shared<const config::MarketDataConfig>(settings));
    for (const auto period : {TrendPeriod::INTRADAY, TrendPeriod::MONTH_K}) {
        const auto context = parseFailure([&] { down.fetchTrend("0.000001", period); });
        EXPECT_TRUE(context.starts_with("腾讯走势JSON解析失败: 0.000001, error: ")) << context;
    }
}

TEST_F(TencentTrendProviderTest, ACancellationStaysACancellation)
{
    // Shared with the handler, which may still run after this test body has returned.
    const auto hold = std::make_shared<testsupport::Gate>();
    services_.answer([hold](const std::string&, const httplib::Request&, httplib::Response& res) {
        hold->pass();
        res.set_content(fixture("tencent_minute.json"), "application/json");
    });
    std::stop_source stop;
    std::thread canceller([&] {
        hold->awaitWaiters(1);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(provider().fetchTrend("1.600000", TrendPeriod::INTRADAY, stop.get_token()),
                 infrastructure::OperationCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    canceller.join();
    hold->open();
}

TEST_F(TencentTrendProviderTest, UnmappableSecidIsNeverRequested)
{
    for (const std::string secid : {"105.AAPL", "1.600000,usDJI", "100.N225"})
        EXPECT_EQ(parseFailure([&] { provider().fetchTrend(secid, TrendPeriod::DAY_K); }),
                  "腾讯走势 secid 转换失败: " + secid);
    EXPECT_TRUE(services_.seen().empty());
}

} // namespace
} // namespace lkx::marketdata::provider
