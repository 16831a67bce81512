#include "app/models/StoreContext.h"
#include "app/services/ledger/HoldingService.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "app/services/ledger/WalletService.h"
#include "app/services/ledger/WatchedFundService.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"

#include <functional>

namespace larkspur::services {
namespace {

using namespace testing;

constexpr std::int64_t kNowMs = 1'800'000'000'000; // UTC day 20833
constexpr std::int64_t kToday = kNowMs / 86'400'000;

template <class E> std::string failure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(HoldingService, CreatesOnePlainHoldingPerCodeAndAccount)
{
    TempDir dir;
    RecordingNotifier notifier;
    const auto first = wallet(1);
    const auto second = wallet(2);
    {
        models::StoreContext context(dir.store());
        context.upsert(first);
        context.upsert(second);
        context.save();
        HoldingService service(context, notifier, [] { return kNowMs; });
        const HoldingInput fundInput{.code = "000001", .name = "华夏成长", .shares = 100, .costPrice = 1.5};
        const auto fund = std::get<models::Fund>(service.create(fundInput, first));
        EXPECT_EQ(fund.walletId, first.id);
        EXPECT_EQ(fund.createdAt, kNowMs);
        EXPECT_EQ(failure<HoldingError>([&] { service.create(fundInput, first); }),
                  "账户「账户1」已存在基金 000001，请勿重复添加。");
        service.create(fundInput, second);
        const HoldingInput stockInput{.type = HoldingInput::Type::stock, .code = "1.600000", .name = "浦发银行"};
        const auto stock = std::get<models::Stock>(service.create(stockInput, first));
        EXPECT_EQ(stock.openingDate, std::nullopt);
        EXPECT_EQ(stock.approximationStartEpochDay, kToday - 365);
        // Zero shares still count as held.
        EXPECT_EQ(failure<HoldingError>([&] { service.create(stockInput, first); }),
                  "账户「账户1」已存在股票 1.600000，请勿重复添加。");
        EXPECT_EQ(failure<HoldingError>([&] { service.create(stockInput, std::nullopt); }),
                  "持仓未关联账户，无法操作。");
    }
    models::StoreContext context(dir.store());
    EXPECT_EQ(context.count<models::Fund>(), 2);
    EXPECT_EQ(context.count<models::Stock>(), 1);
    EXPECT_EQ(LedgerStoreAdapter(context).cycles().size(), 0U);
}

TEST(HoldingService, AnOpeningDateChangeRebuildsFromTheEarlierStart)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> opening;
        std::optional<std::int64_t> anchor;
        std::int64_t newDate;
        std::int64_t from;
    };
    const std::int64_t createdDay = 19'000;
    const std::vector<Case> cases{
        {"moved later", 19'100, 18'000, 19'200, 19'100},
        {"moved earlier", 19'100, 18'000, 19'050, 19'050},
        {"undated: the anchor", std::nullopt, 18'000, 19'200, 18'000},
        {"no anchor: a year before creation", std::nullopt, std::nullopt, 19'200, createdDay - 365},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingNotifier notifier;
        auto held = stock(5, 1);
        held.openingDate = c.opening;
        held.approximationStartEpochDay = c.anchor;
        held.createdAt = createdDay * 86'400'000 + 5;
        {
            models::StoreContext context(dir.store());
            context.upsert(wallet(1));
            context.upsert(held);
            context.save();
            HoldingService(context, notifier, [] { return kNowMs; }).updateStockOpeningDate(held, c.newDate);
        }
        EXPECT_EQ(notifier.rebuilds, (std::vector<std::pair<std::string, std::int64_t>>{{uuid(1), c.from}}));
        models::StoreContext context(dir.store());
        const auto stored = context.fetchOne<models::Stock>({.where = "id = ?", .params = {held.id}});
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->openingDate, c.newDate);
        EXPECT_EQ(stored->updatedAt, kNowMs);
    }
}

TEST(WalletService, NamesAreTrimmedLimitedAndUniqueIgnoringCase)
{
    TempDir dir;
    {
        models::StoreContext context(dir.store());
        WalletService service(context, [] { return kNowMs; });
        const auto created = service.create("  \n招商 Main\t", "3", false, -5);
        EXPECT_EQ(created.name, "招商 Main");
        EXPECT_EQ(created.availableBalance, 0);
        const std::string twenty = "一二三四五六七八九十一二三四五六七八九十";
        EXPECT_EQ(service.create(" " + twenty + " ", "0", false, 10).name, twenty);
        // A family emoji with its joiners is one character.
        EXPECT_EQ(service.create("👨‍👩‍👧", "0", false, 0).name, "👨‍👩‍👧");
        const std::vector<std::pair<std::string, std::string>> refused{
            {" \n ", "账户名不能为空。"},
            {twenty + "一", "账户名过长（最多 20 字符）。"},
            {" 招商 MAIN ", "已存在同名账户「招商 MAIN」。"},
        };
        for (const auto& [name, message] : refused)
            EXPECT_EQ(failure<WalletError>([&] { service.create(name, "0", false, 0); }), message) << name;
        // Its own name in another case is fine; another account's is not.
        service.update(created, "招商 main", "4", 12.5);
        EXPECT_EQ(failure<WalletError>([&] { service.update(created, twenty, "4", 1); }),
                  "已存在同名账户「" + twenty + "」。");
    }
    models::StoreContext context(dir.store());
    const auto stored = WalletService(context).fetchAll();
    ASSERT_EQ(stored.size(), 3U);
    EXPECT_EQ(stored[0].name, "招商 main");
    EXPECT_EQ(stored[0].icon, "4");
    EXPECT_EQ(stored[0].availableBalance, 12.5);
}

TEST(WalletService, OneDefaultListedFirstAndNeverDeleted)
{
    TempDir dir;
    models::StoreContext context(dir.store());
    std::int64_t clock = kNowMs;
    WalletService service(context, [&] { return clock++; });
    const auto a = service.create("A", "0", true, 0);
    const auto b = service.create("B", "0", true, 0); // two defaults, as a restore may leave them
    const auto c = service.create("C", "0", false, 0);
    const auto names = [&] {
        std::string out;
        for (const auto& w : service.fetchAll())
            out += w.name + (w.isDefault ? "*" : "");
        return out;
    };
    EXPECT_EQ(names(), "A*B*C");
    service.setAsDefault(c);
    EXPECT_EQ(names(), "C*AB");
    EXPECT_EQ(failure<WalletError>([&] { service.remove(service.fetchAll()[0]); }),
              "默认账户不可删除。请先在另一个账户的右键菜单中将其设为默认。");
    service.remove(a);
    service.remove(b);
    models::Wallet last = service.fetchAll()[0];
    last.isDefault = false;
    context.update(last);
    EXPECT_EQ(failure<WalletError>([&] { service.remove(last); }), "至少需要保留一个账户。");
}

// Stock cycles and facts carry their account only by id; deleting it would orphan them.
TEST(WalletService, AnAccountWithAStockLedgerIsKept)
{
    struct Case {
        const char* name;
        std::function<void(LedgerChange&)> rows;
        const char* message;
    };
    const std::vector<Case> cases{
        {"open stock cycle",
         [](auto& c) {
             auto cycle = stockCycle(40, 2);
             cycle.closedAt.reset();
             cycle.closeReasonRaw.reset();
             cycle.deletedAt.reset();
             c.stockCycles = {cycle};
         },
         "存在活动持仓或待确认交易，禁止删除账户"},
        {"closed stock cycle", [](auto& c) { c.stockCycles = {stockCycle(40, 2)}; },
         "存在历史周期，账户只能归档（余额须为 0）"},
        {"a fact alone", [](auto& c) { c.stockTransactions = {stockBuy(41, 2, 40)}; },
         "存在历史周期，账户只能归档（余额须为 0）"},
        {"another account's ledger", [](auto& c) { c.stockCycles = {stockCycle(40, 1)}; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        models::StoreContext context(dir.store());
        context.upsert(wallet(1));
        context.upsert(wallet(2));
        LedgerChange change;
        c.rows(change);
        LedgerStoreAdapter(context).commit(change);
        auto second = wallet(2);
        if (*c.message) {
            EXPECT_EQ(failure<WalletError>([&] { WalletService(context).remove(second); }), c.message);
            EXPECT_EQ(context.count<models::Wallet>(), 2);
        } else {
            WalletService(context).remove(second);
            EXPECT_EQ(context.count<models::Wallet>(), 1);
        }
    }
}

TEST(WatchedFundService, KeepsOneEntryPerExactCodeInTheOrderAdded)
{
    TempDir dir;
    {
        models::StoreContext context(dir.store());
        std::int64_t clock = kNowMs;
        WatchedFundService service(context, [&] { return clock++; });
        service.add("000001", "华夏成长", HoldingKind::fund);
        service.add("1.000001", "上证指数", HoldingKind::index);
        service.add("0.000001", "平安银行", HoldingKind::stock);
        service.add("000002", "华夏二号", HoldingKind::fund);
        service.add(" 000001", "带空格", HoldingKind::fund);
        EXPECT_EQ(failure<WatchedFundError>([&] { service.add("000001", "again", HoldingKind::stock); }),
                  "该基金已在自选中");
        EXPECT_EQ(failure<WatchedFundError>([&] { service.remove("999999"); }), "自选中不存在该基金");
        service.remove("000002");
        models::WatchedFund odd{.code = "X", .name = "odd", .kind = "bond", .createdAt = clock++};
        context.insert(odd);
        context.save();
    }
    models::StoreContext context(dir.store());
    WatchedFundService service(context);
    const auto codes = [](const std::vector<models::WatchedFund>& list) {
        std::vector<std::string> out;
        for (const auto& w : list)
            out.push_back(w.code);
        return out;
    };
    EXPECT_EQ(codes(service.all()), (std::vector<std::string>{"000001", "1.000001", "0.000001", " 000001", "X"}));
    EXPECT_EQ(codes(service.all(HoldingKind::fund)), (std::vector<std::string>{"000001", " 000001"}));
    EXPECT_EQ(codes(service.all(HoldingKind::index)), (std::vector<std::string>{"1.000001"}));
    EXPECT_TRUE(service.isWatched("000001"));
    EXPECT_FALSE(service.isWatched("000002"));
    EXPECT_EQ(service.all()[0].name, "华夏成长");
}

TEST(WatchedFundService, RemovingOneOfTwoEntriesOfACodeLeavesItWatched)
{
    TempDir dir;
    models::StoreContext context(dir.store());
    for (const char* name : {"一", "二"}) {
        models::WatchedFund entry{.code = "000001", .name = name, .kind = "fund", .createdAt = 1};
        context.insert(entry);
    }
    context.save();
    WatchedFundService service(context);
    service.remove("000001");
    EXPECT_TRUE(service.isWatched("000001"));
    EXPECT_EQ(service.all().size(), 1U);
}

} // namespace
} // namespace larkspur::services
