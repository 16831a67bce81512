#include "marketdata/error/MarketDataError.h"
#include "marketdata/facade/tests/FacadeBench.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::facade::testing {
namespace {

using infrastructure::OperationCancelled;
using model::FundQuoteFetchState;

TEST(FacadeFundQuotes, ResultPayloadNamesTheCodeAskedForAsWritten)
{
    FacadeBench bench;
    bench.playFund("000001", "2024-05-20");

    const auto found = bench.facade->fetchResolvedFundQuoteResultPayload("000001", false);
    EXPECT_EQ(found.code, "000001");
    EXPECT_EQ(found.state, "FRESH");
    ASSERT_TRUE(found.quote);
    EXPECT_EQ(found.quote->navEpochDay, model::LocalDate::of(2024, 5, 20)->epochDay());
    EXPECT_EQ(found.quote->unitNAV, 1.2345);

    // Nothing to be had: the payload still names the fund, blanks and all.
    for (const std::string code : {"000002", " 000002 "}) {
        const auto missing = bench.facade->fetchFundQuoteResultPayload(code, false);
        EXPECT_EQ(missing.code, code);
        EXPECT_FALSE(missing.quote);
        EXPECT_EQ(missing.state, "FAILED_NO_CACHE");
    }
}

TEST(FacadeFundQuotes, OfficialQuoteFailureArrivesAsTheRepositoryFailure)
{
    FacadeBench bench;
    EXPECT_THROW(bench.facade->fetchFundQuote("000002"), std::exception);
    // Within the cool-down the failure is the cool-down's, with its Chinese text.
    try {
        bench.facade->fetchFundQuotePayload("000002");
        FAIL() << "expected a failure";
    } catch (const error::MarketDataError::CachedQuoteFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), "行情暂不可用（冷却中）：000002");
    }
}

TEST(FacadeFundQuotes, ResolvedQuoteWithoutEstimateIsTheOfficialOne)
{
    FacadeBench bench;
    bench.playFund("000001", "2024-05-17");
    const auto quote = bench.facade->fetchResolvedFundQuote("000001", false);
    EXPECT_FALSE(quote.isEstimated);
    EXPECT_FALSE(quote.estimateNAV);
    EXPECT_EQ(bench.facade->fetchResolvedFundQuotePayload("000001", false, true), bridge::toPayload(quote));
    EXPECT_EQ(bench.requestsStartingWith("/lof_fundguzhi"), 0);
}

TEST(FacadeFundQuotes, CachedTypeReferenceComesFromMemoryWithinSevenDays)
{
    FacadeBench bench;
    bench.playFund("000001", "2024-05-20");
    EXPECT_FALSE(bench.facade->cachedFundTypeReference("000001"));

    bench.facade->fetchFundQuote("000001");
    const auto held = bench.facade->cachedFundTypeReference("000001");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->code, "000001");
    EXPECT_EQ(held->typeCode, "002");

    const int requests = bench.requestsTo(kMobileNav);
    bench.clock.advanceSeconds(604'800);
    EXPECT_TRUE(bench.facade->cachedFundTypeReference("000001"));
    bench.clock.advanceMs(1);
    EXPECT_FALSE(bench.facade->cachedFundTypeReference("000001"));
    EXPECT_EQ(bench.requestsTo(kMobileNav), requests);

    // A new facade starts with an empty memory.
    FacadeBench fresh;
    EXPECT_FALSE(fresh.facade->cachedFundTypeReference("000001"));
}

TEST(FacadeFundQuotes, CapabilityOfNonCandidatesAndCachedReadsSendNoRequest)
{
    FacadeBench bench;
    const auto capability = bench.facade->fetchHkFundCapabilityPayload("000001", false);
    EXPECT_EQ(capability.code, "000001");
    EXPECT_FALSE(capability.isCandidate);
    EXPECT_EQ(capability.identity, "NOT_CANDIDATE");
    EXPECT_EQ(capability.currency, "UNKNOWN");
    EXPECT_EQ(capability.cacheState, "UNAVAILABLE");
    EXPECT_FALSE(capability.identitySource);

    EXPECT_FALSE(bench.facade->cachedHkFundCapabilityPayload("968012"));
    EXPECT_FALSE(bench.facade->cachedFundAssetProfilePayload("000001"));
    EXPECT_TRUE(bench.server.otherPaths().empty());
}

TEST(FacadeFundQuotes, CancelledCallerGetsCancellationWithoutRequest)
{
    FacadeBench bench;
    bench.playFund("000001", "2024-05-20");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(bench.facade->fetchFundQuote("000001", stop.get_token()), OperationCancelled);
    EXPECT_THROW(bench.facade->fetchResolvedFundQuoteResultPayload("000001", false, stop.get_token()),
                 OperationCancelled);
    EXPECT_THROW(bench.facade->fetchFundValuationBatch({"000001"}, false, stop.get_token()), OperationCancelled);
    EXPECT_TRUE(bench.server.otherPaths().empty());
}

TEST(FacadeFundQuotes, ApiVersionAndPreferredSource)
{
    FacadeBench bench;
    EXPECT_EQ(bench.facade->apiVersion(), 22);
    const auto& stock = *bench.facade->repositories().stock;
    EXPECT_EQ(stock.preferredDataSource(), config::PreferredDataSource::AUTO);
    struct Case {
        std::optional<std::string> stored;
        config::PreferredDataSource expected;
    } cases[] = {
        {"Sina", config::PreferredDataSource::SINA},           {"TENCENT", config::PreferredDataSource::TENCENT},
        {"eastmoney", config::PreferredDataSource::EASTMONEY}, {"", config::PreferredDataSource::AUTO},
        {"bloomberg", config::PreferredDataSource::AUTO},      {std::nullopt, config::PreferredDataSource::AUTO}};
    for (const auto& c : cases) {
        bench.facade->setPreferredDataSource(c.stored);
        EXPECT_EQ(stock.preferredDataSource(), c.expected) << c.stored.value_or("<none>");
    }
}

TEST(FacadeFundQuotes, FacadesDrawTheirOwnDeviceIds)
{
    FacadeBench a;
    FacadeBench b;
    const auto& idA = a.facade->repositories().fund->deviceId();
    EXPECT_NE(idA, b.facade->repositories().fund->deviceId());
    EXPECT_EQ(idA, a.facade->repositories().fund->deviceId());
    EXPECT_EQ(idA.size(), 36u);
    EXPECT_EQ(idA[14], '4');
}

} // namespace
} // namespace lkx::marketdata::facade::testing
