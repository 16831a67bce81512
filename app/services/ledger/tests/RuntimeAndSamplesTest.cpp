#include "app/models/StoreContext.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/SampleDataService.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"

#include <array>

namespace larkspur::services {
namespace {

using namespace testing;

struct Service {
    int n = 0;
};

TEST(PerContextServices, SharesAServiceWhileHeldAndPrunesDeadEntriesAboveEight)
{
    PerContextServices<Service> registry;
    std::array<int, 12> contexts{};
    int made = 0;
    const auto make = [&] { return std::make_shared<Service>(Service{++made}); };

    auto held = registry.get(&contexts[0], make);
    EXPECT_EQ(registry.get(&contexts[0], make), held);
    held.reset();
    EXPECT_EQ(registry.get(&contexts[0], make)->n, 2); // the old one was released
    EXPECT_EQ(registry.size(), 1U);

    // Nine entries, five of them dead: the tenth context's entry prunes the five.
    PerContextServices<Service> nine;
    std::vector<std::shared_ptr<Service>> live;
    for (int i = 0; i < 9; ++i) {
        auto s = nine.get(&contexts[i], make);
        if (i < 4)
            live.push_back(s);
    }
    EXPECT_EQ(nine.size(), 9U);
    auto tenth = nine.get(&contexts[9], make);
    EXPECT_EQ(nine.size(), 5U);

    // Eight entries, all dead: nothing is pruned before the ninth is added.
    PerContextServices<Service> eight;
    for (int i = 0; i < 8; ++i)
        eight.get(&contexts[i], make);
    eight.get(&contexts[8], make);
    EXPECT_EQ(eight.size(), 9U);
}

TEST(PlatformTradingCalendar, WeekdaysTradeUnlessTheHolidayDataSayOtherwise)
{
    constexpr std::int64_t kFriday = 18'999; // 2022-01-07
    PlatformTradingCalendar calendar;
    EXPECT_TRUE(calendar.isTradingDay(kFriday));
    EXPECT_FALSE(calendar.isTradingDay(kFriday + 1));
    EXPECT_FALSE(calendar.isTradingDay(kFriday + 2));
    EXPECT_TRUE(calendar.isTradingDay(kFriday + 3));
    calendar.setOffDayPredicate([](std::int64_t day) { return day == kFriday + 3; });
    EXPECT_FALSE(calendar.isTradingDay(kFriday + 3));
    EXPECT_EQ(&sharedTradingCalendar(), &sharedTradingCalendar());
}

struct SilentNotifier : ServiceNotifier {
    void ledgerAccountRebuildNeeded(const std::string&, std::int64_t) override {}
    void dataChanged() override {}
};

TEST(SampleDataService, FillsTheDefaultAccountOfAStoreWithoutHoldings)
{
    struct Case {
        const char* name;
        bool secondIsDefault;
    };
    for (const auto& c : {Case{"the default account", true}, Case{"else the first account", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto a = wallet(1);
        a.isDefault = false;
        auto b = wallet(2);
        b.isDefault = c.secondIsDefault;
        {
            models::StoreContext context(dir.store());
            context.upsert(a);
            context.upsert(b);
            context.save();
            SilentNotifier notifier;
            HoldingService holdings(context, notifier);
            std::vector<std::string> log;
            SampleDataService service(context, holdings, [&](const std::string& line) { log.push_back(line); });
            service.importSamples();
            service.importSamples();
            EXPECT_EQ(log, std::vector<std::string>{"📦 SampleDataService: 已有持仓，跳过示例导入"});
        }
        models::StoreContext context(dir.store());
        const std::string expectedWallet = c.secondIsDefault ? b.id : a.id;
        const auto funds = context.fetch<models::Fund>({.orderBy = "rowid"});
        const auto stocks = context.fetch<models::Stock>({.orderBy = "rowid"});
        ASSERT_EQ(funds.size(), 2U);
        ASSERT_EQ(stocks.size(), 2U);
        EXPECT_EQ(funds[0].code, "110022");
        EXPECT_EQ(funds[0].name, "易方达消费行业股票");
        EXPECT_EQ(funds[0].shares, 2000);
        EXPECT_EQ(funds[0].costPrice, 3.5);
        EXPECT_EQ(funds[1].code, "320007");
        EXPECT_EQ(funds[1].costPrice, 1.9);
        EXPECT_EQ(stocks[0].secid, "0.000001");
        EXPECT_EQ(stocks[0].shares, 1000);
        EXPECT_EQ(stocks[1].secid, "1.600519");
        EXPECT_EQ(stocks[1].name, "贵州茅台");
        EXPECT_EQ(stocks[1].costPrice, 1500);
        for (const auto& f : funds)
            EXPECT_EQ(f.walletId, expectedWallet);
        for (const auto& s : stocks)
            EXPECT_EQ(s.walletId, expectedWallet);
    }
}

TEST(SampleDataService, NeedsAnAccountAndLeavesAStoreWithHoldingsAlone)
{
    TempDir dir;
    models::StoreContext context(dir.store());
    SilentNotifier notifier;
    HoldingService holdings(context, notifier);
    SampleDataService service(context, holdings);
    try {
        service.importSamples();
        ADD_FAILURE() << "import without an account";
    } catch (const SampleDataError& e) {
        EXPECT_STREQ(e.what(), "无可用账户，无法导入示例数据");
    }
    EXPECT_EQ(context.count<models::Fund>(), 0);

    auto defaultAccount = wallet(1);
    context.upsert(defaultAccount);
    context.upsert(wallet(2));
    context.upsert(stock(3, 2)); // held in the other account
    context.save();
    service.importSamples();
    EXPECT_EQ(context.count<models::Fund>(), 0);
    EXPECT_EQ(context.count<models::Stock>(), 1);
}

} // namespace
} // namespace larkspur::services
