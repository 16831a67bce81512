#include "marketdata/provider/FallbackTrendProvider.h"

#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/EastMoneyTrendProvider.h"
#include "marketdata/provider/SinaTrendProvider.h"
#include "marketdata/provider/TencentTrendProvider.h"
#include "marketdata/provider/tests/QuoteSourceTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace lkx::marketdata::provider {
namespace {

using model::TrendPeriod;
using quotetest::fixture;
using quotetest::parseFailure;

// Which service a request went to, by its path.
std::string serviceOf(const quotetest::SeenRequest& r)
{
    if (r.target.starts_with("/api/qt/"))
        return "eastmoney-" + r.host;
    if (r.target.starts_with("/appstock/"))
        return "tencent";
    if (r.target.starts_with("/cn/api/"))
        return "sina";
    return "?";
}

// The three real trend sources behind the fallback, all on the loopback services; each test says
// what every service answers.
class FallbackTrendProviderTest : public ::testing::Test {
  protected:
    void answer(std::map<std::string, std::string> bodies)
    {
        services_.answer([bodies](const std::string& host, const httplib::Request& req, httplib::Response& res) {
            quotetest::SeenRequest r{host, req.target, ""};
            const auto it = bodies.find(serviceOf(r));
            res.set_content(it == bodies.end() ? std::string("<html>") : fixture(it->second), "application/json");
        });
    }

    FallbackTrendProvider provider()
    {
        auto transport = quotetest::QuoteServices::transport();
        auto config = services_.config();
        return FallbackTrendProvider(std::make_shared<EastMoneyTrendProvider>(transport, config),
                                     std::make_shared<TencentTrendProvider>(transport, config),
                                     std::make_shared<SinaTrendProvider>(transport, config));
    }

    std::vector<std::string> servicesAsked() const
    {
        std::vector<std::string> out;
        for (const auto& r : services_.seen())
            out.push_back(serviceOf(r));
        return out;
    }

    quotetest::QuoteServices services_;
};

TEST_F(FallbackTrendProviderTest, DayLinesFallThroughToSina)
{
    // Eastmoney fails on both hosts, Tencent answers an empty series, Sina answers points.
    answer({{"tencent", "tencent_kline_empty_qfqday.json"}, {"sina", "sina_kline.json"}});
    const auto trend = provider().fetchTrend("1.600000", TrendPeriod::DAY_K);
    EXPECT_EQ(trend.items.size(), 2u);
    EXPECT_EQ(trend.secid, "1.600000");
    EXPECT_EQ(servicesAsked(), (std::vector<std::string>{"eastmoney-history", "eastmoney-delayed", "tencent", "sina"}));
}

TEST_F(FallbackTrendProviderTest, TheFirstSeriesWithPointsWins)
{
    answer({{"eastmoney-history", "eastmoney_kline.json"}});
    EXPECT_EQ(provider().fetchTrend("1.600000", TrendPeriod::DAY_K).items.size(), 2u);
    EXPECT_EQ(servicesAsked(), (std::vector<std::string>{"eastmoney-history"}));
}

TEST_F(FallbackTrendProviderTest, LastErrorWins)
{
    answer({});
    // Day K lines of a global index: Sina cannot map it, and its failure is the one reported.
    EXPECT_EQ(parseFailure([&] { provider().fetchTrend("100.DJI", TrendPeriod::DAY_K); }),
              "新浪走势 secid 转换失败: 100.DJI");
    // Intraday: Tencent's failure, and Sina is never asked.
    const auto context = parseFailure([&] { provider().fetchTrend("1.600000", TrendPeriod::INTRADAY); });
    EXPECT_TRUE(context.starts_with("腾讯走势JSON解析失败: 1.600000, error: ")) << context;
    for (const auto& s : servicesAsked())
        EXPECT_NE(s, "sina");
}

TEST_F(FallbackTrendProviderTest, EmptySeriesEverywhereIsAFailure)
{
    answer({{"eastmoney-history", "eastmoney_trend_empty_data.json"}, {"tencent", "tencent_kline_empty_qfqday.json"}});
    EXPECT_EQ(parseFailure([&] { provider().fetchTrend("1.600000", TrendPeriod::WEEK_K); }),
              "走势数据源返回空数据: 1.600000");
    EXPECT_EQ(servicesAsked(), (std::vector<std::string>{"eastmoney-history", "tencent"}));
}

TEST_F(FallbackTrendProviderTest, MonthLinesNeverReachSina)
{
    answer({});
    const auto context = parseFailure([&] { provider().fetchTrend("1.600000", TrendPeriod::MONTH_K); });
    EXPECT_TRUE(context.starts_with("腾讯走势JSON解析失败: ")) << context;
}

// A source that is cancelled mid-call: the cancellation is the caller's, not a failure to fall past.
class CancellingSource final : public TrendDataProviding {
  public:
    int calls = 0;
    model::TrendData fetchTrend(const std::string&, TrendPeriod, std::stop_token) override
    {
        ++calls;
        throw infrastructure::OperationCancelled{};
    }
};

TEST(FallbackTrendProviderCancellation, ACancellationEndsTheCallAtOnce)
{
    auto first = std::make_shared<CancellingSource>();
    auto second = std::make_shared<CancellingSource>();
    FallbackTrendProvider fallback(first, second, second);
    EXPECT_THROW(fallback.fetchTrend("1.600000", TrendPeriod::DAY_K), infrastructure::OperationCancelled);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 0);
}

} // namespace
} // namespace lkx::marketdata::provider
