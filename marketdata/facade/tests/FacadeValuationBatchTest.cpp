#include "marketdata/facade/tests/FacadeBench.h"

#include <gtest/gtest.h>

#include <thread>

namespace lkx::marketdata::facade::testing {
namespace {

std::vector<std::string> codesOf(const FundValuationBatchResult& batch)
{
    std::vector<std::string> codes;
    for (const auto& q : batch.quotes)
        codes.push_back(q.code);
    return codes;
}

TEST(FacadeValuationBatch, EmptyRequestAnswersAtOnceWithAGeneration)
{
    FacadeBench bench;
    const auto batch = bench.facade->fetchFundValuationBatchPayload({}, false);
    EXPECT_EQ(batch.fetchedAtEpochMillis, kStartMillis);
    EXPECT_EQ(batch.generation, "gv-1716170400000");
    EXPECT_TRUE(batch.quotes.empty());
    EXPECT_TRUE(batch.references.empty());
    EXPECT_TRUE(bench.server.otherPaths().empty());
}

TEST(FacadeValuationBatch, CodesAreKeptAsWrittenOncePerCodeInRequestOrder)
{
    FacadeBench bench;
    bench.playFund("000001", "2024-05-20");
    bench.playFund("000011", "2024-05-20");
    const auto batch =
        bench.facade->fetchFundValuationBatch({"000011", "000001", "000011", "  ", "", " 000001"}, false);
    EXPECT_EQ(codesOf(batch), (std::vector<std::string>{"000011", "000001", " 000001"}));
    EXPECT_EQ(bench.requestsTo(kMobileNav), 3);
    EXPECT_EQ(batch.quotes[0].result.state(), model::FundQuoteFetchState::FRESH);
    EXPECT_EQ(batch.quotes[1].result.state(), model::FundQuoteFetchState::FRESH);
    // Every fund is confirmed today: no reference work at all.
    EXPECT_TRUE(batch.references.empty());
    EXPECT_EQ(bench.requestsStartingWith("/lof_fundguzhi"), 0);
}

TEST(FacadeValuationBatch, PayloadNamesEveryRequestedFundAndConvertsEachResult)
{
    FacadeBench bench;
    bench.playFund("000001", "2024-05-20");
    const auto core = bench.facade->fetchFundValuationBatch({"000001", "000002"}, false);
    ASSERT_EQ(core.quotes.size(), 2u);
    EXPECT_EQ(core.quotes[1].result.state(), model::FundQuoteFetchState::FAILED_NO_CACHE);

    bench.clock.advanceMs(5);
    const auto payload = bench.facade->fetchFundValuationBatchPayload({"000001", "000002"}, false);
    EXPECT_EQ(payload.generation, "gv-1716170400005");
    ASSERT_EQ(payload.quotes.size(), 2u);
    EXPECT_EQ(payload.quotes[0].code, "000001");
    EXPECT_EQ(payload.quotes[0].state, "FRESH");
    EXPECT_EQ(payload.quotes[0].quote, bridge::toPayload(*core.quotes[0].result.quote()));
    EXPECT_EQ(payload.quotes[1].code, "000002");
    EXPECT_FALSE(payload.quotes[1].quote);
    EXPECT_EQ(payload.quotes[1].state, "FAILED_NO_CACHE");
}

TEST(FacadeValuationBatch, UnconfirmedFundsAloneAskForReferences)
{
    FacadeBench bench;
    bench.playFund("000001", "2024-05-20");
    bench.playFund("000011", "2024-05-17");
    const auto batch = bench.facade->fetchFundValuationBatch({"000001", "000011", "000002"}, false);
    ASSERT_EQ(batch.quotes.size(), 3u);
    // The estimate pages are the first road of the reference request; none of them answers here,
    // so no observation comes back, but the request was made for the unconfirmed fund.
    EXPECT_GT(bench.requestsStartingWith("/lof_fundguzhi"), 0);
    EXPECT_FALSE(batch.references.contains("000001"));
    EXPECT_FALSE(batch.references.contains("000002"));
}

TEST(FacadeValuationBatch, FetchesInFlightStayWithinTheBound)
{
    constexpr int kFunds = 20;
    constexpr int kBound = 4;
    FacadeBench bench({.maxValuationFetchesInFlight = kBound});
    std::vector<std::string> codes;
    for (int i = 0; i < kFunds; ++i) {
        codes.push_back(common::formatInt(100'001 + i));
        bench.playFund(codes.back(), "2024-05-20");
    }
    bench.gateMobile(kBound, kFunds);
    const auto batch = bench.facade->fetchFundValuationBatch(codes, false);
    EXPECT_EQ(codesOf(batch), codes);
    for (const auto& q : batch.quotes)
        EXPECT_EQ(q.result.state(), model::FundQuoteFetchState::FRESH) << q.code;
    EXPECT_EQ(bench.mostMobileInFlight(), kBound);
}

TEST(FacadeValuationBatch, CancellationDuringTheBatchEndsItAsCancelled)
{
    FacadeBench bench({.maxValuationFetchesInFlight = 2});
    for (const char* code : {"000001", "000011", "000021"})
        bench.playFund(code, "2024-05-20");
    std::stop_source stop;
    bench.gateMobile(3, 3); // two lanes never make three: requests wait until released
    std::thread canceller([&] {
        bench.awaitMobileArrivals(2);
        stop.request_stop();
    });
    EXPECT_THROW(bench.facade->fetchFundValuationBatch({"000001", "000011", "000021"}, false, stop.get_token()),
                 infrastructure::OperationCancelled);
    canceller.join();
}

} // namespace
} // namespace lkx::marketdata::facade::testing
