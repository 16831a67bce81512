#include "marketdata/repository/dailyhistory/StockDailyHistoryRepository.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/dailyhistory/tests/DailyServices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lkx::marketdata::repository::dailyhistory {
namespace {

using error::MarketDataError;
using testing::dayOf;
using testing::Play;

const std::string kSecid = "1.600000";

// Weekdays from 2024-01-02 on, as the exchange's trading days.
std::vector<std::int64_t> weekdays(std::int64_t first, int count)
{
    std::vector<std::int64_t> days;
    for (std::int64_t d = first; static_cast<int>(days.size()) < count; ++d) {
        const auto weekday = (d + 4) % 7; // 0 = Sunday
        if (weekday != 0 && weekday != 6)
            days.push_back(d);
    }
    return days;
}

class StockDailyHistoryRepositoryTest : public ::testing::Test {
  protected:
    testing::DailyServices services;
    std::shared_ptr<StockDailyHistoryRepository> repository = services.repository(1'720'000'000'000);
    std::vector<std::int64_t> days = weekdays(dayOf("2023-12-20"), 20);
    std::int64_t from = dayOf("2024-01-02");
    std::int64_t to = dayOf("2024-01-12");

    void SetUp() override
    {
        for (auto d : days)
            services.trade(d, 10.0 + static_cast<double>(d % 5), 12.5);
    }

    std::string failureOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }
};

TEST_F(StockDailyHistoryRepositoryTest, EastmoneyAnswersTheRangeWithDaysAnchorAndFactors)
{
    const auto result = repository->fetchRange(kSecid, from, to, true);
    EXPECT_EQ(result.source, "eastmoney");
    ASSERT_EQ(result.points.size(), 9u); // 2024-01-02 .. 2024-01-12, weekdays
    EXPECT_EQ(result.points.front().epochDay, from);
    EXPECT_EQ(result.completeFrom, from);
    EXPECT_EQ(result.completeThrough, to);
    EXPECT_EQ(result.lastPricedEpochDay, to);
    EXPECT_EQ(result.marketDays.size(), 9u);
    EXPECT_EQ(result.requestedFrom, from);
    EXPECT_EQ(result.requestedTo, to);
    EXPECT_EQ(result.fetchedAt, 1'720'000'000'000);
    EXPECT_TRUE(result.isAuthoritativeComplete);
    // The anchor is the close of the last trading day of 2023-12-23 .. 2024-01-01 (every weekday
    // trades here, so Monday 1 January).
    EXPECT_EQ(result.leadingAnchorClose, 10.0 + static_cast<double>(dayOf("2024-01-01") % 5));
    ASSERT_TRUE(result.executionNormalization);
    const auto& t = result.executionNormalization->transforms.at(from);
    EXPECT_EQ(t.multiplier, result.points.front().close / 12.5);
    EXPECT_EQ(t.offset, 0.0);
    EXPECT_EQ(result.priceSeriesFingerprint, model::computeStockPriceSeriesFingerprint(
                                                 result.points, "qfq", "eastmoney", result.executionNormalization));
    EXPECT_EQ(services.count("tencent"), 0);

    const auto request = services.servers.main.requests().front();
    EXPECT_EQ(request.target, "/api/qt/stock/kline/get?secid=1.600000&fields1=f1,f2,f3,f4,f5,f6&fields2=f51,f53"
                              "&klt=101&fqt=1&beg=20240102&end=20240112&lmt=100000");
}

TEST_F(StockDailyHistoryRepositoryTest, ArgumentsAreCheckedBeforeAnyRequest)
{
    EXPECT_EQ(failureOf([&] { repository->fetchRange("  ", from, to, false); }), "空 secid");
    EXPECT_EQ(failureOf([&] { repository->fetchRange(kSecid, to, to - 1, false); }),
              "区间倒置 " + std::to_string(to) + " > " + std::to_string(to - 1));
    EXPECT_EQ(failureOf([&] { repository->fetchRange("1.600000&fqt=0", from, to, false); }), "非法 secid");
    EXPECT_TRUE(services.servers.main.requests().empty());
    EXPECT_EQ(repository->fetchRange(kSecid, from, from, false).points.size(), 1u);
}

TEST_F(StockDailyHistoryRepositoryTest, TheChainFallsBackHostByHost)
{
    struct Case {
        std::string name;
        Play em, emDelay, tencent;
        std::string source; // "" when the whole chain fails
    };
    const std::vector<Case> cases = {
        {"data null, delayed answers", Play::DataNull, Play::Answer, Play::Answer, "eastmoneyDelay"},
        {"error page, delayed answers", Play::ErrorPage, Play::Answer, Play::Answer, "eastmoneyDelay"},
        {"delayed answers an empty list", Play::DataNull, Play::EmptyList, Play::Answer, "tencent"},
        {"both Eastmoney hosts fail", Play::ErrorPage, Play::DataNull, Play::Answer, "tencent"},
        {"everything fails", Play::ErrorPage, Play::ErrorPage, Play::ErrorPage, ""},
    };
    for (const auto& c : cases) {
        testing::DailyServices fresh;
        for (auto d : days)
            fresh.trade(d, 10.0, 12.5);
        fresh.play("em", c.em);
        fresh.play("emDelay", c.emDelay);
        fresh.play("tencent", c.tencent);
        auto repo = fresh.repository();
        if (c.source.empty()) {
            try {
                repo->fetchRange(kSecid, from, to, false);
                ADD_FAILURE() << c.name;
            } catch (const MarketDataError::ParseFailed& e) {
                EXPECT_EQ(e.context(), "股票日线区间三级降级均失败: 1.600000") << c.name;
            }
            continue;
        }
        const auto result = repo->fetchRange(kSecid, from, to, false);
        EXPECT_EQ(result.source, c.source) << c.name;
        EXPECT_EQ(result.points.size(), 9u) << c.name;
        EXPECT_TRUE(result.isAuthoritativeComplete) << c.name;
    }
}

TEST_F(StockDailyHistoryRepositoryTest, AnEmptyEastmoneyListIsAnAnswer)
{
    services.play("em", Play::EmptyList);
    const auto result = repository->fetchRange(kSecid, from, to, true);
    EXPECT_EQ(result.source, "eastmoney");
    EXPECT_TRUE(result.points.empty());
    EXPECT_FALSE(result.completeFrom || result.completeThrough || result.lastPricedEpochDay);
    ASSERT_TRUE(result.executionNormalization);
    EXPECT_TRUE(result.executionNormalization->transforms.empty());
    EXPECT_EQ(result.priceSeriesFingerprint.size(), 64u);
    EXPECT_EQ(services.count("emDelay"), 0);
    EXPECT_EQ(services.count("tencent"), 0);
}

TEST_F(StockDailyHistoryRepositoryTest, WithoutAnyNormalisationTheEarliestAnswerStaysButIsNotAuthoritative)
{
    services.dropRaw(dayOf("2024-01-05")); // neither Eastmoney raw nor Sina has that day
    services.play("emDelay", Play::ErrorPage);
    const auto result = repository->fetchRange(kSecid, from, to, true);
    EXPECT_EQ(result.source, "eastmoney");
    EXPECT_FALSE(result.executionNormalization);
    EXPECT_FALSE(result.isAuthoritativeComplete);
    EXPECT_EQ(services.count("sina"), 1);
}

TEST(StockDailyHistoryNormalisation, TencentWinsWhenOnlyItsNormalisationCanBeHad)
{
    struct Case {
        std::string name;
        double secondAdjusted; // the first day is 9.5 adjusted, every raw close 10.0
        bool accepted;
    };
    const Case cases[] = {
        {"offsets rise", 9.8, true}, {"offsets fall by 0.0005", 9.4995, true}, {"offsets fall by 0.3", 9.2, false}};
    for (const auto& c : cases) {
        testing::DailyServices services;
        const auto days = weekdays(dayOf("2024-01-02"), 2);
        services.trade(days[0], 9.5, 10.0);
        services.trade(days[1], c.secondAdjusted, 10.0);
        services.play("emRaw", Play::ErrorPage);
        services.play("emDelay", Play::ErrorPage);
        const auto result = services.repository()->fetchRange(kSecid, days[0], days[1], true);
        EXPECT_EQ(result.source, c.accepted ? "tencent" : "eastmoney") << c.name;
        EXPECT_EQ(result.isAuthoritativeComplete, c.accepted) << c.name;
        if (c.accepted) {
            ASSERT_TRUE(result.executionNormalization);
            const auto& t = result.executionNormalization->transforms.at(days[0]);
            EXPECT_EQ(t.multiplier, 1.0);
            EXPECT_EQ(t.offset, 9.5 - 10.0);
        }
    }
}

TEST_F(StockDailyHistoryRepositoryTest, KlineLinesAreReadStrictlyForClosesOnly)
{
    struct Case {
        std::vector<std::string> lines;
        std::string failure; // "" for an answer
        std::vector<std::pair<std::string, double>> points;
    };
    const std::vector<Case> cases = {
        {{"2024-01-03,11.0", "2024-01-02", "notadate,5.0", "2024-01-02,10.0,9.9", "2024-01-03,99.0"},
         "",
         {{"2024-01-02", 10.0}, {"2024-01-03", 11.0}}},
        {{"2024-01-02,abc"}, "东财日线收盘价非法: 2024-01-02 'abc'", {}},
        {{"2024-01-02,0"}, "东财日线收盘价非法: 2024-01-02 0.0", {}},
        {{"2024-01-02,1.0E-5"}, "", {{"2024-01-02", 1.0E-5}}},
    };
    for (const auto& c : cases) {
        if (!c.failure.empty()) {
            try {
                DailyKlineParsing::eastMoneyPairs(c.lines);
                ADD_FAILURE() << c.failure;
            } catch (const MarketDataError::ParseFailed& e) {
                EXPECT_EQ(e.context(), c.failure);
            }
            continue;
        }
        const auto points = DailyKlineParsing::points(DailyKlineParsing::eastMoneyPairs(c.lines));
        ASSERT_EQ(points.size(), c.points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].epochDay, dayOf(c.points[i].first));
            EXPECT_EQ(points[i].close, c.points[i].second);
        }
    }
    // A bad close from the points host fails that host; the delayed host then answers.
    services.eastMoneyLines({"2024-01-02,abc"});
    EXPECT_EQ(repository->fetchRange(kSecid, from, to, false).source, "eastmoneyDelay");
}

TEST_F(StockDailyHistoryRepositoryTest, TencentPagesAreReadStrictly)
{
    struct Case {
        std::string body;
        std::string failure;
        std::size_t pairs;
    };
    const std::vector<Case> cases = {
        {R"({"data":{"sh600000":{"qfqday":[["2024-01-02","1","10.5"],["2024-01-03","1"],["bad","1","2"],[5]]}}})", "",
         1},
        {R"({"data":{"sh600000":{"day":[["2024-01-02","1",10.5]]}}})", "", 1},
        {R"({"data":{"sh600000":{"qfqday":[["2024-01-02","1","x"]]}}})", "腾讯日线收盘价非法: 2024-01-02", 0},
        {R"({"data":{"sh600000":{"qfqday":[["2024-01-02","1","-2"]]}}})", "腾讯日线收盘价非法: 2024-01-02 -2.0", 0},
        {R"({"code":0})", "腾讯日线无数据: 1.600000", 0},
        {R"({"data":{"sz000001":{}}})", "腾讯日线无安全实体: 1.600000", 0},
    };
    for (const auto& c : cases) {
        try {
            const auto page = DailyKlineParsing::tencentPage(c.body, "sh600000", kSecid);
            EXPECT_TRUE(c.failure.empty()) << c.body;
            ASSERT_TRUE(page);
            EXPECT_EQ(page->size(), c.pairs) << c.body;
        } catch (const MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), c.failure) << c.body;
        }
    }
    EXPECT_FALSE(DailyKlineParsing::tencentPage(R"({"data":{"sh600000":{"qt":{}}}})", "sh600000", kSecid));
    EXPECT_EQ(DailyKlineParsing::tencentSymbol("116.00700"), "116.00700");
    EXPECT_EQ(DailyKlineParsing::tencentSymbol("0.000001"), "sz000001");
}

TEST(StockDailyHistoryTencentPaging, ATenYearRangeIsCutAtFourPagesAndNeverAuthoritative)
{
    testing::DailyServices services;
    const auto days = weekdays(dayOf("2014-01-01"), 3000);
    for (auto d : days)
        services.trade(d, 10.0, 10.0);
    services.play("em", Play::ErrorPage);
    services.play("emDelay", Play::ErrorPage);
    auto repository = services.repository();
    const auto result = repository->fetchRange(kSecid, days.front(), days.back(), false);
    EXPECT_EQ(result.source, "tencent");
    EXPECT_EQ(result.points.size(), 2560u);
    EXPECT_EQ(result.completeThrough, days.back());
    EXPECT_EQ(result.marketDays.size(), 3000u);
    EXPECT_FALSE(result.isAuthoritativeComplete);
    EXPECT_EQ(services.count("tencent"), 4 + 1); // four pages for the range, one for the anchor window
}

TEST_F(StockDailyHistoryRepositoryTest, MarketDaysFallBackToTencentAndMayBeEmpty)
{
    services.play("emIndex", Play::DataNull);
    auto result = repository->fetchRange(kSecid, from, to, false);
    EXPECT_EQ(result.marketDays.size(), 9u);
    EXPECT_EQ(services.count("tencentIndex"), 1);

    services.play("emIndex", Play::EmptyList);
    services.play("tencentIndex", Play::ErrorPage);
    result = repository->fetchRange(kSecid, from, to, false);
    EXPECT_TRUE(result.marketDays.empty());
    EXPECT_FALSE(result.isAuthoritativeComplete);
}

TEST_F(StockDailyHistoryRepositoryTest, AMissingCloseOnAMarketDayIsNotAuthoritative)
{
    services.indexOnly(dayOf("2024-01-13")); // a Saturday the index traded and the stock did not
    const auto result = repository->fetchRange(kSecid, from, dayOf("2024-01-13"), false);
    EXPECT_FALSE(result.isAuthoritativeComplete);
    // Market days before the first close (listing) do not count against it.
    services.indexOnly(dayOf("2023-12-04"));
    const auto later = repository->fetchRange(kSecid, dayOf("2023-12-01"), to, false);
    EXPECT_TRUE(later.isAuthoritativeComplete);
}

TEST_F(StockDailyHistoryRepositoryTest, SinaRawClosesAreFilteredAndRead)
{
    const auto first = model::LocalDate::ofEpochDay(from);
    const auto last = model::LocalDate::ofEpochDay(to);
    const auto pairs = DailyKlineParsing::sinaRaw(
        R"([{"day":"2023-12-29","close":"1"},{"day":"2024-01-02","close":"10.0"},{"close":"3"},{"day":"x","close":"3"},7,
            {"day":"2024-01-03","close":10.5}])",
        kSecid, first, last);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].close, 10.5);
    const std::pair<std::string, std::string> failures[] = {
        {"null", "新浪裸K日线无数据: 1.600000"},
        {R"({"day":"2024-01-02"})", "新浪裸K日线无数据: 1.600000"},
        {R"([{"day":"2024-01-02"}])", "新浪裸K收盘价非法: 2024-01-02"},
        {R"([{"day":"2024-01-02","close":"0"}])", "新浪裸K收盘价非法: 2024-01-02 0.0"},
    };
    for (const auto& [body, failure] : failures) {
        try {
            DailyKlineParsing::sinaRaw(body, kSecid, first, last);
            ADD_FAILURE() << body;
        } catch (const MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), failure);
        }
    }
    // Sina answering null leaves the Tencent normalisation out.
    services.play("em", Play::ErrorPage);
    services.play("emDelay", Play::ErrorPage);
    services.sinaBody("null");
    const auto result = repository->fetchRange(kSecid, from, to, true);
    EXPECT_EQ(result.source, "tencent");
    EXPECT_FALSE(result.executionNormalization);
    testing::SeenRequest sinaRequest;
    for (const auto& r : services.servers.main.requests())
        if (r.path == "/cn/api/json_v2.php/CN_MarketDataService.getKLineData")
            sinaRequest = r;
    EXPECT_EQ(sinaRequest.params.at("symbol"), "sh600000");
    EXPECT_EQ(sinaRequest.params.at("datalen"), "1023");
    EXPECT_EQ(sinaRequest.headers.count("Referer"), 1u);
}

TEST_F(StockDailyHistoryRepositoryTest, ACancelledCallerGetsACancellation)
{
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(repository->fetchRange(kSecid, from, to, false, stop.get_token()), infrastructure::OperationCancelled);
}

} // namespace
} // namespace lkx::marketdata::repository::dailyhistory
