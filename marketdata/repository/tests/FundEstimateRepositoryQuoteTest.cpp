#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/FundEstimateRepository.h"
#include "marketdata/repository/tests/FundEstimateRepositoryTestBench.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::repository {
namespace {

using infrastructure::OperationCancelled;
using model::FundQuote;
using model::FundQuoteFetchState;
using model::Instant;
using model::LocalDate;
using testing::EstimateBench;
using testing::PlayedFund;
using testing::PlayedQuote;
using testing::QuoteService;

// 01:30 on Tuesday 2026-03-03 in Shanghai, still Monday evening in UTC.
const std::int64_t kNight = testing::epochMillisOf("2026-03-02T17:30:00Z");
const std::int64_t kToday = testing::epochDayOf(2026, 3, 3);

PlayedFund indexFund(std::string navDate, std::string nav, std::string exch, std::string indexCode)
{
    return {std::move(navDate), std::move(nav), std::move(indexCode), "Index", std::move(exch)};
}

PlayedQuote indexMove(double change, std::int64_t timeMs)
{
    return {100.0 * (1.0 + change / 100.0), 100.0, change, timeMs};
}

class FundEstimateQuoteTest : public ::testing::Test {
  protected:
    EstimateBench bench{kNight};
    FundEstimateRepository& repository = *bench.repository;

    std::size_t indexRequests() const { return bench.server.quoteRequests().size(); }
};

TEST_F(FundEstimateQuoteTest, TodayIsShanghaisDayWhateverTheMachinesZone)
{
    EXPECT_TRUE(repository.isConfirmedToday({.code = "110022", .navDate = LocalDate::ofEpochDay(kToday)}));
    EXPECT_FALSE(repository.isConfirmedToday({.code = "110022", .navDate = LocalDate::ofEpochDay(kToday - 1)}));
    EXPECT_FALSE(repository.isConfirmedToday({.code = "110022"}));

    // Tuesday's NAV published after the close and read at 01:30 (UTC still on Monday): confirmed,
    // so no estimate is added even though estimates are allowed.
    bench.playFund("110022", indexFund("2026-03-03", "2.0000", "1", "000300"));
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", indexMove(1.0, kNight - 60'000));
    const FundQuote quote = repository.fetchResolvedFundQuote("110022", true);
    EXPECT_FALSE(quote.isEstimated);
    EXPECT_EQ(quote.navDate, LocalDate::ofEpochDay(kToday));
    EXPECT_EQ(indexRequests(), 0u);

    // The same moment one second before Shanghai's midnight turned: Monday's NAV is today's.
    bench.clock.advanceMs(-(90 * 60'000) - 1000);
    bench.playFund("110023", indexFund("2026-03-02", "2.0000", "1", "000300"));
    EXPECT_FALSE(repository.fetchResolvedFundQuote("110023", true).isEstimated);
    EXPECT_EQ(indexRequests(), 0u);
}

TEST_F(FundEstimateQuoteTest, UnconfirmedFundIsEstimatedFromItsIndexAndTheEstimateIsReusedForAMinute)
{
    bench.playFund("110022", indexFund("2026-03-02", "2.0000", "1", "000300"));
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", indexMove(1.5, kNight - 60'000));

    const FundQuote quote = repository.fetchResolvedFundQuote("110022", true);
    EXPECT_TRUE(quote.isEstimated);
    EXPECT_EQ(quote.unitNAV, 2.0);
    EXPECT_EQ(quote.estimateNAV, 2.0 * (1.0 + 1.5 / 100.0));
    EXPECT_EQ(quote.estimateChangeRate, 1.5);
    EXPECT_EQ(quote.indexChangeRate, 1.5);
    EXPECT_EQ(quote.estimateTime, Instant::ofEpochMilli(kNight - 60'000));
    EXPECT_EQ(quote.estimateSource, model::FundEstimateSource::ASSOCIATED_INDEX);
    EXPECT_EQ(bench.cache->peek<FundQuote>("estimate:110022"), quote);
    EXPECT_EQ(bench.server.quoteRequests().at(0).secids, std::vector<std::string>{"1.000300"});

    // Without estimates, or within a minute, no index is asked for.
    EXPECT_FALSE(repository.fetchResolvedFundQuote("110022", false).isEstimated);
    bench.clock.advanceSeconds(60);
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", indexMove(2.0, kNight));
    EXPECT_EQ(repository.fetchResolvedFundQuote("110022", true), quote);
    EXPECT_EQ(indexRequests(), 1u);

    // A forced refresh ignores both the estimate and the cached index quote.
    const FundQuote forced = repository.fetchResolvedFundQuote("110022", true, true);
    EXPECT_EQ(forced.estimateChangeRate, 2.0);
    EXPECT_EQ(indexRequests(), 2u);
}

TEST_F(FundEstimateQuoteTest, EstimateNeedsAUsableNavAndAPlausibleMove)
{
    struct Case {
        std::string code;
        PlayedFund fund;
        std::string secid;
        PlayedQuote index;
        bool estimated;
    };
    const std::int64_t t = kNight - 60'000;
    const std::vector<Case> cases = {
        {"000011", indexFund("2026-03-02", "1.0000", "1", "000011"), "1.000011", indexMove(12.5, t), true},
        {"000012", indexFund("2026-03-02", "1.0000", "1", "000012"), "1.000012", indexMove(15.0, t), true},
        {"000013", indexFund("2026-03-02", "1.0000", "1", "000013"), "1.000013", indexMove(-15.0, t), true},
        {"000014", indexFund("2026-03-02", "1.0000", "1", "000014"), "1.000014", indexMove(15.01, t), false},
        {"000015", indexFund("2026-03-02", "1.0000", "--", "AU9999"), "118.AU9999", indexMove(12.5, t), false},
        {"000016", indexFund("2026-03-02", "1.0000", "--", "AU9999"), "118.AU9999", indexMove(10.0, t), true},
        {"000017", indexFund("2026-03-02", "1.0000", "--", "AU9999"), "118.AU9999", {0.0, 500.0, 1.0, t}, false},
        {"000018", indexFund("2026-03-02", "1.0000", "--", "AU9999"), "118.AU9999", {500.0, 0.0, 1.0, t}, false},
        {"000019", indexFund("2026-03-02", "0", "1", "000019"), "1.000019", indexMove(1.0, t), false},
        {"000020", indexFund("2026-03-02", "-1.5", "1", "000020"), "1.000020", indexMove(1.0, t), false},
        {"000021", indexFund("2026-03-02", "1.0000", "9", "000021"), "9.000021", indexMove(1.0, t), false},
    };
    for (const auto& c : cases) {
        bench.playFund(c.code, c.fund);
        bench.server.play(QuoteService::EastMoneyBatch, c.secid, c.index);
        const FundQuote quote = repository.fetchResolvedFundQuote(c.code, true, true);
        EXPECT_EQ(quote.isEstimated, c.estimated) << c.code;
        EXPECT_EQ(quote.estimateNAV.has_value(), c.estimated) << c.code;
        EXPECT_EQ(bench.cache->contains("estimate:" + c.code), c.estimated) << c.code;
    }
}

TEST_F(FundEstimateQuoteTest, IndexTimeFarInTheFutureIsDropped)
{
    bench.playFund("000031", indexFund("2026-03-02", "1.0000", "1", "000031"));
    bench.playFund("000032", indexFund("2026-03-02", "1.0000", "1", "000032"));
    bench.server.play(QuoteService::EastMoneyBatch, "1.000031", indexMove(1.0, kNight + 301'000));
    bench.server.play(QuoteService::EastMoneyBatch, "1.000032", indexMove(1.0, kNight + 240'000));

    const FundQuote far = repository.fetchResolvedFundQuote("000031", true);
    EXPECT_TRUE(far.isEstimated);
    EXPECT_EQ(far.estimateTime, std::nullopt);
    EXPECT_EQ(repository.fetchResolvedFundQuote("000032", true).estimateTime, Instant::ofEpochMilli(kNight + 240'000));
}

TEST_F(FundEstimateQuoteTest, FailedEstimateKeepsTheLastMatchingEstimate)
{
    bench.playFund("110022", indexFund("2026-03-02", "2.0000", "1", "000300"));
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", indexMove(1.5, kNight - 60'000));
    const FundQuote first = repository.fetchResolvedFundQuote("110022", true);
    ASSERT_TRUE(first.isEstimated);

    // Every quote service failing leaves the index without a quote: the last estimate of the same
    // NAV stands. (The lookup's failures stay inside the stock repository, so nothing is logged.)
    bench.clock.advanceSeconds(61);
    for (auto service : {QuoteService::EastMoneyBatch, QuoteService::EastMoneySingle, QuoteService::DelayedBatch,
                         QuoteService::DelayedSingle, QuoteService::Sina, QuoteService::Tencent})
        bench.server.fail(service);
    EXPECT_EQ(repository.fetchResolvedFundQuote("110022", true), first);
    EXPECT_TRUE(bench.lines().empty());

    // A new NAV no longer matches the stored estimate: the plain quote comes back.
    bench.playFund("110022", indexFund("2026-03-02", "2.1000", "1", "000300"));
    const FundQuote plain = repository.fetchResolvedFundQuote("110022", true);
    EXPECT_FALSE(plain.isEstimated);
    EXPECT_EQ(plain.unitNAV, 2.1);
    // The expired estimate was dropped by its read and nothing new was stored.
    EXPECT_FALSE(bench.cache->contains("estimate:110022"));
}

TEST_F(FundEstimateQuoteTest, EstimateOfAnotherMarketDayIsNeverShown)
{
    bench.playFund("110022", indexFund("2026-03-01", "2.0000", "1", "000300"));
    FundQuote old{.code = "110022",
                  .navDate = LocalDate::of(2026, 3, 1),
                  .unitNAV = 2.0,
                  .estimateNAV = 2.02,
                  .estimateChangeRate = 1.0,
                  .estimateTime = Instant::parse("2026-03-02T06:00:00Z"), // Monday in Shanghai
                  .isEstimated = true,
                  .indexChangeRate = 1.0,
                  .estimateSource = model::FundEstimateSource::ASSOCIATED_INDEX};
    bench.cache->set("estimate:110022", old);
    const FundQuote shown = repository.fetchResolvedFundQuote("110022", true);
    EXPECT_FALSE(shown.isEstimated);
    EXPECT_EQ(shown.estimateNAV, std::nullopt);
    EXPECT_EQ(shown.estimateSource, std::nullopt);
    EXPECT_EQ(shown.unitNAV, 2.0);
}

TEST_F(FundEstimateQuoteTest, ResultOfThePlainRoute)
{
    bench.playFund("110022", indexFund("2026-03-03", "2.0000", "1", "000300"));
    const auto fresh = repository.fetchResolvedFundQuoteResult("110022", false);
    EXPECT_EQ(fresh.state(), FundQuoteFetchState::FRESH);
    EXPECT_EQ(fresh.provider(), "EAST_MONEY");
    EXPECT_EQ(fresh.fetchedAtEpochMillis(), kNight);
    ASSERT_TRUE(fresh.quote());
    EXPECT_EQ(fresh.quote()->unitNAV, 2.0);

    // Neither mainland source answers.
    bench.transport->failWhen([](const std::string& url) { return url.find("000404") != std::string::npos; });
    const auto failed = repository.fetchResolvedFundQuoteResult("000404", false);
    EXPECT_EQ(failed, model::FundQuoteFetchResult(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt,
                                                  kNight, std::nullopt));
}

TEST(FundEstimateQuoteWithoutCapability, EveryFundTakesThePlainRoute)
{
    EstimateBench bench(kNight, false);
    bench.playFund("968001", indexFund("2026-03-03", "1.5000", "1", "000300"));
    const auto result = bench.repository->fetchResolvedFundQuoteResult("968001", false);
    EXPECT_EQ(result.state(), FundQuoteFetchState::FRESH);
    EXPECT_EQ(result.provider(), "EAST_MONEY");
}

TEST_F(FundEstimateQuoteTest, HongKongFundsFollowTheirCapability)
{
    // Neither the overseas directory nor Danjuan answers: the identity is not settled.
    bench.playFund("968001", indexFund("2026-03-02", "1.5000", "1", "000300"));
    const auto unsettled = repository.fetchResolvedFundQuoteResult("968001", false);
    EXPECT_EQ(unsettled, model::FundQuoteFetchResult(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt,
                                                     kNight, "HK_FUND_IDENTITY_UNVERIFIED"));
    EXPECT_EQ(bench.requestsTo("/FundMNewApi/FundMNBasicInformation"), 0);

    // Listed in the directory: the overseas NAV, with no estimate even though it is old.
    bench.playHkDirectory(testing::providerFixture("hk-overseas/directory-rows.json"));
    bench.playHkNav(testing::providerFixture("hk-overseas/nav-rows.json"));
    const auto verified = repository.fetchResolvedFundQuoteResult("968001", true);
    EXPECT_EQ(verified.state(), FundQuoteFetchState::FRESH);
    EXPECT_EQ(verified.provider(), "EAST_MONEY_OVERSEAS");
    ASSERT_TRUE(verified.quote());
    EXPECT_EQ(verified.quote()->unitNAV, 1.0234);
    EXPECT_FALSE(verified.quote()->isEstimated);
    EXPECT_EQ(bench.requestsTo("/FundMNewApi/FundMNBasicInformation"), 0);
    EXPECT_EQ(indexRequests(), 0u);
}

TEST_F(FundEstimateQuoteTest, CancelledEstimateIsNeitherAStableValueNorAFailedResult)
{
    bench.playFund("110022", indexFund("2026-03-02", "2.0000", "1", "000300"));
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", indexMove(1.5, kNight - 60'000));
    const FundQuote earlier = repository.fetchResolvedFundQuote("110022", true);
    ASSERT_TRUE(earlier.isEstimated);
    bench.clock.advanceSeconds(61);

    const auto cancelDuringIndexRequest = [&](auto&& call) {
        std::stop_source stopper;
        bench.server.holdAnswers([&] { stopper.request_stop(); });
        EXPECT_THROW(call(stopper.get_token()), OperationCancelled);
        bench.server.release();
    };
    cancelDuringIndexRequest(
        [&](std::stop_token stop) { repository.fetchResolvedFundQuote("110022", true, false, stop); });
    cancelDuringIndexRequest(
        [&](std::stop_token stop) { repository.fetchResolvedFundQuoteResult("110022", false, stop); });
    EXPECT_TRUE(bench.lines().empty());
    EXPECT_FALSE(bench.cache->contains("estimate:110022"));
    EXPECT_FALSE(bench.cache->contains("quote-fail:stock:1.000300"));
}

} // namespace
} // namespace lkx::marketdata::repository
