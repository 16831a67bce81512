#include "app/services/MarketDataAdapterHooks.h"

#include "app/domain/SharedMarketDataAdapter.h"
#include "app/tests/TestSupport.h"
#include "marketdata/facade/MarketDataFacade.h"

#include <gtest/gtest.h>

namespace {

using larkspur::domain::SharedMarketDataAdapter;
using larkspur::testing::TempPreferences;
using lkx::marketdata::config::PreferredDataSource;

TEST(MarketDataAdapterHooks, SharedAdapterFollowsThePreferenceAndOutlivesIt)
{
    auto& adapter = SharedMarketDataAdapter::shared();
    // No secids: the call asks nothing, but hands the source over first.
    const auto handedOver = [&] {
        adapter.fetchStockQuotes({}, 30);
        return adapter.facade().repositories().stock->preferredDataSource();
    };
    {
        TempPreferences prefs;
        prefs->setString("preferredDataSource", "sina");
        larkspur::installMarketDataAdapterHooks(*prefs);
        EXPECT_EQ(handedOver(), PreferredDataSource::SINA);
        prefs->setString("preferredDataSource", "tencent");
        EXPECT_EQ(handedOver(), PreferredDataSource::TENCENT);
        // Not a text, or a text in another case: auto.
        prefs->setInt("preferredDataSource", 2);
        EXPECT_EQ(handedOver(), PreferredDataSource::AUTO);
        prefs->setString("preferredDataSource", "Tencent");
        EXPECT_EQ(handedOver(), PreferredDataSource::AUTO);
        prefs->setString("preferredDataSource", "eastmoney");
    }
    // The preferences are gone; the last text they announced still holds.
    EXPECT_EQ(handedOver(), PreferredDataSource::EASTMONEY);
    SharedMarketDataAdapter::installSharedHooks({}, {});
}

} // namespace
