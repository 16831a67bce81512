#include "marketdata/facade/tests/FacadeBench.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::facade::testing {
namespace {

constexpr const char* kSectorList = "/api/qt/clist/get";
// 2024-05-18, a Saturday, 10:00 in Shanghai: outside trading time.
constexpr std::int64_t kSaturdayMillis = kStartMillis - 2 * 86'400'000;

std::string marketData(const std::string& name)
{
    return packageData("repository", "marketcenter/" + name);
}

std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no failure>";
}

TEST(FacadeMarketCentre, SectorTextsAreTrimmedAndReadInAnyCase)
{
    FacadeBench bench;
    bench.server.serve(kSectorList, marketData("sector_list.json"));
    const auto sectors = bench.facade->fetchSectorQuotePayloads("  INDUSTRY ", "DESC");
    ASSERT_FALSE(sectors.empty());
    EXPECT_EQ(sectors[0].code, "BK0477");
    EXPECT_EQ(sectors[0].changeRate, 2.5);
    EXPECT_EQ(sectors, bridge::toPayloads(
                           bench.facade->fetchSectorQuotes(model::SectorType::INDUSTRY, model::SectorSort::DESC)));
    const auto flows = bench.facade->fetchSectorFundFlowPayloads("Concept", "asc");
    ASSERT_FALSE(flows.empty());
    EXPECT_EQ(flows[0].mainNetIn, 123456789.0);
}

TEST(FacadeMarketCentre, UnknownSectorTextsFailBeforeAnyRequest)
{
    FacadeBench bench;
    struct Case {
        const char* type;
        const char* order;
        const char* message;
    } cases[] = {{" Sector ", "desc", "Unsupported sector type:  Sector "},
                 {"trade", "up", "Unsupported sector type: trade"},
                 {"industry", "DOWN", "Unsupported sector sort: DOWN"},
                 {"", "", "Unsupported sector type: "}};
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { bench.facade->fetchSectorQuotePayloads(c.type, c.order); }), c.message);
        EXPECT_EQ(failureOf([&] { bench.facade->fetchSectorFundFlowPayloads(c.type, c.order); }), c.message);
    }
    EXPECT_TRUE(bench.server.otherPaths().empty());
}

TEST(FacadeMarketCentre, RefreshBypassesTheCacheAndFeedsLaterFetches)
{
    FacadeBench bench;
    bench.server.serve(kSectorList, marketData("sector_list.json"));
    bench.facade->fetchSectorQuotes(model::SectorType::INDUSTRY, model::SectorSort::DESC);
    bench.facade->fetchSectorQuotePayloads("industry", "desc");
    EXPECT_EQ(bench.requestsTo(kSectorList), 1);
    bench.facade->refreshSectorQuotes(model::SectorType::INDUSTRY, model::SectorSort::DESC);
    EXPECT_EQ(bench.requestsTo(kSectorList), 2);
    bench.facade->fetchSectorQuotePayloads("industry", "desc");
    EXPECT_EQ(bench.requestsTo(kSectorList), 2);
}

TEST(FacadeMarketCentre, LimitPoolNorthBoundAndEmptyGlobals)
{
    FacadeBench bench;
    bench.server.serve("/getTopicZTPool", marketData("limit_pool.json"));
    const auto pool = bench.facade->fetchLimitPoolPayload("zt");
    EXPECT_EQ(pool.count, 57);
    EXPECT_EQ(failureOf([&] { bench.facade->fetchLimitPoolPayload(" up "); }), "Unsupported limit pool kind:  up ");

    bench.server.serve("/api/qt/kamt/get", marketData("northbound_shanghai_only.json"));
    const auto first = bench.facade->fetchNorthBoundPayload();
    EXPECT_EQ(bench.facade->fetchNorthBoundPayload(), first);
    EXPECT_EQ(bench.requestsTo("/api/qt/kamt/get"), 2);

    EXPECT_TRUE(bench.facade->fetchGlobalQuotePayloads({}).empty());
}

TEST(FacadeMarketCentre, MarketCentreQuoteAgeFollowsTheSession)
{
    struct Case {
        const char* name;
        std::int64_t start;
        std::int64_t stillCachedAfterSeconds;
    } cases[] = {{"trading time", kStartMillis, 300}, {"weekend", kSaturdayMillis, 86'400}};
    for (const auto& c : cases) {
        FacadeBench bench({.startMillis = c.start});
        bench.server.playEverywhere(
            "1.000001", {.latest = 3100.0, .previousClose = 3090.0, .changeRate = 0.3, .timeMs = c.start - 1'000});
        EXPECT_EQ(bench.facade->fetchMarketCenterStockQuotePayload("1.000001").latest, 3100.0) << c.name;
        const auto asked = bench.server.quoteRequests().size();
        bench.clock.advanceSeconds(c.stillCachedAfterSeconds);
        bench.facade->fetchMarketCenterStockQuotePayload("1.000001");
        EXPECT_EQ(bench.server.quoteRequests().size(), asked) << c.name;
        bench.clock.advanceSeconds(1);
        bench.facade->fetchMarketCenterStockQuotePayload("1.000001");
        EXPECT_GT(bench.server.quoteRequests().size(), asked) << c.name;
    }
}

TEST(FacadeTrends, PeriodTextsAreExact)
{
    FacadeBench bench;
    bench.server.serve("/api/qt/stock/kline/get", packageData("provider", "eastmoney_kline.json"));
    const auto week = bench.facade->fetchTrendPayload("1.600519", "weekK");
    EXPECT_EQ(week.period, "weekK");
    EXPECT_EQ(week.secid, "1.600519");
    EXPECT_FALSE(week.items.empty());
    EXPECT_EQ(week, bridge::toPayload(bench.facade->fetchTrend("1.600519", model::TrendPeriod::WEEK_K)));

    const auto before = bench.server.otherPaths().size();
    for (const char* wrong : {"DayK", "INTRADAY", "week", " dayK"})
        EXPECT_EQ(failureOf([&] { bench.facade->fetchTrendPayload("1.600519", wrong); }),
                  std::string("Unsupported trend period: ") + wrong);
    EXPECT_EQ(bench.server.otherPaths().size(), before);
}

} // namespace
} // namespace lkx::marketdata::facade::testing

namespace lkx::marketdata::facade::testing {
namespace {

constexpr const char* kKline = "/api/qt/stock/kline/get";

// Eastmoney's daily closes of 2024-05-06 to 2024-05-08 for every secid asked for (the index
// included, so those are the market days).
std::string dailyCloses()
{
    return R"({"rc":0,"data":{"code":"x","klines":["2024-05-06,10.5","2024-05-07,10.6","2024-05-08,10.4"]}})";
}

TEST(FacadeDailyHistory, RangeComesFromTheSourcesOnceAndThenFromMemory)
{
    FacadeBench bench;
    bench.server.serve(kKline, dailyCloses());
    const std::int64_t from = model::LocalDate::of(2024, 5, 6)->epochDay();
    const std::int64_t to = model::LocalDate::of(2024, 5, 8)->epochDay();
    const auto range = bench.facade->fetchStockDailyHistoryRange("1.600519", from, to, false);
    EXPECT_EQ(range.points.size(), 3u);
    EXPECT_EQ(range.requestedFrom, from);
    EXPECT_EQ(range.requestedTo, to);
    EXPECT_EQ(range.source, "eastmoney");
    EXPECT_FALSE(range.executionNormalization);
    ASSERT_TRUE(range.isAuthoritativeComplete);

    const int requests = bench.requestsTo(kKline);
    EXPECT_EQ(bench.facade->fetchStockDailyHistoryRange("1.600519", from, to, false), range);
    EXPECT_EQ(bench.requestsTo(kKline), requests);
}

TEST(FacadeDailyHistory, BadRangesFailBeforeAnyRequest)
{
    FacadeBench bench;
    EXPECT_EQ(failureOf([&] { bench.facade->fetchStockDailyHistoryRange("1.600519", 19'731, 19'730, false); }),
              "区间倒置 19731 > 19730");
    EXPECT_EQ(failureOf([&] { bench.facade->fetchStockDailyHistoryRange("  ", 19'730, 19'731, true); }), "空 secid");
    // A secid that could name a path outside the cache folder is no secid at all.
    EXPECT_EQ(failureOf([&] { bench.facade->fetchStockDailyHistoryRange("../1.600519", 19'000, 19'010, false); }),
              "非法 secid");
    EXPECT_TRUE(bench.server.otherPaths().empty());
}

} // namespace
} // namespace lkx::marketdata::facade::testing
