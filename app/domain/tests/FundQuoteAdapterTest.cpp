#include "app/domain/QuoteStoreMarketDataClient.h"
#include "app/domain/tests/AdapterBench.h"

#include <gtest/gtest.h>

namespace larkspur::domain::testing {
namespace {

namespace bridge = lkx::marketdata::bridge;
namespace model = lkx::marketdata::model;
using ZuzuroVaroDar::FundEstimateSource;

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kEightHours = 8 * 3'600'000;

class FundQuoteConversion : public InEveryZone {};

TEST_P(FundQuoteConversion, FieldsAreCopiedAndDaysAreChinaDays)
{
    bridge::FundQuotePayload p;
    p.code = "000001";
    p.name = "华夏成长混合";
    p.navEpochDay = 19'860;
    p.unitNAV = 1.2345;
    p.navChangeRate = -0.5;
    p.estimateNAV = 1.25;
    p.estimateChangeRate = 1.26;
    p.estimateTimeMillis = 250;
    p.isEstimated = true;
    p.indexCode = "000300";
    p.indexName = "沪深300";
    p.indexExch = "1";
    p.indexChangeRate = 0.8;
    p.estimateSource = "HOLDINGS";

    const auto q = SharedMarketDataAdapter::fundQuote(p);
    EXPECT_EQ(q.code, "000001");
    EXPECT_EQ(q.name, "华夏成长混合");
    EXPECT_EQ(q.navDate, 19'860 * kDay - kEightHours);
    EXPECT_EQ(q.unitNAV, 1.2345);
    EXPECT_EQ(q.navChangeRate, -0.5);
    EXPECT_EQ(q.estimateNAV, 1.25);
    EXPECT_EQ(q.estimateChangeRate, 1.26);
    // A quarter of a second after 1970-01-01 00:00 UTC.
    EXPECT_EQ(q.estimateTime, 250);
    EXPECT_TRUE(q.isEstimated);
    EXPECT_EQ(q.indexCode, "000300");
    EXPECT_EQ(q.indexName, "沪深300");
    EXPECT_EQ(q.indexExch, "1");
    EXPECT_EQ(q.indexChangeRate, 0.8);
    EXPECT_EQ(q.estimateSource, FundEstimateSource::holdings);

    // Absent stays absent, never 0.
    const auto bare = SharedMarketDataAdapter::fundQuote({.code = "000002"});
    EXPECT_EQ(bare, (ZuzuroVaroDar::FundQuote{.code = "000002"}));
}

INSTANTIATE_TEST_SUITE_P(Zones, FundQuoteConversion, ::testing::Values("UTC", "America/New_York"));

TEST(FundQuoteTexts, EstimateSourceTextsAreExact)
{
    struct Case {
        std::optional<std::string> text;
        std::optional<FundEstimateSource> source;
    } cases[] = {{"HOLDINGS", FundEstimateSource::holdings},
                 {"ASSOCIATED_INDEX", FundEstimateSource::associatedIndex},
                 {"holdings", std::nullopt},
                 {"Associated_Index", std::nullopt},
                 {"NAV", std::nullopt},
                 {std::nullopt, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(SharedMarketDataAdapter::fundQuote({.code = "1", .estimateSource = c.text}).estimateSource, c.source)
            << c.text.value_or("<none>");
}

TEST(FundQuoteAdapter, ResolvedQuoteAndBatchThroughTheFacade)
{
    AdapterBench b;
    b.bench.playFund("000001", "2024-05-17");
    b.storePreferredSource("tencent");

    const auto quote = b.adapter.fetchResolvedFundQuote("000001", false, false);
    EXPECT_EQ(b.facadeSource(), lkx::marketdata::config::PreferredDataSource::TENCENT);
    EXPECT_EQ(quote.code, "000001");
    EXPECT_EQ(quote.unitNAV, 1.2345);
    EXPECT_EQ(quote.navDate, 19'860 * kDay - kEightHours); // 2024-05-17
    EXPECT_FALSE(quote.isEstimated);
    EXPECT_FALSE(quote.estimateNAV);

    b.storePreferredSource("eastmoney");
    const auto batch = b.adapter.fetchFundValuationBatchPayload({"000001"}, false);
    EXPECT_EQ(b.facadeSource(), lkx::marketdata::config::PreferredDataSource::EASTMONEY);
    ASSERT_EQ(batch.quotes.size(), 1u);
    ASSERT_TRUE(batch.quotes[0].quote);
    EXPECT_EQ(SharedMarketDataAdapter::fundQuote(*batch.quotes[0].quote).unitNAV, 1.2345);

    EXPECT_TRUE(b.adapter.fetchFundAssetProfilePayloads({}, false).empty());
}

TEST(FundQuoteAdapter, ReferencesAreAbsentWhenUnknownOrUnreachable)
{
    AdapterBench known;
    known.bench.playFund("000001", "2024-05-17");
    const auto reference = known.adapter.fundConfirmationReference("000001");
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->typeCode, "002");
    EXPECT_TRUE(known.adapter.fundTypeReference("000001"));
    EXPECT_FALSE(known.adapter.fundTypeReference("999999"));

    AdapterBench offline({.unreachableServices = true});
    EXPECT_FALSE(offline.adapter.fundConfirmationReference("000001"));
    EXPECT_FALSE(offline.adapter.fundTypeReference("000001"));
    EXPECT_FALSE(offline.adapter.listedFundType("1.510300"));
    EXPECT_THROW(offline.adapter.fetchResolvedFundQuote("000001", false, false), std::exception);
}

TEST(FundQuoteAdapter, CancelledCallIsACancellationNotAnAbsentAnswer)
{
    AdapterBench b;
    b.bench.playFund("000001", "2024-05-17");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(b.adapter.fundConfirmationReference("000001", stop.get_token()),
                 lkx::marketdata::infrastructure::OperationCancelled);
    EXPECT_THROW(b.adapter.hkRegularInvestmentVerdict("968012", stop.get_token()),
                 lkx::marketdata::infrastructure::OperationCancelled);
    EXPECT_TRUE(b.bench.server.otherPaths().empty());
}

TEST(QuoteStoreClient, NavLagOfAReference)
{
    const auto ref = [](std::optional<std::int32_t> own, std::optional<std::string> typeCode) {
        return model::FundTypeReference{
            .code = "000001", .typeCode = std::move(typeCode), .subscriptionConfirmationLagTradingDays = own};
    };
    struct Case {
        std::optional<model::FundTypeReference> reference;
        std::int32_t lag;
    } cases[] = {{std::nullopt, 2},         {ref(3, "002"), 3}, {ref(10, "007"), 10}, {ref(0, "002"), 1},
                 {ref(15, "002"), 1},       {ref(0, "007"), 2}, {ref(15, "007"), 2},  {ref(std::nullopt, "007"), 2},
                 {ref(std::nullopt, {}), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(LiveQuoteStoreMarketDataClient::navLagOfReference(c.reference), c.lag)
            << (c.reference ? c.reference->toString() : "<none>");
}

TEST(QuoteStoreClient, NavLagThroughTheFacade)
{
    AdapterBench b;
    b.bench.playFund("000001", "2024-05-17");
    LiveQuoteStoreMarketDataClient client(b.adapter);
    // Hong Kong mutual-recognition funds wait two days, without asking.
    EXPECT_EQ(client.navLagTradingDays("968012", {}), 2);
    EXPECT_TRUE(b.bench.server.otherPaths().empty());
    EXPECT_EQ(client.navLagTradingDays("000001", {}), 1);

    AdapterBench offline({.unreachableServices = true});
    LiveQuoteStoreMarketDataClient unreachable(offline.adapter);
    EXPECT_EQ(unreachable.navLagTradingDays("000001", {}), 2);
}

TEST(QuoteStoreClient, ForwardsEachFetchWithItsPolicy)
{
    AdapterBench b({.unreachableServices = true});
    LiveQuoteStoreMarketDataClient client(b.adapter);
    // Stock quotes and listed types never fail; fund quotes hand the failure on.
    EXPECT_TRUE(client.fetchStockQuotes({"1.600000"}, 30, {}).empty());
    EXPECT_FALSE(client.listedFundType("1.510300", {}));
    EXPECT_THROW(client.fetchResolvedFundQuote("000001", true, false, {}), std::exception);

    AdapterBench live;
    live.bench.playFund("000001", "2024-05-17");
    live.bench.server.playEverywhere("1.600000", quoteAt(10.0));
    LiveQuoteStoreMarketDataClient liveClient(live.adapter);
    EXPECT_EQ(liveClient.fetchResolvedFundQuote("000001", false, false, {}).unitNAV, 1.2345);
    EXPECT_EQ(liveClient.fetchStockQuotes({"1.600000"}, 30, {}).at("1.600000").latest, 10.0);
    EXPECT_EQ(liveClient.fetchFundValuationBatch({"000001"}, false, {}).quotes.size(), 1u);
}

} // namespace
} // namespace larkspur::domain::testing
