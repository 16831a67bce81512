#include "app/domain/tests/AdapterBench.h"

#include <gtest/gtest.h>

namespace larkspur::domain::testing {
namespace {

namespace bridge = lkx::marketdata::bridge;
namespace model = lkx::marketdata::model;

constexpr const char* kKline = "/api/qt/stock/kline/get";

bridge::StockQuotePayload fullPayload()
{
    return {"1.600519", "贵州茅台", 1700.0, 1690.0, 0.59,   10.0,   10.0,   1691.0, 1705.0, 1688.0,      12345.0,
            2.1e9,      0.1,        1.2,    1699.5, 1859.0, 1521.0, 6000.0, 6345.0, 1,      kStartMillis};
}

TEST(StockQuoteConversion, EveryFieldRoundTripsAndAbsentStaysAbsent)
{
    const auto payload = fullPayload();
    const auto quote = SharedMarketDataAdapter::stockQuote(payload);
    EXPECT_EQ(quote.secid, "1.600519");
    EXPECT_EQ(quote.latest, 1700.0);
    EXPECT_EQ(quote.outer, 6345.0);
    EXPECT_EQ(quote.market, 1);
    EXPECT_EQ(quote.quoteTime, kStartMillis);
    EXPECT_EQ(SharedMarketDataAdapter::stockQuotePayload(quote), payload);

    // A quote without time hands no time back; nothing turns into 0.
    const auto bare = SharedMarketDataAdapter::stockQuotePayload(ZuzuroVaroDar::StockQuote{.secid = "0.000001"});
    EXPECT_EQ(bare, bridge::StockQuotePayload{.secid = "0.000001"});
    EXPECT_EQ(SharedMarketDataAdapter::stockQuote(bare), ZuzuroVaroDar::StockQuote{.secid = "0.000001"});
}

TEST(TrendConversion, ItemsWithoutTimeAreLeftOutInOrder)
{
    bridge::TrendDataPayload payload{.secid = "1.000001", .period = "intraday"};
    for (int i = 0; i < 240; ++i)
        payload.items.push_back({.timeMillis = i == 100 ? std::nullopt : std::optional<std::int64_t>(kStartMillis + i),
                                 .close = 3000.0 + i,
                                 .average = 2999.0});
    const auto trend = SharedMarketDataAdapter::trendData(payload);
    EXPECT_EQ(trend.secid, "1.000001");
    ASSERT_EQ(trend.points.size(), 239u);
    EXPECT_EQ(trend.points[99].close, 3099.0);
    EXPECT_EQ(trend.points[100].close, 3101.0);
    EXPECT_EQ(trend.points[100].time, kStartMillis + 101);
    EXPECT_FALSE(trend.points[0].open);
    EXPECT_EQ(trend.points[0].average, 2999.0);
}

TEST(DailyRangeConversion, NormalisationIsCarriedOnlyWhenTheCoreHasOne)
{
    model::StockDailyHistoryRangeResult core;
    core.points = {{19'849, 10.5}, {19'850, 10.6}};
    core.marketDays = {19'849, 19'850, 19'851};
    core.leadingAnchorClose = 10.4;
    core.lastPricedEpochDay = 19'850;
    core.isAuthoritativeComplete = true;
    core.priceSeriesFingerprint = "fp";
    core.source = "eastmoney";

    const auto plain = SharedMarketDataAdapter::stockRangeFetchPayload(core);
    EXPECT_EQ(plain.range,
              (StockDailyRange{
                  {{19'849, 10.5}, {19'850, 10.6}}, {19'849, 19'850, 19'851}, 10.4, 19'850, true, "fp", "eastmoney"}));
    EXPECT_FALSE(plain.normalizeExecutionPrice);

    core.executionNormalization = model::StockExecutionNormalization{{{19'849, {2.0, 0.5}}}};
    const auto normalised = SharedMarketDataAdapter::stockRangeFetchPayload(core);
    ASSERT_TRUE(normalised.normalizeExecutionPrice);
    EXPECT_EQ(normalised.normalizeExecutionPrice(19'849, 5.0), 10.5);
    // A day the transform cannot map: no value.
    EXPECT_FALSE(normalised.normalizeExecutionPrice(19'850, 5.0));

    const auto failed = StockRangeFetchPayload::incomplete("fetch-failed");
    EXPECT_EQ(failed.range, (StockDailyRange{{}, {}, std::nullopt, std::nullopt, false, "fetch-failed", "none"}));
    EXPECT_FALSE(failed.normalizeExecutionPrice);
}

TEST(StockAdapter, BatchQuotesKeyedBySecidAndFailuresGiveAnEmptyMap)
{
    AdapterBench b;
    b.bench.server.playEverywhere("1.600000", quoteAt(10.0));
    b.bench.server.playEverywhere("0.000001", quoteAt(12.0));
    const auto quotes = b.adapter.fetchStockQuotes({"1.600000", "1.688888", "0.000001"}, 30);
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_EQ(quotes.at("1.600000").latest, 10.0);
    EXPECT_EQ(quotes.at("0.000001").latest, 12.0);
    EXPECT_TRUE(b.logLines().empty());

    // An age the core cannot be asked for: an empty map and one line, never an error.
    EXPECT_TRUE(b.adapter.fetchStockQuotes({"1.600000"}, std::nan("")).empty());
    ASSERT_EQ(b.logLines().size(), 1u);
    EXPECT_TRUE(b.logLines()[0].starts_with("公共模块批量股票行情失败: ")) << b.logLines()[0];

    AdapterBench offline({.unreachableServices = true});
    EXPECT_TRUE(offline.adapter.fetchStockQuotes({"1.600000", "0.000001"}, -1).empty());
    // Every source down: the core leaves the secids out rather than failing, so nothing is logged.
    EXPECT_TRUE(offline.logLines().empty());
    EXPECT_THROW(offline.adapter.fetchStockQuote("1.600000", -1), std::exception);
}

TEST(StockAdapter, SingleQuoteTrendAndDailyRangeThroughTheFacade)
{
    AdapterBench b;
    b.bench.server.playEverywhere("1.600000", quoteAt(10.0));
    EXPECT_EQ(b.adapter.fetchStockQuote("1.600000", 30).latest, 10.0);
    EXPECT_EQ(b.adapter.fetchMarketCenterStockQuote("1.600000").previousClose, 9.9);

    b.bench.server.serve(kKline, marketDataFixture("provider", "eastmoney_kline.json"));
    const auto week = b.adapter.fetchTrend("1.600519", "weekK");
    EXPECT_EQ(week, SharedMarketDataAdapter::trendData(b.bench.facade->fetchTrendPayload("1.600519", "weekK")));
    EXPECT_FALSE(week.points.empty());
    EXPECT_THROW(b.adapter.fetchTrend("1.600519", "DayK"), std::invalid_argument);

    AdapterBench ranges;
    ranges.bench.server.serve(
        kKline, R"({"rc":0,"data":{"code":"x","klines":["2024-05-06,10.5","2024-05-07,10.6","2024-05-08,10.4"]}})");
    const auto range = ranges.adapter.fetchStockDailyHistoryRange("1.600519", 19'849, 19'851, false);
    EXPECT_EQ(range.range.points, (std::vector<StockDailyClose>{{19'849, 10.5}, {19'850, 10.6}, {19'851, 10.4}}));
    EXPECT_EQ(range.range.source, "eastmoney");
    EXPECT_TRUE(range.range.isAuthoritativeComplete);
    EXPECT_FALSE(range.normalizeExecutionPrice);
    EXPECT_THROW(ranges.adapter.fetchStockDailyHistoryRange("1.600519", 19'851, 19'849, false), std::exception);

    EXPECT_EQ(b.adapter.normalizeReplayStockSecid("SH600519"), "1.600519");
    EXPECT_FALSE(b.adapter.normalizeReplayStockSecid("hello"));
    EXPECT_EQ(b.adapter.normalizeTrendSecid("1.600519"), b.bench.facade->normalizeTrendSecid("1.600519"));
}

} // namespace
} // namespace larkspur::domain::testing
