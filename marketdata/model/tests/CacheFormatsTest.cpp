#include "marketdata/infrastructure/tests/Fixture.h"
#include "marketdata/model/FundAssetProfile.h"
#include "marketdata/model/FundDetail.h"
#include "marketdata/model/FundHoldings.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/MarketCentre.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/model/NavHistory.h"
#include "marketdata/model/SearchResult.h"
#include "marketdata/model/StockQuote.h"
#include "marketdata/model/Trend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace lkx::marketdata::model;

namespace {

using lkx::marketdata::infrastructure::testing::fixture;

constexpr JsonReadOptions kCacheReader{.ignoreUnknownKeys = true};

// Written with and without defaults, every record reads back equal, from text and from the tree.
template <class R> void expectRoundTrip(const R& record)
{
    for (bool defaults : {false, true}) {
        const std::string text = writeJsonText(record, {.encodeDefaults = defaults});
        EXPECT_EQ(readJsonText<R>(text), record) << text;
    }
}

FundQuote fullFundQuote()
{
    return readJsonText<FundQuote>(fixture("quote_snapshot_fund.json"), kCacheReader);
}

} // namespace

TEST(CacheFormats, EveryRecordRoundTripsItsSerialForm)
{
    expectRoundTrip(fullFundQuote());
    expectRoundTrip(FundQuote{});
    expectRoundTrip(readJsonText<StockQuote>(fixture("quote_snapshot_stock.json")));
    expectRoundTrip(StockQuote{});
    expectRoundTrip(readJsonText<FundDetail>(fixture("fund_detail_cache.json"), kCacheReader));
    expectRoundTrip(FundDetail{});
    expectRoundTrip(LinkedEtf{"510300", "沪深300ETF"});
    expectRoundTrip(readJsonText<FundAssetProfile>(fixture("asset_profile.json"), kCacheReader));
    expectRoundTrip(NavHistoryRangeResult{"110011",
                                          {NavPoint{LocalDate::parse("2024-03-01"), 3.15, 0.85}},
                                          LocalDate::parse("2024-03-01"),
                                          LocalDate::parse("2024-03-31"),
                                          LocalDate::parse("2024-03-01"),
                                          LocalDate::parse("2024-03-01"),
                                          true,
                                          NavHistorySource::HK_DANJUAN,
                                          1709274660000,
                                          NavPoint{LocalDate::parse("2024-02-29"), 3.1234, -0.52},
                                          NavAnchorStatus::PRESENT});
    expectRoundTrip(FundHoldings{"110011", "2025Q2", 91.5, {{"00700", "116", "腾讯控股", 8.1}}});
    expectRoundTrip(HoldingQuote{"腾讯控股", "00700", "116", 8.1, -0.0});
    expectRoundTrip(TrendData{"1.000001",
                              TrendPeriod::WEEK_K,
                              {TrendItem{Instant::parse("2024-03-01T01:31:00.000000001Z"), 1, 2, 0.5, 1.5, 10, 1.2}}});
    expectRoundTrip(SearchResult::of(HoldingKind::INDEX, "1.000001", "上证指数"));
    expectRoundTrip(SectorQuote{"BK0477", "酿酒行业", -1.5});
    expectRoundTrip(SectorFundFlow{"BK0477", "酿酒行业", -1.2e9});
    expectRoundTrip(RateQuote{"jpycny", "日元/人民币", 0.0478, std::nullopt, 1709274660000});
    expectRoundTrip(LimitPoolStats{57, "20240301"});
    expectRoundTrip(NorthBoundInfo{12.5, -3.25});
    expectRoundTrip(MarketStats{3012, 1987, 120});
}

TEST(CacheFormats, DetailCacheFileSkipsUnknownKeysAndUnsafePhotoAddresses)
{
    const auto detail = readJsonText<FundDetail>(fixture("fund_detail_cache.json"), kCacheReader);
    EXPECT_EQ(detail.navTrend.size(), 2u);
    EXPECT_EQ(detail.returns, (ReturnRates{2.5, -1.25, std::nullopt, 10.0}));
    ASSERT_EQ(detail.fundManagers.size(), 2u);
    EXPECT_EQ(detail.fundManagers[0].pic, "https://pdf.dfcfw.com/pdf/a.png");
    EXPECT_FALSE(detail.fundManagers[1].pic);
    EXPECT_EQ(detail.rateInSimilar[0].date, LocalDate::parse("2024-03-01"));
    // The strict reader refuses the key a later version added; the cache's reader drops it.
    EXPECT_THROW(readJsonText<FundDetail>(fixture("fund_detail_cache.json")), JsonDecodeError);
    EXPECT_EQ(writeJsonText(detail).find("fieldOfALaterVersion"), std::string::npos);
}

TEST(CacheFormats, QuotesSnapshotEntriesCarryEveryKey)
{
    const FundQuote fund = fullFundQuote();
    EXPECT_EQ(fund.estimateSource, FundEstimateSource::ASSOCIATED_INDEX);
    EXPECT_EQ(writeJson(fund, {.encodeDefaults = true}).size(), 14u);

    const auto stock = readJsonText<StockQuote>(fixture("quote_snapshot_stock.json"));
    EXPECT_EQ(stock.quoteTime, Instant::parse("2024-03-01T07:00:03Z"));
    EXPECT_EQ(stock.market, 1);
    EXPECT_FALSE(stock.changePoint);
    EXPECT_EQ(writeJson(stock, {.encodeDefaults = true}).size(), 21u);
}
