#include "QuoteStoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace larkspur::quotestoretesting {
namespace {

using domain::MacTrustedValuationRefreshState;
using models::testing::uuid;
using Calls = std::vector<std::string>;

// Calls of one group run side by side: compare them as a set.
Calls sorted(Calls calls)
{
    std::sort(calls.begin(), calls.end());
    return calls;
}

constexpr std::int64_t kDayMs = 86'400'000;

// Wallet 1 holds an over-the-counter fund, a fund listed on an exchange and a stock; the watch
// list has a fund and a stock, and a draft waits for its NAV.
struct PortfolioFixture : QuoteStoreFixture {
    PortfolioFixture()
    {
        add(models::testing::wallet(1));
        fund(1, "000001");
        fund(2, "510300");
        auto cycle = models::testing::fundCycle(30, 1);
        cycle.fundCode = "510300";
        cycle.fundId = uuid(2);
        cycle.pricingVenueRaw = "EXCHANGE";
        cycle.closedAt.reset();
        cycle.deletedAt.reset();
        add(cycle);
        stock(3, "1.600000");
        watch("000002", "fund");
        watch("0.000001", "stock");
        watch("1.000300", "index");
        auto pending = models::testing::draft(40, 1);
        pending.fundCode = "000003";
        pending.deletedAt.reset();
        add(pending);
        auto deleted = models::testing::draft(41, 1);
        deleted.fundCode = "000004";
        add(deleted);

        client->batchNavs = {{"000001", 1.5}};
        client->fundNavs = {{"510300", 4.0}, {"000002", 2.0}, {"000003", 3.0}};
        client->stockPrices = {{"1.600000", 10.0}, {"1.510300", 4.01}, {"0.000001", 12.0}};
        client->types["1.600000"] = std::nullopt;
        client->profiles = std::vector{profileOutcome("fresh", "000001"), profileOutcome("fresh", "510300")};
    }
};

TEST(QuoteStorePipeline, FullRefreshFetchesEachSetOnceAndPublishes)
{
    PortfolioFixture f;
    std::vector<bool> loadingSeen;
    QObject::connect(f.store.get(), &QuoteStore::isLoadingChanged,
                     [&] { loadingSeen.push_back(f.store->isLoading()); });
    f.refreshPrices();

    const auto& c = *f.client;
    EXPECT_EQ(c.callsOf("batch"), Calls{"000001"});
    // Held on an exchange, watched and pending funds one by one, estimates allowed in session.
    EXPECT_EQ(sorted(c.callsOf("quote")), (Calls{"000002~", "000003~", "510300~"}));
    EXPECT_EQ(c.callsOf("stocks"), Calls{"0.000001,1.510300,1.600000@30"});
    EXPECT_EQ(c.callsOf("lag"), Calls{"000001"});
    EXPECT_EQ(c.callsOf("profiles"), Calls{"000001,510300"});
    EXPECT_EQ(c.callsOf("type"), Calls{"1.600000"});

    const auto& s = *f.store;
    EXPECT_EQ(s.fundDatas().size(), 4u);
    EXPECT_EQ(s.fundDatas().at("000001").unitNAV, 1.5);
    EXPECT_EQ(s.stockDatas().size(), 3u);
    EXPECT_EQ(s.listedFundSecids(), (ListedFundSecids{{uuid(2), "1.510300"}}));
    EXPECT_TRUE(s.isExchangeFund(models::testing::fund(2, 1)));
    EXPECT_EQ(s.exchangeQuote(models::testing::fund(2, 1))->latest, 4.01);
    EXPECT_EQ(s.navLagTradingDaysByCode(), (std::map<std::string, std::int32_t>{{"000001", 2}}));
    EXPECT_EQ(s.lastUpdateTime(), f.nowMs);
    EXPECT_EQ(s.refreshError(), std::nullopt);
    ASSERT_TRUE(s.trustedValuationSnapshot());
    EXPECT_EQ(s.trustedValuationSnapshot()->refreshState, MacTrustedValuationRefreshState::fresh);
    EXPECT_EQ(s.trustedValuationSnapshot()->generation, "gv-1");
    EXPECT_EQ(f.valuation.calls.back().navLags, (std::map<std::string, std::int64_t>{{"000001", 2}}));
    // Duties in order; the frozen state they answer is published.
    EXPECT_EQ(f.duties.steps, (Calls{"alerts", "drafts", "snapshots"}));
    EXPECT_EQ(f.duties.alertFundQuotes, 4u);
    EXPECT_TRUE(s.ledgerFrozenState().frozenFundCodes.contains("000009"));
    EXPECT_EQ(loadingSeen, (std::vector<bool>{true, false}));

    // Forced: no cache for stock quotes either.
    f.client->clearCalls();
    f.await([&](QuoteStore::Done d) { EXPECT_TRUE(f.store->manualRefresh(std::move(d))); });
    EXPECT_EQ(f.client->callsOf("batch"), Calls{"000001!"});
    EXPECT_EQ(f.client->callsOf("stocks"), Calls{"0.000001,1.510300,1.600000@-1"});
}

TEST(QuoteStorePipeline, ModuleOutcomesDecideErrorStateAndUpdateTime)
{
    PortfolioFixture f;
    f.refreshPrices();
    const auto firstTime = f.nowMs;

    // The batch fails, the rest succeeds: partial, the stored batch is reused, time unchanged.
    f.nowMs += 60'000;
    f.client->batchFails = true;
    f.client->batchNavs.clear();
    f.refreshPrices();
    const auto& s = *f.store;
    EXPECT_EQ(s.refreshError(), std::nullopt);
    EXPECT_EQ(s.lastUpdateTime(), firstTime);
    EXPECT_EQ(s.trustedValuationSnapshot()->refreshState, MacTrustedValuationRefreshState::partialFailure);
    EXPECT_EQ(s.trustedValuationSnapshot()->lastSuccessfulRefreshAt, firstTime);
    EXPECT_EQ(f.valuation.calls.back().generation, "gv-1");
    // Funds keep their previous quote.
    EXPECT_EQ(s.fundDatas().at("000001").unitNAV, 1.5);

    // Everything fails: the last snapshot goes stale, the network error shows, and no snapshot
    // rows are written for a refresh without fresh data (alerts and draft references still run).
    f.client->fundNavs.clear();
    f.client->stockPrices.clear();
    f.duties.steps.clear();
    const auto callsBefore = f.valuation.calls.size();
    f.refreshPrices();
    EXPECT_EQ(s.refreshError(), "行情刷新失败，请检查网络连接");
    EXPECT_EQ(s.trustedValuationSnapshot()->refreshState, MacTrustedValuationRefreshState::stale);
    EXPECT_EQ(f.valuation.calls.size(), callsBefore);
    EXPECT_EQ(s.lastUpdateTime(), firstTime);
    EXPECT_EQ(f.duties.steps, (Calls{"alerts", "drafts"}));
    EXPECT_EQ(s.stockDatas().size(), 3u);

    // Recovery clears the error.
    f.client->batchFails = false;
    f.client->batchNavs = {{"000001", 1.6}};
    f.client->fundNavs = {{"510300", 4.0}};
    f.client->stockPrices = {{"1.600000", 10.0}};
    f.refreshPrices();
    EXPECT_EQ(s.refreshError(), std::nullopt);
    EXPECT_EQ(s.lastUpdateTime(), f.nowMs);
}

TEST(QuoteStorePipeline, FirstRefreshFailingEverywherePublishesAFailedSnapshot)
{
    PortfolioFixture f;
    f.client->batchFails = true;
    f.client->fundNavs.clear();
    f.client->stockPrices.clear();
    f.refreshPrices();
    const auto& s = *f.store;
    ASSERT_TRUE(s.trustedValuationSnapshot());
    EXPECT_EQ(s.trustedValuationSnapshot()->refreshState, MacTrustedValuationRefreshState::failedNoCache);
    EXPECT_EQ(f.valuation.calls.back().generation, "g-none");
    EXPECT_EQ(f.valuation.calls.back().stockQuotes, 0u);
    EXPECT_EQ(s.refreshError(), "行情刷新失败，请检查网络连接");
    EXPECT_EQ(s.lastUpdateTime(), std::nullopt);
    EXPECT_EQ(f.duties.steps, (Calls{"alerts", "drafts"}));

    // A failing valuation build: its own error; a later success does not reuse its batch.
    f.client->batchFails = false;
    f.valuation.fails = true;
    f.refreshPrices();
    EXPECT_EQ(s.refreshError(), "估值计算失败，请稍后重试");
    EXPECT_EQ(s.trustedValuationSnapshot()->refreshState, MacTrustedValuationRefreshState::stale);
    EXPECT_EQ(s.lastUpdateTime(), std::nullopt);
    f.valuation.fails = false;
    f.client->batchFails = true;
    f.client->fundNavs = {{"510300", 4.0}};
    f.refreshPrices();
    EXPECT_EQ(f.valuation.calls.back().generation, "g-none");
}

TEST(QuoteStorePipeline, WithoutStoreContextNothingIsFetchedAndTimeAdvances)
{
    QuoteStoreFixture f(false);
    f.refreshPrices();
    EXPECT_TRUE(f.client->calls().empty());
    EXPECT_EQ(f.store->lastUpdateTime(), f.nowMs);
    EXPECT_EQ(f.store->trustedValuationSnapshot()->refreshState, MacTrustedValuationRefreshState::fresh);
    EXPECT_EQ(f.store->trustedValuationSnapshot()->lastSuccessfulRefreshAt, f.nowMs);
    EXPECT_TRUE(f.duties.steps.empty());
}

TEST(QuoteStorePipeline, MissingRefreshFetchesOnlyWhatHasNoQuote)
{
    PortfolioFixture f;
    f.refreshPrices();
    f.client->clearCalls();
    f.duties.steps.clear();

    // Everything present: no fetch, no loading change, a recompute, draft references only.
    int loadingChanges = 0;
    QObject::connect(f.store.get(), &QuoteStore::isLoadingChanged, [&] { ++loadingChanges; });
    const auto valuations = f.valuation.calls.size();
    f.refreshMissing();
    EXPECT_TRUE(f.client->calls().empty());
    EXPECT_EQ(loadingChanges, 0);
    EXPECT_EQ(f.valuation.calls.size(), valuations + 1);
    EXPECT_EQ(f.valuation.calls.back().state, MacTrustedValuationRefreshState::fresh);
    EXPECT_EQ(f.duties.steps, Calls{"drafts"});

    // A new watched fund and stock: fetched singly; the batch still covers every held fund, but
    // only the per-code and stock modules count.
    f.watch("000005", "fund");
    f.watch("0.000002", "stock");
    f.client->fundNavs["000005"] = 5.0;
    f.nowMs += 5'000;
    f.refreshMissing();
    EXPECT_EQ(f.client->callsOf("batch"), Calls{"000001"});
    EXPECT_EQ(f.client->callsOf("quote"), Calls{"000005~"});
    EXPECT_EQ(f.client->callsOf("stocks"), Calls{"0.000002@30"});
    // The stock has no price: one of two modules failed.
    EXPECT_EQ(f.store->trustedValuationSnapshot()->refreshState, MacTrustedValuationRefreshState::partialFailure);
    EXPECT_EQ(f.store->fundDatas().at("000005").unitNAV, 5.0);
}

TEST(QuoteStorePipeline, LagsAndTypeProbesAreCached)
{
    PortfolioFixture f;
    f.stock(4, "1.510500");
    f.client->types["1.510500"] = FundTypeReference{.code = "510500", .typeLabel = "指数型"};
    f.refreshPrices();
    f.refreshPrices();
    // Same day: one lag request; a stock without fund type is not asked again that day.
    EXPECT_EQ(f.client->callsOf("lag"), Calls{"000001"});
    EXPECT_EQ(f.client->callsOf("type"), (Calls{"1.510500", "1.600000"}));

    f.nowMs += kDayMs;
    f.refreshPrices();
    EXPECT_EQ(f.client->callsOf("lag"), (Calls{"000001", "000001"}));
    // Next day only the one without a type is probed again.
    EXPECT_EQ(f.client->callsOf("type"), (Calls{"1.510500", "1.600000", "1.600000"}));
}

TEST(QuoteStorePipeline, PerCodeFetchesPauseBetweenGroupsOfThree)
{
    QuoteStoreFixture f;
    for (const auto* code : {"000011", "000012", "000013", "000014"}) {
        f.watch(code, "fund");
        f.client->fundNavs[code] = 1.0;
    }
    f.refreshPrices();
    EXPECT_EQ(f.client->callsOf("quote").size(), 4u);
    EXPECT_EQ(*f.pauses, 1);
    EXPECT_EQ(f.store->fundDatas().size(), 4u);
}

TEST(QuoteStorePipeline, UnpricedHoldingsAreNoLoss)
{
    QuoteStoreFixture f;
    f.add(models::testing::wallet(1));
    f.fund(1, "000001");
    f.fund(2, "000002");
    // Only the first has a price; the second must not count as a loss of its whole cost.
    f.client->batchNavs = {{"000001", 1.5}};
    f.refreshPrices();
    const auto profit = f.valuation.calls.back().allProfit;
    ASSERT_TRUE(profit);
    // Amounts are rounded to the cent; a lost cost would show as about -1235.
    EXPECT_NEAR(*profit, (1.5 - 1.2345) * 1000.25, 0.01);
}

TEST(QuoteStorePipeline, ProfileFailureGivesTheGuardMessageToTheAllocation)
{
    PortfolioFixture f;
    f.client->profiles.reset();
    f.refreshPrices();
    const auto& allocation = f.store->trustedValuationSnapshot()->allocation;
    EXPECT_EQ(allocation.state, domain::MacAssetAllocationState::unavailable);
    EXPECT_EQ(allocation.unavailableReason, "资产配置加载失败");
}

} // namespace
} // namespace larkspur::quotestoretesting
