#include "app/domain/DailyPerformanceDomain.h"
#include "app/domain/tests/AdapterBench.h"
#include "marketdata/facade/MarketDataFacade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspur::domain::testing {
namespace {

using lkx::marketdata::config::PreferredDataSource;

TEST(PreferredDataSource, StoredTextIsMatchedExactly)
{
    struct Case {
        std::optional<std::string> stored;
        PreferredDataSourcePreference expected;
    } cases[] = {{std::nullopt, PreferredDataSourcePreference::auto_},
                 {"auto", PreferredDataSourcePreference::auto_},
                 {"eastmoney", PreferredDataSourcePreference::eastmoney},
                 {"sina", PreferredDataSourcePreference::sina},
                 {"tencent", PreferredDataSourcePreference::tencent},
                 // The core would read these in any case; the app does not.
                 {"Sina", PreferredDataSourcePreference::auto_},
                 {"TENCENT", PreferredDataSourcePreference::auto_},
                 {"", PreferredDataSourcePreference::auto_},
                 {"bloomberg", PreferredDataSourcePreference::auto_}};
    for (const auto& c : cases)
        EXPECT_EQ(currentPreferredDataSource([&] { return c.stored; }), c.expected) << c.stored.value_or("<none>");
    EXPECT_EQ(currentPreferredDataSource({}), PreferredDataSourcePreference::auto_);
    for (auto p : {PreferredDataSourcePreference::auto_, PreferredDataSourcePreference::eastmoney,
                   PreferredDataSourcePreference::sina, PreferredDataSourcePreference::tencent})
        EXPECT_EQ(preferredDataSourceFromRaw(rawValue(p)), p);
    EXPECT_FALSE(preferredDataSourceFromRaw("Auto"));
}

TEST(MarketDataAdapter, QuoteCallsHandTheStoredSourceToTheFacadeAndOthersLeaveIt)
{
    AdapterBench b;
    b.bench.server.playEverywhere("1.600000", quoteAt(10.0));
    b.bench.server.serve("/api/qt/stock/kline/get", marketDataFixture("provider", "eastmoney_kline.json"));

    // Nothing stored: the facade is told "auto".
    b.bench.facade->setPreferredDataSource("sina");
    b.adapter.fetchStockQuotes({"1.600000"}, 30);
    EXPECT_EQ(b.facadeSource(), PreferredDataSource::AUTO);

    b.storePreferredSource("sina");
    b.bench.server.clearRequests();
    b.adapter.fetchStockQuote("1.600000", -1);
    EXPECT_EQ(b.facadeSource(), PreferredDataSource::SINA);
    ASSERT_FALSE(b.bench.server.quoteRequests().empty());
    EXPECT_EQ(b.bench.server.quoteRequests().front().service, QuoteService::Sina);

    // The user switches; a call that does not sync leaves the facade as it was.
    b.storePreferredSource("tencent");
    b.adapter.fetchTrend("1.600519", "dayK");
    EXPECT_EQ(b.facadeSource(), PreferredDataSource::SINA);
    b.bench.server.clearRequests();
    b.adapter.fetchStockQuote("1.600000", -1);
    EXPECT_EQ(b.facadeSource(), PreferredDataSource::TENCENT);
    EXPECT_EQ(b.bench.server.quoteRequests().front().service, QuoteService::Tencent);

    b.storePreferredSource("Sina");
    b.adapter.fetchMarketCenterStockQuote("1.600000");
    EXPECT_EQ(b.facadeSource(), PreferredDataSource::AUTO);
}

TEST(MarketDataAdapter, SharedAdapterIsBuiltOnceOverOneFacade)
{
    auto& first = SharedMarketDataAdapter::shared();
    auto& again = SharedMarketDataAdapter::shared();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(&first.facade(), &again.facade());
    EXPECT_EQ(first.facade().apiVersion(), lkx::marketdata::facade::MarketDataFacade::kApiVersion);

    // The app's hooks reach the shared adapter whenever they are installed. No secids: no request.
    SharedMarketDataAdapter::installSharedHooks([] { return std::optional<std::string>("tencent"); }, {});
    EXPECT_TRUE(first.fetchStockQuotes({}, 30).empty());
    EXPECT_EQ(first.facade().repositories().stock->preferredDataSource(), PreferredDataSource::TENCENT);
    SharedMarketDataAdapter::installSharedHooks({}, {});
    first.fetchStockQuotes({}, 30);
    EXPECT_EQ(first.facade().repositories().stock->preferredDataSource(), PreferredDataSource::AUTO);
}

TEST(MarketDataAdapter, MaxAgeIsSentAsWholeSecondsTowardZero)
{
    struct Case {
        double age;
        std::int64_t seconds;
    } cases[] = {{30.0, 30}, {12.9, 12}, {0.5, 0}, {-1.0, -1}, {-1.7, -1}, {0.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SharedMarketDataAdapter::maxAgeSeconds(c.age), c.seconds) << c.age;
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e19, -1e19})
        EXPECT_THROW(SharedMarketDataAdapter::maxAgeSeconds(bad), std::invalid_argument) << bad;
}

TEST_P(InEveryZone, DayAndInstantConversions)
{
    // 2024-05-20 is epoch day 19863; its China midnight is 16:00 UTC the day before.
    EXPECT_EQ(dateOfEpochDay(19'863), 19'863LL * 86'400'000 - 8 * 3'600'000);
    EXPECT_EQ(DailyPerformanceDomain::epochDay(*dateOfEpochDay(19'863)), 19'863);
    EXPECT_EQ(dateOfEpochDay(0), -8 * 3'600'000);
    EXPECT_FALSE(dateOfEpochDay(std::nullopt));
    EXPECT_EQ(instantOfEpochMillis(250), 250);
    EXPECT_FALSE(instantOfEpochMillis(std::nullopt));
}

INSTANTIATE_TEST_SUITE_P(Zones, InEveryZone, ::testing::Values("UTC", "America/New_York"));

} // namespace
} // namespace larkspur::domain::testing
