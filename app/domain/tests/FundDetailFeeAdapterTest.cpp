#include "app/domain/tests/AdapterBench.h"
#include "marketdata/provider/tests/QuoteSourceTestSupport.h"

#include <gtest/gtest.h>

namespace larkspur::domain::testing {
namespace {

namespace bridge = lkx::marketdata::bridge;

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kEightHours = 8 * 3'600'000;

std::int64_t chinaMidnight(std::int64_t epochDay)
{
    return epochDay * kDay - kEightHours;
}

class FundDetailConversion : public InEveryZone {};

TEST_P(FundDetailConversion, PointsWithoutADayAreLeftOutAndOrderIsKept)
{
    bridge::FundDetailPayload p;
    p.code = "110022";
    p.navTrend = {{.epochDay = 19'858, .nav = 1.1, .dailyReturn = 0.5},
                  {.epochDay = std::nullopt, .nav = 9.9},
                  {.epochDay = 19'860, .nav = 1.2}};
    p.scaleTrend = {{"2024Q1", 120.5, "+3.2%"}, {"2024Q2", 118.0, std::nullopt}};
    p.fundManagers = {{"张坤", "10年", std::nullopt, "pic.png"}};
    p.rateInSimilar = {{.epochDay = std::nullopt, .rank = 1, .total = 9},
                       {.epochDay = 19'860, .rank = 12, .total = 300}};

    const auto d = SharedMarketDataAdapter::fundDetail(p);
    EXPECT_EQ(d.code, "110022");
    EXPECT_FALSE(d.name);
    ASSERT_EQ(d.navTrend.size(), 2u);
    EXPECT_EQ(d.navTrend[0], (ZuzuroVaroDar::NavPoint{chinaMidnight(19'858), 1.1, 0.5}));
    EXPECT_EQ(d.navTrend[1], (ZuzuroVaroDar::NavPoint{chinaMidnight(19'860), 1.2, std::nullopt}));
    // Returns are always there, with absent members; no allocation stays absent.
    EXPECT_EQ(d.returns, ZuzuroVaroDar::ReturnRates{});
    EXPECT_FALSE(d.assetAllocation);
    EXPECT_EQ(d.scaleTrend,
              (std::vector<ZuzuroVaroDar::ScalePoint>{{"2024Q1", 120.5, "+3.2%"}, {"2024Q2", 118.0, {}}}));
    EXPECT_EQ(d.fundManagers, (std::vector<ZuzuroVaroDar::FundManager>{{"张坤", "10年", std::nullopt, "pic.png"}}));
    EXPECT_EQ(d.rateInSimilar, (std::vector<ZuzuroVaroDar::RankPoint>{{chinaMidnight(19'860), 12, 300}}));

    p.returns = {.m1 = 1.0, .y1 = -4.5};
    p.assetAllocation = bridge::AssetAllocationPayload{.stockRatio = 90.0, .quarter = "2024Q1"};
    const auto full = SharedMarketDataAdapter::fundDetail(p);
    EXPECT_EQ(full.returns, (ZuzuroVaroDar::ReturnRates{1.0, std::nullopt, std::nullopt, -4.5}));
    EXPECT_EQ(full.assetAllocation, (ZuzuroVaroDar::AssetAllocation{90.0, {}, {}, {}, "2024Q1"}));
}

INSTANTIATE_TEST_SUITE_P(Zones, FundDetailConversion, ::testing::Values("UTC", "America/New_York"));

void serveDetail(AdapterBench& b, const std::string& code)
{
    b.bench.playFund(code, "2024-05-17");
    b.bench.server.serve("/pingzhongdata/" + code + ".js", marketDataFixture("provider", "funddetail/detail-full.js"),
                         "application/javascript; charset=utf-8");
}

TEST(FundDetailAdapter, DetailNavHistoryAndCachedDetailThroughTheFacade)
{
    AdapterBench b;
    serveDetail(b, "110022");
    // Never fetched: nothing, and no request.
    EXPECT_FALSE(b.adapter.cachedFundDetail("110022"));
    EXPECT_TRUE(b.bench.server.otherPaths().empty());

    const auto detail = b.adapter.fetchFundDetail("110022");
    EXPECT_EQ(detail.name, "易方达消费行业股票");
    EXPECT_EQ(detail, SharedMarketDataAdapter::fundDetail(b.bench.facade->fetchFundDetailPayload("110022")));
    EXPECT_EQ(b.adapter.cachedFundDetail("110022"), detail);

    const auto history = b.adapter.fetchNavHistory("110022", std::nullopt, std::nullopt);
    const auto payload = b.bench.facade->fetchNavHistoryPayload("110022", std::nullopt, std::nullopt);
    ASSERT_FALSE(history.empty());
    ASSERT_EQ(history.size(), payload.size());
    EXPECT_EQ(history.front().date, chinaMidnight(*payload.front().epochDay));
    EXPECT_EQ(history.back().nav, payload.back().nav);

    const auto range = b.adapter.fetchNavHistoryRange("110022", 19'000, 19'860);
    EXPECT_EQ(range.requestedFromEpochDay, 19'000);
    EXPECT_EQ(range.requestedToEpochDay, 19'860);
}

TEST(FundDetailAdapter, HoldingsLinkedEtfAndFailures)
{
    AdapterBench b;
    b.bench.server.serve(
        "/FundArchivesDatas.aspx",
        lkx::marketdata::provider::quotetest::toGb18030(marketDataFixture("provider", "holdings/two-stocks.txt")),
        "application/javascript; charset=gbk");
    b.storePreferredSource("sina");
    const auto rows = b.adapter.fetchHoldingsDetail("110011");
    EXPECT_EQ(b.facadeSource(), lkx::marketdata::config::PreferredDataSource::SINA);
    const auto payloads = b.bench.facade->fetchHoldingsDetailPayloads("110011");
    ASSERT_EQ(rows.size(), payloads.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].code, payloads[i].code);
        EXPECT_EQ(rows[i].weight, payloads[i].weight);
        EXPECT_EQ(rows[i].changeRate, payloads[i].changeRate);
    }

    b.bench.server.serve(lkx::marketdata::facade::testing::kLinkedEtf,
                         marketDataFixture("repository", "funddata/linked-etf-none.json"));
    EXPECT_FALSE(b.adapter.fetchLinkedETF("000001"));

    AdapterBench found;
    found.bench.server.serve(lkx::marketdata::facade::testing::kLinkedEtf,
                             marketDataFixture("repository", "funddata/linked-etf-found.json"));
    const auto etf = found.adapter.fetchLinkedETF("110020");
    ASSERT_TRUE(etf);
    EXPECT_FALSE(etf->code.empty());

    AdapterBench broken;
    broken.bench.server.serve(lkx::marketdata::facade::testing::kLinkedEtf,
                              marketDataFixture("repository", "funddata/linked-etf-error.json"));
    EXPECT_THROW(broken.adapter.fetchLinkedETF("000001"), std::exception);
    AdapterBench offline({.unreachableServices = true});
    EXPECT_THROW(offline.adapter.fetchFundDetail("110022"), std::exception);
    EXPECT_THROW(offline.adapter.fetchNavHistory("110022", std::nullopt, std::nullopt), std::exception);
}

// ---- fees and dividends ------------------------------------------------------------------------

bridge::FeeScheduleFetchResultPayload twoPurchaseTiers()
{
    bridge::FeeScheduleFetchResultPayload p;
    p.schedule.fundCode = "110022";
    p.schedule.purchaseFeeRate = 0.15;
    p.schedule.purchaseSourceFeeRate = 1.5;
    p.schedule.purchaseRules = {{0.0, 1'000'000.0, 1.5, 0.15, std::nullopt},
                                {1'000'000.0, std::nullopt, std::nullopt, std::nullopt, 1000.0}};
    p.source = "eastmoney-jjfl";
    p.fetchedAtEpochMillis = kStartMillis;
    p.cacheState = "LIVE";
    p.providerVersion = 1;
    return p;
}

TEST(FeeScheduleConversion, CoreScheduleConvertsAndMirrorsBack)
{
    const auto payload = twoPurchaseTiers();
    const auto s = SharedMarketDataAdapter::fundFeeSchedule(payload);
    EXPECT_EQ(s.purchaseFeeRate, 0.15);
    EXPECT_EQ(s.purchaseSourceFeeRate, 1.5);
    EXPECT_EQ(s.purchaseRules,
              (std::vector<FundPurchaseFeeRule>{{0.0, 1'000'000.0, 1.5, 0.15, std::nullopt},
                                                {1'000'000.0, std::nullopt, std::nullopt, std::nullopt, 1000.0}}));
    EXPECT_TRUE(s.redemptionRules.empty());
    EXPECT_EQ(s.source, "eastmoney-jjfl");
    EXPECT_EQ(s.fetchedAtEpochMillis, kStartMillis);
    EXPECT_EQ(s.cacheState, "LIVE");
    EXPECT_EQ(s.providerVersion, 1);
    EXPECT_EQ(s.corePayload, payload.schedule);

    // The mirror carries no fund code and keeps absent rates absent.
    FundFeeSchedule own;
    own.purchaseFeeRate = 1.5;
    own.redemptionRules = {{0, 7, 1.5, std::nullopt}, {7, std::nullopt, 0.0, std::nullopt}};
    const auto mirrored = SharedMarketDataAdapter::mirroredFeePayload(own);
    EXPECT_EQ(mirrored.fundCode, "");
    EXPECT_EQ(mirrored.purchaseFeeRate, 1.5);
    EXPECT_FALSE(mirrored.purchaseSourceFeeRate);
    EXPECT_EQ(mirrored.redemptionRules,
              (std::vector<bridge::RedemptionFeeRulePayload>{{0, 7, 1.5, std::nullopt}, {7, std::nullopt, 0.0, {}}}));
    EXPECT_EQ(
        SharedMarketDataAdapter::mirroredFeePayload(SharedMarketDataAdapter::fundFeeSchedule(payload)).purchaseRules,
        payload.schedule.purchaseRules);
}

TEST(FeeScheduleConversion, EstimatesUseTheCoreRecordWhenTheScheduleCarriesOne)
{
    auto schedule = SharedMarketDataAdapter::fundFeeSchedule(twoPurchaseTiers());
    const auto withCore = SharedMarketDataAdapter::purchaseEstimate(10'000.0, 2.0, schedule);
    ASSERT_TRUE(withCore);

    // Own tiers that disagree with the core record: the core record still decides.
    schedule.purchaseRules = {{0.0, std::nullopt, 5.0, 5.0, std::nullopt}};
    EXPECT_EQ(SharedMarketDataAdapter::purchaseEstimate(10'000.0, 2.0, schedule), withCore);

    // Without it the app's own tiers are mirrored.
    schedule.corePayload.reset();
    const auto mirrored = SharedMarketDataAdapter::purchaseEstimate(10'000.0, 2.0, schedule);
    ASSERT_TRUE(mirrored);
    EXPECT_GT(mirrored->fee.value_or(0.0), withCore->fee.value_or(0.0));
}

TEST(DividendConversion, StatusesAndRecords)
{
    namespace fd = lkx::marketdata::funddividend;
    struct Case {
        fd::FundDividendFetchStatus core;
        FundDividendStatus app;
    } cases[] = {{fd::FundDividendFetchStatus::SUCCESS, FundDividendStatus::success},
                 {fd::FundDividendFetchStatus::SUCCESS_EMPTY, FundDividendStatus::successEmpty},
                 {fd::FundDividendFetchStatus::STALE_CACHE, FundDividendStatus::staleCache},
                 {fd::FundDividendFetchStatus::FAILED, FundDividendStatus::failed},
                 {static_cast<fd::FundDividendFetchStatus>(42), FundDividendStatus::failed}};
    for (const auto& c : cases) {
        fd::FundDividendFetchResult core;
        core.status = c.core;
        core.isStale = true;
        fd::FundDividendRecord record;
        record.exDividendDate = 19'800;
        record.recordDate = 19'799;
        record.perShare = 0.05;
        record.rawPlanText = "每份派现金0.0500元";
        core.records = {record};
        const auto result = SharedMarketDataAdapter::fundDividendResult(core);
        EXPECT_EQ(result.status, c.app);
        EXPECT_TRUE(result.isStale);
        EXPECT_EQ(result.records,
                  (std::vector<FundDividendRecord>{{19'799, 19'800, 0.05, std::nullopt, "每份派现金0.0500元", {}}}));
    }
}

TEST(FeeDividendAdapter, FeesAndDividendsThroughTheFacade)
{
    AdapterBench b;
    b.bench.server.serve("/jjfl_110022.html", marketDataFixture("provider", "feeschedule/fee-page-ok.html"),
                         "text/html; charset=utf-8");
    b.bench.server.serve("/fhsp_000001.html", marketDataFixture("funddividend", "fhsp-dividends.html"),
                         "text/html; charset=utf-8");
    const auto fees = b.adapter.fetchFeeSchedule("110022");
    EXPECT_EQ(fees.cacheState, "LIVE");
    EXPECT_FALSE(fees.purchaseRules.empty());
    ASSERT_TRUE(fees.corePayload);
    EXPECT_EQ(fees.corePayload->fundCode, "110022");
    const auto result = b.adapter.fetchFeeScheduleResult("110022");
    ASSERT_TRUE(result);
    EXPECT_EQ(bridge::toPayload(result->schedule), *fees.corePayload);

    const auto dividends = b.adapter.fetchFundDividends("000001", false);
    EXPECT_EQ(dividends.status, FundDividendStatus::success);
    EXPECT_FALSE(dividends.records.empty());
    EXPECT_FALSE(dividends.isStale);

    // The dividend service is down: an empty, failed, not stale answer, never an error.
    AdapterBench offline({.unreachableServices = true});
    const auto down = offline.adapter.fetchFundDividends("000001", false);
    EXPECT_EQ(down, (FundDividendResult{{}, FundDividendStatus::failed, false}));
    EXPECT_EQ(offline.adapter.fetchFeeSchedule("110022").cacheState, "UNAVAILABLE");
}

} // namespace
} // namespace larkspur::domain::testing
