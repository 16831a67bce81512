#include "core/common/Days.h"
#include "core/common/DoubleText.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/FundEstimateRepository.h"
#include "marketdata/repository/tests/FundEstimateRepositoryTestBench.h"
#include "marketdata/repository/tests/RepositoryTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace lkx::marketdata::repository {
namespace {

using infrastructure::OperationCancelled;
using model::FundQuote;
using model::FundReferenceObservation;
using model::LocalDate;
using model::ReferenceBasis;
using model::ValuationFetchState;
using testing::EstimateBench;
using testing::PageRow;
using testing::PlayedQuote;
using testing::QuoteService;

// 01:30 on Tuesday 2026-03-03 in Shanghai (outside trading time), Monday evening in UTC.
const std::int64_t kNight = testing::epochMillisOf("2026-03-02T17:30:00Z");
const std::int64_t kToday = testing::epochDayOf(2026, 3, 3);
// 10:00 the same Tuesday in Shanghai, in the morning session.
const std::int64_t kMorning = testing::epochMillisOf("2026-03-03T02:00:00Z");

FundQuote unconfirmed(std::string code, double nav, std::optional<std::string> exch = std::nullopt,
                      std::optional<std::string> indexCode = std::nullopt)
{
    return {.code = std::move(code),
            .navDate = LocalDate::ofEpochDay(kToday - 1),
            .unitNAV = nav,
            .indexCode = std::move(indexCode),
            .indexName = std::string("Tracked"),
            .indexExch = std::move(exch)};
}

PlayedQuote moved(double change, std::int64_t timeMs)
{
    return {100.0 * (1.0 + change / 100.0), 100.0, change, timeMs};
}

std::string keysOf(const std::map<std::string, FundReferenceObservation>& result)
{
    std::string out;
    for (const auto& [code, o] : result)
        out += code + " ";
    return out;
}

class FundReferenceTest : public ::testing::Test {
  protected:
    EstimateBench bench{kNight};
    FundEstimateRepository& repository = *bench.repository;

    void failPages(bool failing)
    {
        if (failing)
            bench.transport->failWhen(
                [](const std::string& url) { return url.find("lof_fundguzhi") != std::string::npos; });
        else
            bench.transport->failWhen({});
    }
};

TEST_F(FundReferenceTest, OnlyUnconfirmedFundsWithAUsableNavAreLookedAt)
{
    FundQuote confirmed = unconfirmed("000001", 1.0);
    confirmed.navDate = LocalDate::ofEpochDay(kToday);
    FundQuote noNav = unconfirmed("000002", 1.0);
    noNav.unitNAV.reset();
    const auto result = repository.fetchReferenceObservations(
        {confirmed, noNav, unconfirmed("000003", 0.0), unconfirmed("000004", -1.0)}, false);
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(bench.server.otherPaths().empty());
    EXPECT_TRUE(bench.server.quoteRequests().empty());
}

TEST_F(FundReferenceTest, OfficialRowsOfTodayInShanghaiAreUsedAtNightInUtc)
{
    // At 17:30 UTC Shanghai is already on Tuesday: a page dated Tuesday is today's, not tomorrow's.
    bench.playPage(1, kToday, {{"110022", 2.05, 2.5}, {"161725", 1.01, 1.0}});
    const auto result = repository.fetchReferenceObservations({unconfirmed("110022", 2.0)}, false);
    ASSERT_EQ(result.size(), 1u);
    const FundReferenceObservation& o = result.at("110022");
    EXPECT_EQ(o.basis, ReferenceBasis::EASTMONEY_STATIC_ESTIMATE);
    EXPECT_EQ(o.referenceNAV, 2.05);
    EXPECT_EQ(o.referenceChangeRate, 2.5);
    EXPECT_EQ(o.dataEpochDay, kToday);
    EXPECT_EQ(o.fetchState, ValuationFetchState::FRESH);
    // Official rows are never remembered as proxy readings; a page set ends at its first gap.
    EXPECT_FALSE(bench.cache->contains("fund-ref-obs:110022"));
    EXPECT_EQ(bench.pageRequests(), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_TRUE(bench.server.quoteRequests().empty());
}

TEST_F(FundReferenceTest, PageSetIsUsableUpToFourDaysBack)
{
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", moved(1.0, kNight - 60'000));
    const FundQuote fund = unconfirmed("110022", 2.0, "1", "000300");
    struct Case {
        std::int64_t pageDay;
        ReferenceBasis basis;
    };
    for (const auto& c : {Case{kToday - 4, ReferenceBasis::EASTMONEY_STATIC_ESTIMATE},
                          Case{kToday - 5, ReferenceBasis::LINKED_INDEX}}) {
        bench.playPage(1, c.pageDay, {{"110022", 2.05, 2.5}});
        const auto result = repository.fetchReferenceObservations({fund}, true);
        ASSERT_EQ(result.size(), 1u) << c.pageDay;
        EXPECT_EQ(result.at("110022").basis, c.basis) << c.pageDay;
    }
}

TEST_F(FundReferenceTest, WalkStopsAtTheFirstUnavailablePageAndEarlierPagesWin)
{
    for (int page = 1; page <= 8; ++page) {
        if (page == 7)
            continue;
        std::vector<PageRow> rows = {{"10000" + common::formatInt(page), 1.01, 1.0}};
        if (page == 2 || page == 5)
            rows.push_back({"200000", page == 2 ? 1.02 : 1.05, page == 2 ? 2.0 : 5.0});
        if (page == 8)
            rows.push_back({"300000", 1.08, 8.0});
        // Page 3 was published days ago: its rows fall outside the window.
        bench.playPage(page, page == 3 ? kToday - 6 : kToday, rows);
    }
    const auto result = repository.fetchReferenceObservations({unconfirmed("100001", 1.0), unconfirmed("100003", 1.0),
                                                               unconfirmed("100006", 1.0), unconfirmed("200000", 1.0),
                                                               unconfirmed("300000", 1.0), unconfirmed("100008", 1.0)},
                                                              false);
    EXPECT_EQ(keysOf(result), "100001 100006 200000 ");
    EXPECT_EQ(result.at("200000").referenceChangeRate, 2.0);
    std::map<int, int> expected;
    for (int page = 1; page <= 8; ++page)
        expected[page] = 1;
    EXPECT_EQ(bench.pageRequests(), expected);
}

TEST_F(FundReferenceTest, LinkedIndexMovesTheNavAndCommoditiesAreHeldToTenPerCent)
{
    const std::int64_t t = kNight - 5 * 60'000; // 01:25 Tuesday in Shanghai
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", moved(14.0, t));
    bench.server.play(QuoteService::EastMoneyBatch, "118.AU9999", moved(5.0, t));
    const std::vector<FundQuote> funds = {unconfirmed("110020", 2.0, "1", "000300"),
                                          unconfirmed("000216", 3.0, "--", "AU9999")};
    auto result = repository.fetchReferenceObservations(funds, false);
    ASSERT_EQ(keysOf(result), "000216 110020 ");
    const FundReferenceObservation expected{.code = "110020",
                                            .basis = ReferenceBasis::LINKED_INDEX,
                                            .referenceNAV = 2.0 * (1.0 + 14.0 / 100.0),
                                            .referenceChangeRate = 14.0,
                                            .dataEpochDay = kToday,
                                            .quoteTimeMillis = t,
                                            .referenceCode = "1.000300",
                                            .referenceName = "Tracked",
                                            .fetchState = ValuationFetchState::FRESH};
    EXPECT_EQ(result.at("110020"), expected);
    const FundReferenceObservation gold = result.at("000216");
    EXPECT_EQ(gold.basis, ReferenceBasis::LINKED_COMMODITY);
    EXPECT_EQ(bench.cache->peek<FundReferenceObservation>("fund-ref-obs:000216"), gold);

    // The contract moves 14 %: no proxy, so the reading of ten minutes ago stands in, marked stale.
    bench.clock.advanceSeconds(600);
    bench.server.play(QuoteService::EastMoneyBatch, "118.AU9999", moved(14.0, kNight + 590'000));
    result = repository.fetchReferenceObservations(funds, false);
    FundReferenceObservation stale = gold;
    stale.fetchState = ValuationFetchState::STALE_CACHE;
    EXPECT_EQ(result.at("000216"), stale);
    EXPECT_EQ(bench.cache->peek<FundReferenceObservation>("fund-ref-obs:000216"), gold);

    // Past half an hour the remembered reading is gone.
    bench.clock.advanceSeconds(1201);
    EXPECT_FALSE(repository.fetchReferenceObservations(funds, false).contains("000216"));
    EXPECT_FALSE(bench.cache->contains("fund-ref-obs:000216"));
}

TEST_F(FundReferenceTest, CandidatesAreTriedInOrderAndUnusableQuotesAreSkipped)
{
    // Exchange "2" with an index code of neither "399" nor "93": both secids, in this order.
    struct Case {
        std::optional<PlayedQuote> first;
        std::optional<PlayedQuote> second;
        std::optional<std::string> used;
    };
    const std::int64_t t = kNight - 60'000;
    const std::vector<Case> cases = {
        {moved(1.0, t), moved(2.0, t), "0.000300"},
        {std::nullopt, moved(2.0, t), "2.000300"},
        {moved(1.0, t - 5 * 86'400'000LL), moved(2.0, t), "2.000300"}, // five days old
        {moved(1.0, kNight + 301'000), moved(2.0, t), "2.000300"},     // too far ahead
        {moved(1.0, kNight + 299'000), moved(2.0, t), "0.000300"},
        {moved(16.0, t), moved(2.0, t), "2.000300"},
        {moved(16.0, t), moved(-15.5, t), std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case on fresh secids of its own market, so no cache entry carries over.
        const std::string code = "00030" + common::formatInt(n++);
        if (c.first)
            bench.server.play(QuoteService::EastMoneyBatch, "0." + code, *c.first);
        if (c.second)
            bench.server.play(QuoteService::EastMoneyBatch, "2." + code, *c.second);
        const auto result = repository.fetchReferenceObservations({unconfirmed("1" + code, 1.0, "2", code)}, false);
        if (c.used) {
            ASSERT_EQ(result.size(), 1u) << code;
            EXPECT_EQ(result.begin()->second.referenceCode, c.used->substr(0, 2) + code) << code;
        } else {
            EXPECT_TRUE(result.empty()) << code;
        }
    }
}

TEST_F(FundReferenceTest, LinkedEtfComesBeforeTheIndex)
{
    const std::int64_t t = kNight - 60'000;
    bench.playLinkedEtf("110020", "510300", "HS300 ETF");
    bench.server.play(QuoteService::EastMoneyBatch, "1.510300", moved(1.2, t));
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", moved(1.0, t));
    const FundQuote fund = unconfirmed("110020", 1.0, "1", "000300");
    auto result = repository.fetchReferenceObservations({fund}, false);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at("110020").basis, ReferenceBasis::LINKED_ETF);
    EXPECT_EQ(result.at("110020").referenceCode, "1.510300");
    EXPECT_EQ(result.at("110020").referenceName, "HS300 ETF");
    // One quote request for every candidate of every pending fund.
    ASSERT_EQ(bench.server.quoteRequests().size(), 1u);
    EXPECT_EQ(bench.server.quoteRequests()[0].secids, (std::vector<std::string>{"1.510300", "1.000300"}));

    // The ETF's quote is implausible: the index stands in.
    bench.server.play(QuoteService::EastMoneyBatch, "1.510300", moved(25.0, t));
    result = repository.fetchReferenceObservations({fund}, true);
    EXPECT_EQ(result.at("110020").basis, ReferenceBasis::LINKED_INDEX);
}

TEST_F(FundReferenceTest, PagesAreCachedLongerOutsideTradingTime)
{
    struct Case {
        std::int64_t start;
        std::int64_t keptSeconds;
    };
    for (const auto& c : {Case{kMorning, 60}, Case{kNight, 900}}) {
        EstimateBench local(c.start);
        const std::int64_t day = common::chinaEpochDay(c.start);
        local.playPage(1, day, {{"110022", 2.05, 2.5}});
        FundQuote fund = unconfirmed("110022", 2.0);
        fund.navDate = LocalDate::ofEpochDay(day - 1);
        local.repository->fetchReferenceObservations({fund}, false);
        local.clock.advanceSeconds(c.keptSeconds);
        local.repository->fetchReferenceObservations({fund}, false);
        EXPECT_EQ(local.pageRequests().at(1), 1) << c.keptSeconds;
        local.clock.advanceSeconds(1);
        local.repository->fetchReferenceObservations({fund}, false);
        EXPECT_EQ(local.pageRequests().at(1), 2) << c.keptSeconds;
    }
}

TEST_F(FundReferenceTest, ConcurrentCallersShareOnePageFetch)
{
    bench.playPage(1, kToday, {{"110022", 2.05, 2.5}});
    bench.holdPages();
    const std::vector<FundQuote> funds = {unconfirmed("110022", 2.0)};
    std::map<std::string, FundReferenceObservation> first;
    std::map<std::string, FundReferenceObservation> second;
    std::thread a([&] { first = repository.fetchReferenceObservations(funds, true); });
    bench.awaitHeldPages(4);
    std::thread b([&] { second = repository.fetchReferenceObservations(funds, true); });
    ASSERT_TRUE(testing::eventually([&] { return repository.callersInFlight() == 8; }));
    bench.releasePages();
    a.join();
    b.join();
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(bench.pageRequests(), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

TEST_F(FundReferenceTest, ForcedRefreshThatFailsServesTheOldPageMarkedStale)
{
    bench.playPage(1, kToday, {{"110022", 2.05, 2.5}});
    const std::vector<FundQuote> funds = {unconfirmed("110022", 2.0)};
    ASSERT_EQ(repository.fetchReferenceObservations(funds, false).at("110022").fetchState, ValuationFetchState::FRESH);

    failPages(true);
    bench.clock.advanceSeconds(3600);
    auto result = repository.fetchReferenceObservations(funds, true);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at("110022").fetchState, ValuationFetchState::STALE_CACHE);
    EXPECT_EQ(result.at("110022").referenceNAV, 2.05);
    // The stale copy is served, not stored.
    EXPECT_EQ(bench.cache->peek<provider::ParsedEstimatePage>("fund-estimate-page:1")->rows.at(0).fetchState,
              ValuationFetchState::FRESH);

    // Without force the expired page is dropped by its read: the failed fetch answers the empty
    // page and the fund goes to its proxies (it has none).
    EXPECT_TRUE(repository.fetchReferenceObservations(funds, false).empty());
    EXPECT_FALSE(bench.cache->contains("fund-estimate-page:1"));
}

TEST_F(FundReferenceTest, FailedFetchOfAPageNeverLoadedEndsTheWalk)
{
    bench.playPage(1, kToday, {{"110022", 2.05, 2.5}});
    failPages(true);
    EXPECT_TRUE(repository.fetchReferenceObservations({unconfirmed("110022", 2.0)}, false).empty());
    EXPECT_FALSE(bench.cache->contains("fund-estimate-page:1"));
    EXPECT_TRUE(bench.pageRequests().empty()); // failed before reaching the server
}

TEST_F(FundReferenceTest, CancelledCallerGetsNoStaleAnswerAndLeavesNothingBehind)
{
    bench.playPage(1, kToday, {{"110022", 2.05, 2.5}});
    const std::vector<FundQuote> funds = {unconfirmed("110022", 2.0)};
    repository.fetchReferenceObservations(funds, false);

    // Cancelled while the pages of a forced refresh are on the way.
    bench.holdPages();
    std::stop_source stopper;
    std::thread canceller([&] {
        bench.awaitHeldPages(4);
        stopper.request_stop();
    });
    EXPECT_THROW(repository.fetchReferenceObservations(funds, true, stopper.get_token()), OperationCancelled);
    canceller.join();
    bench.releasePages();
    EXPECT_EQ(bench.cache->peek<provider::ParsedEstimatePage>("fund-estimate-page:1")->rows.at(0).fetchState,
              ValuationFetchState::FRESH);

    // Cancelled during the proxy quote request while a remembered reading exists.
    const std::int64_t t = kNight - 60'000;
    bench.server.play(QuoteService::EastMoneyBatch, "1.000300", moved(1.0, t));
    const std::vector<FundQuote> proxied = {unconfirmed("110020", 2.0, "1", "000300")};
    ASSERT_EQ(repository.fetchReferenceObservations(proxied, false).size(), 1u);
    bench.clock.advanceSeconds(60);
    std::stop_source second;
    bench.server.holdAnswers([&] { second.request_stop(); });
    EXPECT_THROW(repository.fetchReferenceObservations(proxied, false, second.get_token()), OperationCancelled);
    bench.server.release();
    EXPECT_FALSE(bench.cache->contains("quote-fail:stock:1.000300"));
}

} // namespace
} // namespace lkx::marketdata::repository
