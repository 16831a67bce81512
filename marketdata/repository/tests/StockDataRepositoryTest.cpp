#include "marketdata/repository/StockDataRepository.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/provider/EastMoneyStockProvider.h"
#include "marketdata/provider/SinaStockProvider.h"
#include "marketdata/provider/TencentStockProvider.h"
#include "marketdata/repository/tests/QuoteTestServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace lkx::marketdata::repository {
namespace {

using config::PreferredDataSource;
using infrastructure::OperationCancelled;
using model::StockQuote;
using testing::ManualClock;
using testing::PlayedQuote;
using testing::QuoteService;
using testing::QuoteTestServer;

constexpr std::int64_t kStart = 1'772'000'000'000; // 2026-02-25T06:13:20Z, a trading afternoon

PlayedQuote played(double latest, double previousClose = 10.0)
{
    return {latest, previousClose, (latest / previousClose - 1.0) * 100.0, kStart - 60'000};
}

std::vector<std::vector<std::string>> secidsOf(const std::vector<testing::QuoteRequest>& requests)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& r : requests)
        out.push_back(r.secids);
    return out;
}

class StockDataRepositoryTest : public ::testing::Test {
  protected:
    QuoteTestServer server;
    ManualClock clock{kStart};
    std::shared_ptr<cache::MarketDataCache> cache = std::make_shared<cache::MarketDataCache>(clock.fn());
    StockDataRepository repository{cache, makeRepositorySources(server.transport(), server.config()).stockQuotes};

    std::vector<QuoteService> services() const
    {
        std::vector<QuoteService> out;
        for (const auto& r : server.quoteRequests())
            out.push_back(r.service);
        return out;
    }
};

TEST_F(StockDataRepositoryTest, ASecidThatNamesNoSecurityAsksNoSource)
{
    for (const std::string blank : {"", "  ", "SH", "sz", "1."}) {
        EXPECT_THROW(repository.fetchStockQuote(blank, 30), std::invalid_argument) << blank;
        EXPECT_TRUE(repository.fetchStockQuotes({blank}, 30).empty()) << blank;
        EXPECT_FALSE(cache->contains("quote-fail-stock-")) << blank;
    }
    EXPECT_TRUE(server.quoteRequests().empty());
}

TEST_F(StockDataRepositoryTest, SourcesAreTriedInTheOrderOfThePreferredSource)
{
    struct Case {
        PreferredDataSource preferred;
        std::vector<QuoteService> order;
    };
    const auto em = {QuoteService::EastMoneySingle, QuoteService::DelayedSingle};
    auto order = [&](std::initializer_list<std::initializer_list<QuoteService>> groups) {
        std::vector<QuoteService> out;
        for (auto g : groups)
            out.insert(out.end(), g.begin(), g.end());
        return out;
    };
    const std::vector<Case> cases = {
        {PreferredDataSource::AUTO, order({em, {QuoteService::Sina}, {QuoteService::Tencent}})},
        {PreferredDataSource::EASTMONEY, order({em, {QuoteService::Sina}, {QuoteService::Tencent}})},
        {PreferredDataSource::SINA, order({{QuoteService::Sina}, {QuoteService::Tencent}, em})},
        {PreferredDataSource::TENCENT, order({{QuoteService::Tencent}, em, {QuoteService::Sina}})},
    };
    for (const auto& c : cases) {
        server.clearRequests();
        repository.setPreferredDataSource(c.preferred);
        // Nobody knows the secid, so every source is asked in turn.
        EXPECT_THROW(repository.fetchStockQuote("600000", -1), error::MarketDataError::ParseFailed);
        EXPECT_EQ(services(), c.order) << c.preferred;
    }
}

TEST_F(StockDataRepositoryTest, SingleQuoteComesFromTheFirstSourceThatAnswersAndIsCached)
{
    server.play(QuoteService::Tencent, "1.600000", played(10.5));
    server.play(QuoteService::Sina, "1.600000", played(10.4));
    repository.setPreferredDataSource(PreferredDataSource::TENCENT);

    const StockQuote quote = repository.fetchStockQuote("SH600000", 30);
    EXPECT_EQ(quote.secid, "1.600000");
    EXPECT_EQ(quote.latest, 10.5);
    EXPECT_EQ(services(), std::vector{QuoteService::Tencent});
    EXPECT_EQ(cache->peek<StockQuote>("stock:1.600000"), quote);

    // Within the maximum age the cache answers, also for another spelling of the secid.
    clock.advanceSeconds(30);
    EXPECT_EQ(repository.fetchStockQuote("600000", 30), quote);
    EXPECT_EQ(server.quoteRequests().size(), 1u);
}

TEST_F(StockDataRepositoryTest, CompleteFailureMarksTheSecidForTwoMinutes)
{
    server.fail(QuoteService::EastMoneySingle);
    server.fail(QuoteService::DelayedSingle);
    EXPECT_THROW(repository.fetchStockQuote("sh600000", 30), error::MarketDataError::ParseFailed);
    EXPECT_EQ(cache->peek<bool>("quote-fail:stock:1.600000"), true);
    const auto asked = server.quoteRequests().size();
    EXPECT_EQ(asked, 4u);

    clock.advanceMs(120'000);
    try {
        repository.fetchStockQuote("sh600000", 30);
        FAIL() << "no failure";
    } catch (const error::MarketDataError::CachedQuoteFailure& e) {
        EXPECT_EQ(e.providerKey(), "sh600000");
        EXPECT_STREQ(e.what(), "行情暂不可用（冷却中）：sh600000");
    }
    EXPECT_EQ(server.quoteRequests().size(), asked);

    // A negative maximum age ignores the mark; a success removes it.
    server.play(QuoteService::Tencent, "1.600000", played(9.0));
    EXPECT_EQ(repository.fetchStockQuote("sh600000", -1).latest, 9.0);
    EXPECT_FALSE(cache->contains("quote-fail:stock:1.600000"));
}

TEST_F(StockDataRepositoryTest, MarkOlderThanTwoMinutesLetsTheSourcesBeAskedAgain)
{
    EXPECT_THROW(repository.fetchStockQuote("600000", 30), error::MarketDataError::ParseFailed);
    clock.advanceMs(120'001);
    server.clearRequests();
    server.play(QuoteService::EastMoneyBatch, "1.600000", played(11.0));
    EXPECT_EQ(repository.fetchStockQuote("600000", 30).latest, 11.0);
    EXPECT_EQ(services(), std::vector{QuoteService::EastMoneySingle});
}

TEST_F(StockDataRepositoryTest, CachedQuotesCountUpToTheirMaximumAge)
{
    server.playEverywhere("1.600000", played(10.5));
    server.playEverywhere("0.000001", played(12.0));
    repository.fetchStockQuotes({"600000"}, 30);
    clock.advanceSeconds(1);
    repository.fetchStockQuotes({"000001"}, 30);
    clock.advanceMs(29'000);
    server.clearRequests();

    // 30.000 s and 29.000 s old: both served.
    auto quotes = repository.fetchStockQuotes({"600000", "000001"}, 30);
    EXPECT_EQ(quotes.size(), 2u);
    EXPECT_TRUE(server.quoteRequests().empty());

    // 31 s old: not used, removed by the read, and fetched again.
    clock.advanceSeconds(1);
    quotes = repository.fetchStockQuotes({"600000"}, 30);
    EXPECT_EQ(quotes.size(), 1u);
    EXPECT_EQ(secidsOf(server.quoteRequests()), (std::vector<std::vector<std::string>>{{"1.600000"}}));

    // A negative maximum age always asks.
    server.clearRequests();
    EXPECT_EQ(repository.fetchStockQuotes({"600000"}, -1).size(), 1u);
    EXPECT_EQ(server.quoteRequests().size(), 1u);
}

TEST_F(StockDataRepositoryTest, OverAgeReadRemovesTheCachedQuote)
{
    cache->set("stock:1.600000", StockQuote{.secid = "1.600000", .latest = 10.0});
    clock.advanceSeconds(31);
    server.fail(QuoteService::EastMoneyBatch);
    server.fail(QuoteService::DelayedBatch);
    EXPECT_TRUE(repository.fetchStockQuotes({"600000"}, 30).empty());
    EXPECT_FALSE(cache->contains("stock:1.600000"));
}

TEST_F(StockDataRepositoryTest, BatchAsksEachSourceOnlyForWhatIsStillMissing)
{
    repository.setPreferredDataSource(PreferredDataSource::SINA);
    server.play(QuoteService::Sina, "1.600000", played(10.1));
    server.play(QuoteService::Tencent, "0.000001", played(10.2));
    server.play(QuoteService::EastMoneyBatch, "1.600519", played(10.3));
    server.play(QuoteService::EastMoneyBatch, "0.000001", played(99.0)); // Tencent answered first

    const auto quotes = repository.fetchStockQuotes({"600000", "000001", "600519", "000002"}, 30);
    ASSERT_EQ(quotes.size(), 3u);
    EXPECT_EQ(quotes.at("600000").latest, 10.1);
    EXPECT_EQ(quotes.at("000001").latest, 10.2);
    EXPECT_EQ(quotes.at("600519").latest, 10.3);
    EXPECT_EQ(quotes.at("600519").secid, "1.600519");

    const auto requests = server.quoteRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].service, QuoteService::Sina);
    EXPECT_EQ(requests[0].secids, (std::vector<std::string>{"1.600000", "0.000001", "1.600519", "0.000002"}));
    EXPECT_EQ(requests[1].service, QuoteService::Tencent);
    EXPECT_EQ(requests[1].secids, (std::vector<std::string>{"0.000001", "1.600519", "0.000002"}));
    EXPECT_EQ(requests[2].service, QuoteService::EastMoneyBatch);
    EXPECT_EQ(requests[2].secids, (std::vector<std::string>{"1.600519", "0.000002"}));

    // Answered secids are cached under their normalised secid; the one nobody had is marked.
    EXPECT_TRUE(cache->contains("stock:1.600000"));
    EXPECT_EQ(cache->peek<bool>("quote-fail:stock:0.000002"), true);
    EXPECT_FALSE(cache->contains("quote-fail:stock:1.600519"));
}

TEST_F(StockDataRepositoryTest, BatchStopsAsSoonAsNothingIsMissing)
{
    server.playEverywhere("1.600000", played(10.1));
    EXPECT_EQ(repository.fetchStockQuotes({"600000"}, 30).size(), 1u);
    EXPECT_EQ(services(), std::vector{QuoteService::EastMoneyBatch});
}

TEST_F(StockDataRepositoryTest, FailedBatchMarksEverySecidAndTheMarksHoldBackRepeats)
{
    for (auto s : {QuoteService::EastMoneyBatch, QuoteService::Sina, QuoteService::Tencent})
        server.fail(s);
    EXPECT_TRUE(repository.fetchStockQuotes({"600000", "000001"}, 30).empty());
    EXPECT_EQ(cache->peek<bool>("quote-fail:stock:1.600000"), true);
    EXPECT_EQ(cache->peek<bool>("quote-fail:stock:0.000001"), true);
    EXPECT_EQ(server.quoteRequests().size(), 3u);

    clock.advanceSeconds(60);
    server.clearRequests();
    EXPECT_TRUE(repository.fetchStockQuotes({"600000", "000001"}, 30).empty());
    EXPECT_TRUE(server.quoteRequests().empty());

    EXPECT_TRUE(repository.fetchStockQuotes({"600000", "000001"}, -1).empty());
    EXPECT_EQ(server.quoteRequests().size(), 3u);

    // A negative maximum age also renews the marks.
    clock.advanceSeconds(119);
    server.clearRequests();
    EXPECT_TRUE(repository.fetchStockQuotes({"600000"}, 30).empty());
    EXPECT_TRUE(server.quoteRequests().empty());
}

TEST_F(StockDataRepositoryTest, SpellingsOfOneSecidAreAskedOnceAndAnsweredUnderTheFirst)
{
    server.playEverywhere("1.600000", played(10.1));
    const auto quotes = repository.fetchStockQuotes({"SH600000", "1.600000", "SH600000", "600000"}, 30);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_TRUE(quotes.contains("SH600000"));
    EXPECT_EQ(secidsOf(server.quoteRequests()), (std::vector<std::vector<std::string>>{{"1.600000"}}));
    EXPECT_TRUE(repository.fetchStockQuotes({}, 30).empty());
    EXPECT_EQ(server.quoteRequests().size(), 1u);
}

TEST_F(StockDataRepositoryTest, UnusablePriceIsStoredAndAnsweredSanitised)
{
    server.play(QuoteService::EastMoneyBatch, "1.600000", {0.0, 10.0, -100.0, kStart});
    const auto quotes = repository.fetchStockQuotes({"600000"}, 30);
    ASSERT_EQ(quotes.size(), 1u);
    const StockQuote& q = quotes.at("600000");
    EXPECT_EQ(q.latest, std::nullopt);
    EXPECT_EQ(q.changeRate, std::nullopt);
    EXPECT_EQ(q.previousClose, 10.0);
    EXPECT_EQ(q, q.sanitized());
    EXPECT_EQ(cache->peek<StockQuote>("stock:1.600000"), q);
}

// A source that answers secids nobody asked for.
class TalkativeSource final : public provider::StockQuoteProviding {
  public:
    StockQuote fetchQuote(const std::string& secid, std::stop_token) override
    {
        return {.secid = secid, .latest = 1.0};
    }
    provider::StockQuoteMap fetchQuotes(const std::vector<std::string>& secids, std::stop_token) override
    {
        provider::StockQuoteMap out;
        for (const auto& s : secids)
            out[s] = {.secid = s, .latest = 2.0, .changeRate = -150.0, .changeAmount = -3.0};
        out["1.999999"] = {.secid = "1.999999", .latest = 3.0};
        return out;
    }
};

TEST_F(StockDataRepositoryTest, AnswersForSecidsNotAskedForAreIgnored)
{
    auto config = std::make_shared<const config::MarketDataConfig>(server.config());
    auto decoder = infrastructure::createPlatformTextDecoder();
    StockDataRepository injected(
        cache, {std::make_shared<provider::EastMoneyStockProvider>(server.transport(), config),
                std::make_shared<TalkativeSource>(),
                std::make_shared<provider::TencentStockProvider>(server.transport(), decoder, config)});
    injected.setPreferredDataSource(PreferredDataSource::SINA);
    const auto quotes = injected.fetchStockQuotes({"600000"}, 30);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes.at("600000").latest, 2.0);
    // Sanitised: a change of -100 % or less goes with the change amount.
    EXPECT_EQ(quotes.at("600000").changeRate, std::nullopt);
    EXPECT_EQ(quotes.at("600000").changeAmount, std::nullopt);
    EXPECT_FALSE(cache->contains("stock:1.999999"));
    EXPECT_TRUE(server.quoteRequests().empty());
}

TEST_F(StockDataRepositoryTest, AssociatedIndexQuotesAskOnlyEastmoneysBatchWithSecidsAsWritten)
{
    server.play(QuoteService::EastMoneyBatch, "1.000300", played(3500.0, 3400.0));
    server.play(QuoteService::Sina, "1.000001", played(3000.0));
    server.play(QuoteService::Tencent, "1.000001", played(3000.0));

    const auto quotes = repository.fetchAssociatedIndexQuotes({"1.000300", "sh000001", "1.000300"}, 30);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes.at("1.000300").latest, 3500.0);
    EXPECT_TRUE(cache->contains("stock:1.000300"));
    // Not normalised: "sh000001" is no secid the service knows, so it stays unanswered and marked
    // under its own spelling; the portals are never asked.
    EXPECT_EQ(cache->peek<bool>("quote-fail:stock:sh000001"), true);
    EXPECT_FALSE(cache->contains("quote-fail:stock:1.000001"));
    const auto requests = server.quoteRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].service, QuoteService::EastMoneyBatch);
    EXPECT_EQ(requests[0].secids, (std::vector<std::string>{"1.000300"}));

    // Cache and marks as for the other batch.
    server.clearRequests();
    EXPECT_EQ(repository.fetchAssociatedIndexQuotes({"1.000300", "sh000001"}, 30).size(), 1u);
    EXPECT_TRUE(server.quoteRequests().empty());
    EXPECT_TRUE(repository.fetchAssociatedIndexQuotes({}, -1).empty());
    EXPECT_TRUE(server.quoteRequests().empty());
}

TEST_F(StockDataRepositoryTest, AssociatedIndexQuotesRetryOnTheDelayedHostOnly)
{
    server.fail(QuoteService::EastMoneyBatch);
    server.play(QuoteService::DelayedBatch, "2.930050", played(5000.0, 4900.0));
    server.play(QuoteService::Sina, "0.399001", played(1.0));
    const auto quotes = repository.fetchAssociatedIndexQuotes({"2.930050", "0.399001"}, 30);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes.at("2.930050").latest, 5000.0);
    EXPECT_EQ(services(), (std::vector{QuoteService::EastMoneyBatch, QuoteService::DelayedBatch}));
    EXPECT_EQ(cache->peek<bool>("quote-fail:stock:0.399001"), true);

    // Both hosts down: swallowed, every pending secid marked.
    server.fail(QuoteService::DelayedBatch);
    EXPECT_TRUE(repository.fetchAssociatedIndexQuotes({"1.000905"}, -1).empty());
    EXPECT_EQ(cache->peek<bool>("quote-fail:stock:1.000905"), true);
}

// Runs `call` with a stop token that fires while the first quote request waits at the server.
template <class Call> void cancelDuringFirstRequest(QuoteTestServer& server, Call&& call)
{
    std::stop_source stopper;
    server.holdAnswers([&] { stopper.request_stop(); });
    EXPECT_THROW(call(stopper.get_token()), OperationCancelled);
    server.release();
}

TEST_F(StockDataRepositoryTest, CancelledCallerLeavesNoFailureMarkAndAsksNoFurtherSource)
{
    cancelDuringFirstRequest(server, [&](std::stop_token stop) { repository.fetchStockQuote("600000", 30, stop); });
    cancelDuringFirstRequest(server, [&](std::stop_token stop) { repository.fetchStockQuotes({"000001"}, 30, stop); });
    cancelDuringFirstRequest(
        server, [&](std::stop_token stop) { repository.fetchAssociatedIndexQuotes({"1.000300"}, 30, stop); });
    EXPECT_FALSE(cache->contains("quote-fail:stock:1.600000"));
    EXPECT_FALSE(cache->contains("quote-fail:stock:0.000001"));
    EXPECT_FALSE(cache->contains("quote-fail:stock:1.000300"));
    EXPECT_EQ(services(),
              (std::vector{QuoteService::EastMoneySingle, QuoteService::EastMoneyBatch, QuoteService::EastMoneyBatch}));

    // A caller that has already left asks nothing.
    std::stop_source gone;
    gone.request_stop();
    server.clearRequests();
    EXPECT_THROW(repository.fetchStockQuotes({"600000"}, 30, gone.get_token()), OperationCancelled);
    EXPECT_THROW(repository.fetchStockQuote("600000", -1, gone.get_token()), OperationCancelled);
    EXPECT_TRUE(server.quoteRequests().empty());
    EXPECT_FALSE(cache->contains("quote-fail:stock:1.600000"));
}

} // namespace
} // namespace lkx::marketdata::repository
