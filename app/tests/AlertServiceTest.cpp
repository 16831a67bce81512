#include "app/services/AlertService.h"

#include "app/models/StoreContext.h"
#include "app/models/tests/StoreTestSupport.h"
#include "app/tests/FakeNotificationCenter.h"
#include "core/common/Enum.h"
#include "core/common/Uuid.h"
#include "core/holdings/AlertContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace larkspur;
using models::Alert;
using models::AlertType;
using models::testing::uuid;
using FundQuote = domain::ZuzuroVaroDar::FundQuote;
using StockQuote = domain::ZuzuroVaroDar::StockQuote;

namespace {

constexpr std::int64_t kNow = 1'750'000'000'000;
const std::string kOtcFund = uuid(11);
const std::string kListedFund = uuid(12);
const std::string kUncostedFund = uuid(13);
const std::string kStock = uuid(21);
const std::string kAlertId = uuid(100);

enum class Target { otcFund, listedFund, uncostedFund, stock, watchedFund, watchedStock, watchedIndex };

// A store in a temp folder with one account holding an over-the-counter fund (1,000 shares at
// 1.0), a listed fund (1,000 at 3.0, secid 1.510300), a fund without a cost and a stock (100 at 10).
struct AlertServiceStore {
    models::testing::TempDir dir;
    std::unique_ptr<models::StoreContext> context = std::make_unique<models::StoreContext>(dir.store());
    domain::MarketClock clock{[] { return kNow; }, domain::MarketClock::system().calendar};
    larkspur::testing::FakeNotificationCenter center;
    AlertService service{center, clock};
    std::vector<models::Fund> funds{
        {.id = kOtcFund, .code = "000001", .name = "华夏成长", .shares = 1000, .costPrice = 1.0, .walletId = uuid(1)},
        {.id = kListedFund,
         .code = "510300",
         .name = "沪深300ETF",
         .shares = 1000,
         .costPrice = 3.0,
         .walletId = uuid(1)},
        {.id = kUncostedFund, .code = "000002", .name = "无成本基金", .shares = 100, .walletId = uuid(1)}};
    std::vector<models::Stock> stocks{
        {.id = kStock, .secid = "0.000001", .name = "平安银行", .shares = 100, .costPrice = 10.0, .walletId = uuid(1)}};
    ListedFundSecids listed{{kListedFund, "1.510300"}};

    AlertServiceStore()
    {
        auto wallet = models::testing::wallet(1);
        context->upsert(wallet);
        for (const auto& f : funds)
            context->upsert(f);
        for (const auto& s : stocks)
            context->upsert(s);
        context->save();
    }

    Alert add(Target target, AlertType type, double threshold, bool triggered = false)
    {
        Alert alert{.id = kAlertId, .type = type, .threshold = threshold, .enabled = true, .isTriggered = triggered};
        switch (target) {
        case Target::otcFund:
            alert.fundId = kOtcFund;
            break;
        case Target::listedFund:
            alert.fundId = kListedFund;
            break;
        case Target::uncostedFund:
            alert.fundId = kUncostedFund;
            break;
        case Target::stock:
            alert.stockId = kStock;
            break;
        case Target::watchedFund:
            alert.watchedCode = "161725";
            alert.watchedKind = "fund";
            break;
        case Target::watchedStock:
            alert.watchedCode = "1.600519";
            alert.watchedKind = "stock";
            break;
        case Target::watchedIndex:
            alert.watchedCode = "1.000300";
            alert.watchedKind = "index";
            break;
        }
        context->upsert(alert);
        context->save();
        return alert;
    }

    void check(const FundQuoteMap& fundQuotes, const StockQuoteMap& stockQuotes = {})
    {
        service.checkHoldingAlerts(*context, funds, stocks, fundQuotes, stockQuotes, listed);
    }

    Alert stored(const std::string& id = kAlertId)
    {
        return *context->fetchOne<Alert>({.where = "id = ?", .params = {id}});
    }

    void reopen()
    {
        context.reset();
        context = std::make_unique<models::StoreContext>(dir.store());
    }
};

FundQuote fundQuote(std::string code, std::optional<double> unitNAV, std::optional<double> navChangeRate,
                    std::optional<double> estimateNAV = std::nullopt,
                    std::optional<double> estimateChangeRate = std::nullopt)
{
    return FundQuote{.code = std::move(code),
                     .unitNAV = unitNAV,
                     .navChangeRate = navChangeRate,
                     .estimateNAV = estimateNAV,
                     .estimateChangeRate = estimateChangeRate};
}

StockQuote stockQuote(std::string secid, std::optional<double> latest, std::optional<double> previousClose,
                      std::optional<double> changeRate, std::optional<std::string> name = std::nullopt)
{
    return StockQuote{.secid = std::move(secid),
                      .name = std::move(name),
                      .latest = latest,
                      .previousClose = previousClose,
                      .changeRate = changeRate};
}

} // namespace

TEST(AlertService, EachTargetIsJudgedOnItsOwnQuoteAndAMissingFigureDecidesNothing)
{
    constexpr auto none = std::nullopt;
    struct Case {
        const char* what;
        Target target;
        AlertType type;
        double threshold;
        FundQuoteMap fundQuotes;
        StockQuoteMap stockQuotes;
        // Absent: undetermined, so the flag stays as it started.
        std::optional<bool> fires;
        bool startTriggered = false;
        const char* body = nullptr;
    } cases[] = {
        {"profit at exactly the threshold",
         Target::otcFund,
         AlertType::profit,
         500,
         {{"000001", fundQuote("000001", 1.4, 1.0, 1.5, 2.0)}},
         {},
         true,
         false,
         "「华夏成长」当前收益 +500.00 元（阈值 500.00）"},
        {"loss at exactly minus the threshold",
         Target::otcFund,
         AlertType::loss,
         500,
         {{"000001", fundQuote("000001", 0.6, -1.0, 0.5, -2.0)}},
         {},
         true,
         false,
         "「华夏成长」当前收益 -500.00 元（阈值 500.00）"},
        {"rate without an estimate falls back to the NAV's day change",
         Target::otcFund,
         AlertType::gainRate,
         3,
         {{"000001", fundQuote("000001", 1.1, 3.2)}},
         {},
         true,
         false,
         "「华夏成长」当前涨跌幅 +3.20%（阈值 3.00）"},
        {"the estimate's rate wins over the NAV's",
         Target::otcFund,
         AlertType::lossRate,
         3,
         {{"000001", fundQuote("000001", 1.1, -5.0, 1.05, -2.9)}},
         {},
         false,
         true},
        {"nav rising through a threshold above the last NAV",
         Target::otcFund,
         AlertType::nav,
         1.6,
         {{"000001", fundQuote("000001", 1.5, 0.1, 1.62, 8.0)}},
         {},
         true,
         false,
         "「华夏成长」当前净值/价格 1.6200（目标 1.60）"},
        {"nav falling through a threshold below the last NAV",
         Target::otcFund,
         AlertType::nav,
         1.4,
         {{"000001", fundQuote("000001", 1.5, 0.1, 1.39, -7.3)}},
         {},
         true},
        {"nav threshold equal to the base never fires and re-arms",
         Target::otcFund,
         AlertType::nav,
         1.5,
         {{"000001", fundQuote("000001", 1.5, 0.1, 1.4, -6.7)}},
         {},
         false,
         true},
        {"nav without an estimate sits on its base and re-arms",
         Target::otcFund,
         AlertType::nav,
         1.6,
         {{"000001", fundQuote("000001", 1.5, 0.1)}},
         {},
         false,
         true},
        {"an unquoted fund keeps its flag", Target::otcFund, AlertType::profit, 1, {}, {}, none, true},
        {"a fund without a cost has no profit, not a zero one",
         Target::uncostedFund,
         AlertType::loss,
         1,
         {{"000002", fundQuote("000002", 0.5, -50.0, 0.4, -60.0)}},
         {},
         none,
         true},
        {"a listed fund is priced by its secid, not its fund quote",
         Target::listedFund,
         AlertType::gainRate,
         3,
         {{"510300", fundQuote("510300", 3.0, 0.0, 3.0, 0.0)}},
         {{"1.510300", stockQuote("1.510300", 3.105, 3.0, 3.5)}},
         true},
        {"a listed fund's nav alert measures from the previous close",
         Target::listedFund,
         AlertType::nav,
         2.9,
         {{"510300", fundQuote("510300", 2.0, 0.0)}},
         {{"1.510300", stockQuote("1.510300", 2.85, 3.0, -5.0)}},
         true},
        {"a listed fund without its exchange quote has no figures",
         Target::listedFund,
         AlertType::profit,
         1,
         {{"510300", fundQuote("510300", 9.0, 9.0, 9.0, 9.0)}},
         {},
         none,
         true},
        {"stock profit",
         Target::stock,
         AlertType::profit,
         500,
         {},
         {{"0.000001", stockQuote("0.000001", 15, 14, 7.1)}},
         true,
         false,
         "「平安银行」当前收益 +500.00 元（阈值 500.00）"},
        {"stock day fall at the boundary",
         Target::stock,
         AlertType::lossRate,
         3,
         {},
         {{"0.000001", stockQuote("0.000001", 9.7, 10, -3.0)}},
         true},
        {"stock below its threshold re-arms",
         Target::stock,
         AlertType::gainRate,
         3,
         {},
         {{"0.000001", stockQuote("0.000001", 10.2, 10, 2.0)}},
         false,
         true},
        {"an unquoted stock keeps its flag", Target::stock, AlertType::gainRate, 3, {}, {}, none, true},
        {"watched stock named by its quote",
         Target::watchedStock,
         AlertType::gainRate,
         3,
         {{"1.600519", fundQuote("1.600519", 1.0, 0.0)}},
         {{"1.600519", stockQuote("1.600519", 1800, 1700, 5.88, "贵州茅台")}},
         true,
         false,
         "「贵州茅台」当前涨跌幅 +5.88%（阈值 3.00）"},
        {"watched fund without a name is called by its code",
         Target::watchedFund,
         AlertType::nav,
         2.0,
         {{"161725", fundQuote("161725", 1.9, 0.5, 2.05, 7.9)}},
         {},
         true,
         false,
         "「161725」当前净值/价格 2.0500（目标 2.00）"},
        {"any kind but stock reads the fund quotes",
         Target::watchedIndex,
         AlertType::gainRate,
         3,
         {{"1.000300", fundQuote("1.000300", 1.0, 4.0)}},
         {{"1.000300", stockQuote("1.000300", 1, 1, 0.0)}},
         true},
        {"a watched code has no position, so profit stays undetermined",
         Target::watchedFund,
         AlertType::profit,
         1,
         {{"161725", fundQuote("161725", 1.9, 0.5, 2.05, 7.9)}},
         {},
         none,
         true},
        {"an unquoted watched code keeps its flag", Target::watchedStock, AlertType::lossRate, 1, {}, {}, none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlertServiceStore store;
        store.add(c.target, c.type, c.threshold, c.startTriggered);
        store.check(c.fundQuotes, c.stockQuotes);

        EXPECT_EQ(store.stored().isTriggered, c.fires.value_or(c.startTriggered));
        const bool notifies = c.fires == true && !c.startTriggered;
        ASSERT_EQ(store.center.added.size(), notifies ? 1u : 0u);
        if (!notifies)
            continue;
        const auto& n = store.center.added[0];
        EXPECT_EQ(n.title.toStdString(),
                  std::string(lkx::holdings::AlertContent::shared().displayName(lkx::common::enumName(c.type))));
        if (c.body) {
            EXPECT_EQ(n.body.toStdString(), c.body);
        }
        EXPECT_TRUE(lkx::common::isUuid(n.identifier.toStdString()));
        EXPECT_TRUE(n.sound);
        QVariantMap expectedInfo;
        if (c.target == Target::otcFund || c.target == Target::listedFund)
            expectedInfo.insert("fundID", QString::fromStdString(c.target == Target::otcFund ? kOtcFund : kListedFund));
        if (c.target == Target::stock)
            expectedInfo.insert("stockID", QString::fromStdString(kStock));
        EXPECT_EQ(n.userInfo, expectedInfo);
    }
}

TEST(AlertService, NotifiesOncePerCrossingAndKeepsItsFlagsAcrossReopen)
{
    AlertServiceStore store;
    Alert alert = store.add(Target::otcFund, AlertType::gainRate, 3);
    const FundQuoteMap up{{"000001", fundQuote("000001", 1.0, 0.0, 1.04, 4.0)}};
    const FundQuoteMap flat{{"000001", fundQuote("000001", 1.0, 0.0, 1.01, 1.0)}};

    for (int refresh = 0; refresh < 3; ++refresh)
        store.check(up);
    EXPECT_EQ(store.center.added.size(), 1u);

    store.reopen();
    EXPECT_TRUE(store.stored().isTriggered);
    store.check(up);
    EXPECT_EQ(store.center.added.size(), 1u) << "the saved flag holds back a repeat after a restart";

    store.check(flat);
    store.reopen();
    EXPECT_FALSE(store.stored().isTriggered);

    // A refused delivery still counts as this crossing's notification.
    store.center.failure = "无法发送桌面通知：no server";
    store.check(up);
    store.check(up);
    EXPECT_EQ(store.center.added.size(), 2u);
    EXPECT_TRUE(store.stored().isTriggered);

    // Switched off, the alert is not evaluated; switched back on, it fires on the held condition.
    alert = store.stored();
    store.service.toggleAlert(alert);
    store.context->upsert(alert);
    store.context->save();
    store.check(up);
    EXPECT_EQ(store.center.added.size(), 2u);
    EXPECT_FALSE(store.stored().isTriggered);

    store.service.toggleAlert(alert);
    store.context->upsert(alert);
    store.context->save();
    store.check(up);
    EXPECT_EQ(store.center.added.size(), 3u);
    store.reopen();
    EXPECT_TRUE(store.stored().isTriggered);
    EXPECT_TRUE(store.stored().enabled);
}

TEST(AlertService, EditsLinkStampAndRearmTheRowAndRefuseABadThreshold)
{
    AlertServiceStore store;
    const auto& fund = store.funds[0];
    Alert alert = store.service.createAlert(AlertType::nav, 1.2, true, &fund, nullptr, std::nullopt, std::nullopt);
    EXPECT_TRUE(lkx::common::isUuid(alert.id));
    EXPECT_EQ(alert.fundId, fund.id);
    EXPECT_EQ(alert.stockId, std::nullopt);
    EXPECT_FALSE(alert.isTriggered);
    EXPECT_EQ(alert.createdAt, kNow);
    EXPECT_EQ(alert.updatedAt, kNow);
    const Alert watched = store.service.createAlert(AlertType::gainRate, 3, false, nullptr, nullptr,
                                                    std::string("1.600519"), std::string("stock"));
    EXPECT_EQ(watched.watchedCode, "1.600519");
    EXPECT_EQ(watched.watchedKind, "stock");
    EXPECT_NE(watched.id, alert.id);

    alert.isTriggered = true;
    store.service.updateAlert(alert, 1.3);
    EXPECT_EQ(alert.threshold, 1.3);
    EXPECT_TRUE(alert.isTriggered) << "a new threshold does not re-arm";
    store.service.toggleAlert(alert);
    EXPECT_FALSE(alert.enabled);
    EXPECT_FALSE(alert.isTriggered);

    for (const double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        try {
            store.service.createAlert(AlertType::profit, bad, true, &fund, nullptr, std::nullopt, std::nullopt);
            ADD_FAILURE() << "created";
        } catch (const AlertError& e) {
            EXPECT_STREQ(e.what(), "提醒阈值必须大于 0。");
            EXPECT_EQ(e.code(), AlertError::Code::thresholdInvalid);
        }
        const Alert before = alert;
        EXPECT_THROW(store.service.updateAlert(alert, bad), AlertError);
        EXPECT_EQ(alert, before);
    }

    // Deleting unlinks; the editor then removes the row, and the holding stays.
    store.context->upsert(alert);
    store.context->save();
    store.service.deleteAlert(alert);
    EXPECT_EQ(alert.fundId, std::nullopt);
    store.context->remove(alert);
    store.context->save();
    store.reopen();
    EXPECT_EQ(store.context->count<Alert>(), 0);
    EXPECT_EQ(store.context->count<models::Fund>(), 3);
}
