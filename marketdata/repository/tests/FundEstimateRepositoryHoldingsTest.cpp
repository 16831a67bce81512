#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/FundEstimateRepository.h"
#include "marketdata/repository/tests/FundEstimateRepositoryTestBench.h"

#include <gtest/gtest.h>

#include <atomic>

namespace lkx::marketdata::repository {
namespace {

using model::FundHoldings;
using model::HoldingQuote;
using testing::EstimateBench;
using testing::PlayedQuote;
using testing::QuoteService;

const std::int64_t kAfternoon = testing::epochMillisOf("2026-03-03T06:00:00Z");
const std::string kHoldingsPath = "/FundArchivesDatas.aspx";

class FundEstimateHoldingsTest : public ::testing::Test {
  protected:
    EstimateBench bench{kAfternoon};
    FundEstimateRepository& repository = *bench.repository;
    std::atomic<bool> failing{false};

    void serveHoldings(const std::string& fixture)
    {
        const std::string body = testing::providerFixture("holdings/" + fixture);
        bench.server.route(kHoldingsPath, [this, body](const httplib::Request&, httplib::Response& res) {
            res.set_content(failing ? std::string("<html>busy</html>") : body, "text/plain; charset=utf-8");
        });
    }
};

TEST_F(FundEstimateHoldingsTest, HoldingsAreKeptForAWeek)
{
    serveHoldings("two-stocks.txt");
    const FundHoldings first = repository.fetchHoldings("110011");
    EXPECT_EQ(first.fundCode, "110011");
    EXPECT_EQ(first.reportQuarter, "2024Q3");
    ASSERT_EQ(first.stocks.size(), 2u);
    EXPECT_EQ(bench.cache->peek<FundHoldings>("holdings:110011"), first);

    // Within the week a failing source is never seen.
    failing = true;
    bench.clock.advanceSeconds(604'800);
    EXPECT_EQ(repository.fetchHoldings("110011"), first);
    EXPECT_EQ(bench.requestsTo(kHoldingsPath), 1);

    bench.clock.advanceSeconds(1);
    EXPECT_THROW(repository.fetchHoldings("110011"), error::MarketDataError::ParseFailed);
    EXPECT_EQ(bench.requestsTo(kHoldingsPath), 2);
    EXPECT_FALSE(bench.cache->contains("holdings:110011"));
}

TEST_F(FundEstimateHoldingsTest, FailedFirstFetchLeavesNothingAndTheNextCallAsksAgain)
{
    serveHoldings("two-stocks.txt");
    failing = true;
    EXPECT_THROW(repository.fetchHoldings("110011"), error::MarketDataError::ParseFailed);
    EXPECT_FALSE(bench.cache->contains("holdings:110011"));
    failing = false;
    EXPECT_EQ(repository.fetchHoldings("110011").stocks.size(), 2u);
    EXPECT_EQ(bench.requestsTo(kHoldingsPath), 2);
}

TEST_F(FundEstimateHoldingsTest, DetailJoinsEveryHoldingWithItsChangeOfTheDay)
{
    serveHoldings("hk-stock.txt");
    bench.server.play(QuoteService::EastMoneyBatch, "1.600519", PlayedQuote{1700.0, 1690.0, 0.59, kAfternoon});
    // Hong Kong stocks go one by one to the single quote; this one has no quote anywhere.
    const auto rows = repository.fetchHoldingsDetail("110011");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (HoldingQuote{"腾讯控股", "00700", "116", 7.05, std::nullopt}));
    EXPECT_EQ(rows[1].code, "600519");
    EXPECT_EQ(rows[1].market, "1");
    EXPECT_EQ(rows[1].changeRate, 0.59);

    // The secids asked for are market, a point and code.
    const auto requests = bench.server.quoteRequests();
    ASSERT_FALSE(requests.empty());
    std::vector<std::string> asked;
    for (const auto& r : requests)
        asked.insert(asked.end(), r.secids.begin(), r.secids.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "116.00700"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "1.600519"), asked.end());

    // Quotes come from the stock cache for 30 seconds.
    bench.server.clearRequests();
    bench.server.play(QuoteService::EastMoneyBatch, "1.600519", PlayedQuote{1710.0, 1690.0, 1.18, kAfternoon});
    EXPECT_EQ(repository.fetchHoldingsDetail("110011")[1].changeRate, 0.59);
    EXPECT_TRUE(bench.server.quoteRequests().empty()); // the Hong Kong stock is under its failure mark
}

TEST_F(FundEstimateHoldingsTest, FundWithoutStocksHasAnEmptyDetail)
{
    serveHoldings("empty-content.txt");
    EXPECT_TRUE(repository.fetchHoldingsDetail("110011").empty());
    EXPECT_TRUE(bench.server.quoteRequests().empty());
    EXPECT_EQ(bench.cache->peek<FundHoldings>("holdings:110011"), (FundHoldings{"110011", "", std::nullopt, {}}));
}

TEST_F(FundEstimateHoldingsTest, CancelledHoldingsFetchStoresNothing)
{
    std::stop_source stopper;
    bench.server.route(kHoldingsPath, [&](const httplib::Request&, httplib::Response& res) {
        stopper.request_stop();
        res.set_content(testing::providerFixture("holdings/two-stocks.txt"), "text/plain; charset=utf-8");
    });
    EXPECT_THROW(repository.fetchHoldings("110011", stopper.get_token()), infrastructure::OperationCancelled);
    EXPECT_FALSE(bench.cache->contains("holdings:110011"));
}

} // namespace
} // namespace lkx::marketdata::repository
