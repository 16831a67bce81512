#include "app/viewmodels/MenuBarViewModel.h"

#include "app/models/FundTransactionDraft.h"
#include "app/models/StoreContext.h"
#include "app/services/AppEvents.h"
#include "app/services/QuoteStore.h"
#include "app/tests/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace larkspur;
using larkspur::testing::processEventsUntil;
using larkspur::testing::TempPreferences;

namespace {

// Tuesday 2024-01-02 10:00 in Beijing: a morning session.
constexpr std::int64_t kTuesdayMorning = 1'704'160'800'000;
const std::string kWalletA = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kWalletB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string kWalletC = "16fd2706-8baf-433b-82eb-8c7fada847da";

class MenuBarEmptyQuoteClient final : public domain::QuoteStoreMarketDataClient {
  public:
    lkx::marketdata::bridge::FundValuationBatchPayload fetchFundValuationBatch(const std::vector<std::string>&, bool,
                                                                               std::stop_token) override
    {
        return {};
    }
    std::map<std::string, domain::ZuzuroVaroDar::StockQuote> fetchStockQuotes(const std::vector<std::string>&, double,
                                                                              std::stop_token) override
    {
        return {};
    }
    std::vector<lkx::marketdata::bridge::FundAssetProfileOutcomePayload>
    fetchFundAssetProfiles(const std::vector<std::string>&, bool, std::stop_token) override
    {
        return {};
    }
    std::optional<lkx::marketdata::model::FundTypeReference> listedFundType(const std::string&,
                                                                            std::stop_token) override
    {
        return std::nullopt;
    }
    domain::ZuzuroVaroDar::FundQuote fetchResolvedFundQuote(const std::string& code, bool, bool,
                                                            std::stop_token) override
    {
        return {.code = code};
    }
    std::int32_t navLagTradingDays(const std::string&, std::stop_token) override { return 1; }
};

// The loop's waits never end: only the refreshes a test asks for run.
class MenuBarIdleTimer final : public QuoteStoreTimer {
  public:
    void start(std::chrono::milliseconds, std::function<void()>) override {}
    void stop() override {}
};

class MenuBarTradingCalendar final : public lkx::ledger::stock::TradingCalendar {
  public:
    bool isTradingDay(std::int64_t) const override { return true; }
};

domain::MacTrustedValuation valuationWithProfit(double profit)
{
    domain::MacTrustedValuation v;
    v.state = domain::MacTrustedValuationState::complete;
    v.intradayTodayProfit = profit;
    v.trustedCoverageRate = 100.0;
    return v;
}

models::Wallet wallet(const std::string& id, const std::string& name, bool isDefault = false)
{
    return {.id = id, .name = name, .icon = "1", .isDefault = isDefault};
}

models::Fund fund(const std::string& id, const std::string& code, std::optional<std::string> walletId)
{
    return {.id = id, .code = code, .name = "基金" + code, .shares = 100.0, .walletId = std::move(walletId)};
}

models::FundTransactionDraft draft(const std::string& id, const std::string& status, bool deleted = false)
{
    models::FundTransactionDraft d;
    d.id = id;
    d.operationId = "op-" + id;
    d.walletId = kWalletA;
    d.fundCode = "000001";
    d.typeRaw = "BUY";
    d.statusRaw = status;
    d.navSourceRaw = "NONE";
    d.sharesSourceRaw = "NONE";
    d.feeSourceRaw = "NONE";
    d.netProceedsSourceRaw = "NONE";
    if (deleted)
        d.deletedAt = 1;
    return d;
}

struct MenuBarFixture {
    QTemporaryDir dir;
    TempPreferences prefs;
    AppEvents events;
    std::unique_ptr<models::StoreContext> context =
        std::make_unique<models::StoreContext>(dir.filePath("Larkspur.store").toStdString());
    domain::MacTrustedValuationSnapshot published;
    MenuBarTradingCalendar calendar;
    QuoteStore quotes{*prefs, dependencies()};

    QuoteStoreDependencies dependencies()
    {
        QuoteStoreDependencies d;
        d.marketDataClient = std::make_shared<MenuBarEmptyQuoteClient>();
        d.valuation = [this](auto&&...) { return published; };
        d.nowProvider = [] { return kTuesdayMorning; };
        d.autoRefreshInterval = [](std::int64_t) { return 300.0; };
        d.timer = std::make_unique<MenuBarIdleTimer>();
        d.groupPause = [](std::chrono::nanoseconds, std::stop_token) {};
        d.listedFundSecid = [](const std::string&) { return std::optional<std::string>(); };
        return d;
    }

    std::unique_ptr<MenuBarViewModel> makeViewModel(bool withContext = true)
    {
        return std::make_unique<MenuBarViewModel>(withContext ? context.get() : nullptr, *prefs, events, quotes,
                                                  &calendar, [] { return kTuesdayMorning; });
    }

    void seedTwoWallets()
    {
        context->upsert(wallet(kWalletA, "主力账户", true));
        context->upsert(wallet(kWalletB, "备用账户"));
        context->upsert(fund("f-a", "000001", kWalletA));
        context->upsert(fund("f-b", "000002", kWalletB));
        context->upsert(fund("f-none", "000003", std::nullopt));
        context->upsert(models::Stock{.id = "s-b", .secid = "1.600000", .name = "浦发银行", .walletId = kWalletB});
        models::WatchedFund watchedFund{.code = "110011", .name = "易方达", .kind = "fund", .createdAt = 2};
        models::WatchedFund watchedStock{.code = "0.000001", .name = "平安银行", .kind = "stock", .createdAt = 1};
        models::WatchedFund watchedIndex{.code = "1.000001", .name = "上证指数", .kind = "index", .createdAt = 3};
        context->insert(watchedFund);
        context->insert(watchedStock);
        context->insert(watchedIndex);
        context->save();
    }

    // Runs one refresh that publishes `published`.
    void publish()
    {
        bool done = false;
        quotes.refreshPrices([&done] { done = true; });
        ASSERT_TRUE(processEventsUntil([&done] { return done; }));
    }
};

std::vector<std::string> codes(const std::vector<models::Fund>& funds)
{
    std::vector<std::string> out;
    for (const auto& f : funds)
        out.push_back(f.code);
    return out;
}

TEST(MenuBarViewModel, WithoutAStoreItStaysEmpty)
{
    MenuBarFixture f;
    f.seedTwoWallets();
    auto vm = f.makeViewModel(false);
    vm->fetchData();
    EXPECT_TRUE(vm->funds().empty());
    EXPECT_TRUE(vm->wallets().empty());
    EXPECT_EQ(vm->pendingConfirmationCount(), 0);
    EXPECT_EQ(vm->selectedWalletId(), std::nullopt);
    EXPECT_FALSE(vm->isAllWalletsMode());
}

TEST(MenuBarViewModel, ListsEveryHoldingForAllAccountsAndOnlyTheAccountsOwnForOne)
{
    MenuBarFixture f;
    f.seedTwoWallets();
    auto vm = f.makeViewModel();

    EXPECT_EQ(vm->selectedWalletId(), MenuBarViewModel::kAllWalletsId);
    EXPECT_TRUE(vm->isAllWalletsMode());
    EXPECT_EQ(vm->wallet(), std::nullopt);
    EXPECT_EQ(vm->wallets().size(), 2u);
    // A holding without an account shows for all accounts only.
    EXPECT_EQ(codes(vm->funds()), (std::vector<std::string>{"000001", "000002", "000003"}));
    EXPECT_EQ(vm->stocks().size(), 1u);
    ASSERT_EQ(vm->watchedFunds().size(), 1u);
    EXPECT_EQ(vm->watchedFunds()[0].code, "110011");
    ASSERT_EQ(vm->watchedStocks().size(), 1u);
    EXPECT_EQ(vm->watchedStocks()[0].code, "0.000001");
    EXPECT_EQ(vm->fundsModel()->rowCount(), 3);

    QSignalSpy selection(vm.get(), &MenuBarViewModel::selectionChanged);
    QSignalSpy fundsReset(vm->fundsModel(), &QAbstractItemModel::modelReset);
    vm->selectWallet(QString::fromStdString(kWalletA));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(fundsReset.count(), 1);
    EXPECT_FALSE(vm->isAllWalletsMode());
    EXPECT_EQ(vm->wallet()->name, "主力账户");
    EXPECT_EQ(codes(vm->funds()), (std::vector<std::string>{"000001"}));
    EXPECT_TRUE(vm->stocks().empty());
    const QModelIndex first = vm->fundsModel()->index(0);
    EXPECT_EQ(vm->fundsModel()->data(first, vm->fundsModel()->roleNames().key("code")).toString(), "000001");

    // Upper-case ids name the same account.
    vm->selectWallet(QString::fromStdString(kWalletB).toUpper());
    EXPECT_EQ(vm->wallet()->name, "备用账户");
    EXPECT_EQ(codes(vm->funds()), (std::vector<std::string>{"000002"}));
    EXPECT_EQ(vm->stocks().size(), 1u);

    // A reload that changes nothing redraws nothing.
    selection.clear();
    fundsReset.clear();
    vm->fetchData();
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(fundsReset.count(), 0);
}

TEST(MenuBarViewModel, AVanishedSelectionFallsBackToTheDefaultThenTheFirstThenNone)
{
    MenuBarFixture f;
    f.seedTwoWallets();
    const auto a = wallet(kWalletA, "主力账户");
    const auto b = wallet(kWalletB, "备用账户", true);
    const auto c = wallet(kWalletC, "第三账户");
    f.context->upsert(a);
    f.context->upsert(b);
    f.context->upsert(c);
    f.context->save();
    auto vm = f.makeViewModel();

    vm->selectWallet(kWalletC);
    f.context->remove(c);
    f.context->save();
    vm->fetchData();
    EXPECT_EQ(vm->selectedWalletId(), kWalletB) << "the default account";

    f.context->remove(b);
    f.context->save();
    vm->fetchData();
    EXPECT_EQ(vm->selectedWalletId(), kWalletA) << "the first account";

    f.context->remove(a);
    f.context->save();
    vm->fetchData();
    EXPECT_EQ(vm->selectedWalletId(), std::nullopt);
    EXPECT_FALSE(vm->isAllWalletsMode());
    EXPECT_EQ(codes(vm->funds()), (std::vector<std::string>{"000003"})) << "no selection lists every holding";
    vm->fetchData();
    EXPECT_TRUE(vm->isAllWalletsMode());
}

TEST(MenuBarViewModel, CountsOpenDraftsByStatus)
{
    MenuBarFixture f;
    f.seedTwoWallets();
    for (const auto& d : {draft("d1", "READY_TO_CONFIRM", true), draft("d2", "CANCELLED"), draft("d3", "PENDING_NAV"),
                          draft("d4", "PENDING_NAV"), draft("d5", "READY_TO_CONFIRM")})
        f.context->upsert(d);
    f.context->save();
    auto vm = f.makeViewModel();
    EXPECT_EQ(vm->pendingConfirmationCount(), 3);
    EXPECT_EQ(vm->readyConfirmationCount(), 1);
    EXPECT_EQ(vm->waitingNavConfirmationCount(), 2);

    // A reference NAV written after a refresh makes a waiting draft ready.
    QSignalSpy counts(vm.get(), &MenuBarViewModel::draftCountsChanged);
    auto ready = draft("d3", "READY_TO_CONFIRM");
    f.context->upsert(ready);
    f.context->save();
    emit f.events.draftReferenceUpdated();
    ASSERT_TRUE(counts.wait());
    EXPECT_EQ(vm->readyConfirmationCount(), 2);
    EXPECT_EQ(vm->waitingNavConfirmationCount(), 1);
}

TEST(MenuBarViewModel, AutoRefreshSwitchFollowsAndWritesThePreference)
{
    MenuBarFixture f;
    f.prefs->setString("autoRefreshEnabled", "no");
    auto vm = f.makeViewModel();
    EXPECT_TRUE(vm->autoRefreshEnabled()) << "a stored value of another type reads as on";
    EXPECT_EQ(f.prefs->stringValue("autoRefreshEnabled"), "no") << "the first read writes nothing";

    // The quote store's loop follows the preference the switch writes.
    f.quotes.startAutoRefresh(false, false);
    QSignalSpy switched(vm.get(), &MenuBarViewModel::autoRefreshEnabledChanged);
    vm->setAutoRefreshEnabled(false);
    EXPECT_EQ(switched.count(), 1);
    EXPECT_EQ(f.prefs->boolValue("autoRefreshEnabled"), false);
    QSignalSpy refreshed(&f.quotes, &QuoteStore::refreshFinished);
    vm->setAutoRefreshEnabled(true);
    EXPECT_EQ(f.prefs->boolValue("autoRefreshEnabled"), true);
    ASSERT_TRUE(refreshed.wait()) << "switching on refreshes at once";

    // A change made elsewhere (the settings page) reaches the switch once.
    switched.clear();
    f.prefs->setBool("autoRefreshEnabled", false);
    ASSERT_TRUE(processEventsUntil([&] { return !vm->autoRefreshEnabled(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(switched.count(), 1);
    EXPECT_EQ(f.prefs->boolValue("autoRefreshEnabled"), false);
}

TEST(MenuBarViewModel, DataChangedReloadsAndAsksForMissingQuotes)
{
    MenuBarFixture f;
    f.seedTwoWallets();
    auto vm = f.makeViewModel();
    QSignalSpy walletsChanged(vm.get(), &MenuBarViewModel::walletsChanged);
    QSignalSpy refreshed(&f.quotes, &QuoteStore::refreshFinished);

    f.context->upsert(wallet(kWalletC, "第三账户"));
    f.context->upsert(fund("f-c", "000004", kWalletC));
    f.context->save();
    emit f.events.dataChanged();
    EXPECT_EQ(vm->wallets().size(), 2u) << "the reload runs from the event loop";

    ASSERT_TRUE(processEventsUntil([&] { return walletsChanged.count() == 1 && refreshed.count() == 1; }));
    EXPECT_EQ(vm->wallets().size(), 3u);
    EXPECT_EQ(vm->funds().size(), 4u);
}

TEST(MenuBarViewModel, ValuationAndHeadlineFollowTheSelectedScope)
{
    MenuBarFixture f;
    f.seedTwoWallets();
    auto vm = f.makeViewModel();
    EXPECT_EQ(vm->trustedValuation(), std::nullopt) << "nothing before the first refresh";
    EXPECT_EQ(vm->headline(), std::nullopt);
    EXPECT_TRUE(vm->headlineMap().isEmpty());

    f.published.allAccounts = valuationWithProfit(30.0);
    f.published.byWalletId[kWalletA] = valuationWithProfit(10.0);
    QSignalSpy valuation(vm.get(), &MenuBarViewModel::valuationChanged);
    QSignalSpy quoteState(vm.get(), &MenuBarViewModel::quoteStateChanged);
    f.publish();
    EXPECT_GE(valuation.count(), 1);
    EXPECT_GE(quoteState.count(), 1);
    EXPECT_FALSE(vm->isLoading());

    ASSERT_TRUE(vm->headline());
    EXPECT_EQ(vm->trustedValuation()->intradayTodayProfit, 30.0);
    EXPECT_EQ(vm->headline()->title, "今日收益");
    EXPECT_EQ(vm->headline()->profit, 30.0);
    EXPECT_EQ(vm->headlineMap().value("coverageText").toString(), "金额已确认 100%");

    vm->selectWallet(kWalletA);
    EXPECT_EQ(vm->headline()->profit, 10.0);
    // An account created after the last refresh has no figures until the next one.
    vm->selectWallet(kWalletB);
    EXPECT_EQ(vm->trustedValuation(), std::nullopt);
    EXPECT_EQ(vm->headline(), std::nullopt);
}

} // namespace
