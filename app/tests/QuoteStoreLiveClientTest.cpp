#include "QuoteStoreTestSupport.h"
#include "app/domain/TrustedValuationAdapter.h"
#include "app/domain/tests/AdapterBench.h"

#include <gtest/gtest.h>

namespace larkspur::quotestoretesting {
namespace {

// The production client over the real facade, its outside services played on loopback.
TEST(QuoteStoreLiveClient, FullRefreshThroughTheFacade)
{
    domain::testing::AdapterBench bench;
    bench.bench.playFund("000001", "2024-05-17");
    bench.bench.server.playEverywhere("1.600000", domain::testing::quoteAt(10.0));

    QuoteStoreFixture f;
    f.nowMs = domain::testing::kStartMillis;
    f.client.reset();
    auto adapter = std::make_shared<domain::TrustedValuationAdapter>(
        std::shared_ptr<const lkx::marketdata::facade::MarketDataFacade>(std::shared_ptr<void>{},
                                                                         bench.bench.facade.get()),
        std::make_shared<domain::testing::FixedCalendar>(true));
    QuoteStoreDependencies d;
    d.marketDataClient = std::make_shared<domain::LiveQuoteStoreMarketDataClient>(bench.adapter);
    d.valuation = [adapter](const auto&... args) { return adapter->snapshot(args...); };
    d.nowProvider = [&f] { return f.nowMs; };
    d.timer = std::make_unique<ManualQuoteStoreTimer>();
    d.groupPause = [](std::chrono::nanoseconds, std::stop_token) {};
    f.store = std::make_unique<QuoteStore>(*f.preferences, std::move(d));
    f.add(models::testing::wallet(1));
    f.fund(1, "000001");
    f.stock(2, "1.600000");
    f.store->configure(f.context.get(), &f.duties);

    f.refreshPrices();
    const auto& s = *f.store;
    ASSERT_TRUE(s.fundDatas().contains("000001"));
    EXPECT_EQ(s.fundDatas().at("000001").unitNAV, 1.2345);
    EXPECT_EQ(s.stockDatas().at("1.600000").latest, 10.0);
    EXPECT_EQ(s.refreshError(), std::nullopt);
    EXPECT_EQ(s.lastUpdateTime(), f.nowMs);
    ASSERT_TRUE(s.trustedValuationSnapshot());
    EXPECT_EQ(s.trustedValuationSnapshot()->refreshState, domain::MacTrustedValuationRefreshState::fresh);
    EXPECT_EQ(s.trustedValuationSnapshot()->allAccounts.totalHoldingCount, 2);
    EXPECT_EQ(f.duties.steps, (std::vector<std::string>{"alerts", "drafts", "snapshots"}));
}

} // namespace
} // namespace larkspur::quotestoretesting
