#include "SnapshotTestSupport.h"
#include "app/models/Sqlite.h"
#include "app/models/StoreErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace larkspur;
using namespace larkspur::services;
using namespace larkspur::services::testing;
using models::PortfolioSnapshot;
using models::StoreContext;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string upper(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Account 1: a fund at Monday's NAV and a stock quoted on Tuesday, 100 of cash. Account 2: a fund
// priced on the exchange, whose NAV quote must not be used.
Recording twoAccounts()
{
    Recording r;
    r.wallets = {account(1, 100), account(2)};
    r.funds = {navFund(11, 1, "000001", 1000, 1.0), navFund(21, 2, "510300", 1000, 3.5)};
    r.stocks = {heldStock(12, 1, "1.600000", 300, 10.0, kFri - 30)};
    r.fundQuotes = {{"000001", navQuote("000001", kMon, 1.2, 2.0)}, {"510300", navQuote("510300", kTue, 100, 1)}};
    r.stockQuotes = {{"1.600000", stockQuote("1.600000", kTue, 10.5, 10.0)},
                     {"1.510300", stockQuote("1.510300", kTue, 4.0, 3.9)}};
    r.listedFundSecids = {{uuid(21), "1.510300"}};
    return r;
}

// One account holding a fund and a stock, both quoted on Tuesday.
Recording oneAccount()
{
    Recording r;
    r.wallets = {account(1)};
    r.funds = {navFund(11, 1, "000001", 1000, 1.0)};
    r.stocks = {heldStock(12, 1, "1.600000", 300, 10.0)};
    r.fundQuotes = {{"000001", navQuote("000001", kTue, 1.2, 2.0)}};
    r.stockQuotes = {{"1.600000", stockQuote("1.600000", kTue, 10.5, 10.0)}};
    return r;
}

std::int64_t snapshotCount(StoreContext& context)
{
    return context.count<PortfolioSnapshot>();
}

} // namespace

TEST(PortfolioSnapshotRecording, WritesEachAccountsRowOfItsQuoteDayAndTheAllAccountsRow)
{
    TempDir dir;
    Recording r = twoAccounts();
    {
        StoreContext context(dir.store());
        EXPECT_THAT(r.run(context).backfilledDays, IsEmpty());
    }
    StoreContext context(dir.store());

    // The fund still at Monday's NAV is carried into Tuesday: its value counts, its day's profit
    // does not.
    const auto first = accountRow(context, 1, kTue);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uniqueKey, "account|" + upper(uuid(1)) + "|2024-10-08");
    EXPECT_EQ(first->scopeName, "账户1");
    EXPECT_DOUBLE_EQ(first->totalAssets, 100 + 1200 + 3150);
    EXPECT_DOUBLE_EQ(first->totalCost, 4000);
    EXPECT_DOUBLE_EQ(first->totalProfit, 350);
    EXPECT_DOUBLE_EQ(first->totalProfitRate, 8.75);
    EXPECT_DOUBLE_EQ(first->todayProfit, 150);
    EXPECT_THAT(first->qualityFlags, ElementsAre("STALE_NAV_CARRIED"));
    EXPECT_EQ(first->source, "localSnapshot");
    EXPECT_EQ(first->revision, 1);
    EXPECT_EQ(first->createdAt, r.nowMs);
    EXPECT_EQ(first->updatedAt, r.nowMs);
    EXPECT_EQ(first->calculatorVersion, 6);
    EXPECT_EQ(first->basisFingerprint, std::nullopt);

    // The listed fund is valued at its exchange price, not at the NAV of 100.
    const auto second = accountRow(context, 2, kTue);
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second->totalAssets, 4000);
    EXPECT_DOUBLE_EQ(second->todayProfit, 100);

    const auto all = allRow(context, kTue);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->uniqueKey, "all||2024-10-08");
    EXPECT_EQ(all->scopeName, "全部资产");
    EXPECT_EQ(all->scopeID, std::nullopt);
    EXPECT_DOUBLE_EQ(all->totalAssets, 8450);
    EXPECT_DOUBLE_EQ(all->totalCost, 7500);
    EXPECT_DOUBLE_EQ(all->todayProfit, 250);
    EXPECT_DOUBLE_EQ(all->totalProfitRate, 850.0 / 7500 * 100);
    EXPECT_EQ(all->source, "localSnapshot");

    EXPECT_THAT(r.log, ElementsAre("📸 [账户1] 快照已写入（2024-10-08）",
                                   "📸 [账户2] 快照已写入（2024-10-08）"));
}

TEST(PortfolioSnapshotRecording, ARewriteRaisesTheRevisionAndMovesUpdatedAtOnlyWhenFiguresChange)
{
    TempDir dir;
    StoreContext context(dir.store());
    Recording r = twoAccounts();
    const std::int64_t firstWrite = r.nowMs;
    r.run(context);
    const auto allBefore = allRow(context, kTue);

    r.nowMs += 60'000;
    EXPECT_THAT(r.run(context).backfilledDays, IsEmpty());
    auto same = accountRow(context, 1, kTue);
    EXPECT_EQ(same->revision, 2);
    EXPECT_EQ(same->createdAt, firstWrite);
    EXPECT_EQ(same->updatedAt, firstWrite) << "same figures keep updatedAt";
    const auto allAfter = allRow(context, kTue);
    EXPECT_EQ(allAfter->id, allBefore->id);
    EXPECT_EQ(allAfter->createdAt, allBefore->createdAt);
    EXPECT_GT(allAfter->revision, allBefore->revision);
    EXPECT_EQ(allAfter->updatedAt, r.nowMs);

    r.nowMs += 60'000;
    r.stockQuotes["1.600000"].latest = 10.6;
    r.run(context);
    const auto changed = accountRow(context, 1, kTue);
    EXPECT_EQ(changed->id, same->id);
    EXPECT_EQ(changed->revision, 3);
    EXPECT_EQ(changed->updatedAt, r.nowMs);
    EXPECT_DOUBLE_EQ(changed->todayProfit, 180);
    EXPECT_EQ(snapshotCount(context), 3);
}

TEST(PortfolioSnapshotRecording, SkippedAccountsWriteNothingAndKeepTheirRows)
{
    struct Case {
        const char* name;
        std::function<void(Recording&)> change;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"frozen account without holdings logs the frozen state only",
         [](Recording& r) {
             r.frozenWalletIds = {uuid(1)};
             r.funds.clear();
             r.stocks.clear();
         },
         {"📸 [账户1] 存在未确认交易冻结区间，跳过权威快照"}},
        {"no holdings",
         [](Recording& r) {
             r.funds.clear();
             r.stocks.clear();
         },
         {"📸 [账户1] 无持仓，跳过"}},
        {"a fund quote without NAV day",
         [](Recording& r) {
             r.funds.push_back(navFund(13, 1, "000002", 10, 1.0));
             r.fundQuotes["000002"] = navQuote("000002", std::nullopt, 1.1, 1.0);
         },
         {"📸 [账户1] 持仓数据不全（2/3），暂不确认快照"}},
        {"a listed fund without its exchange quote is not priced at its NAV",
         [](Recording& r) {
             r.funds.push_back(navFund(13, 1, "510300", 10, 1.0));
             r.fundQuotes["510300"] = navQuote("510300", kTue, 1.1, 1.0);
             r.listedFundSecids[uuid(13)] = "1.510300";
         },
         {"📸 [账户1] 持仓数据不全（2/3），暂不确认快照"}},
        {"a latest price of 0 is not replaced by the previous close",
         [](Recording& r) { r.stockQuotes["1.600000"].latest = 0.0; },
         {"📸 [账户1] 持仓数据不全（1/2），暂不确认快照"}},
        {"a NAV that is not a number",
         [](Recording& r) { r.fundQuotes["000001"].unitNAV = std::nan(""); },
         {"📸 [账户1] 持仓数据不全（1/2），暂不确认快照"}},
        {"quotes dated after the local day",
         [](Recording& r) { r.nowMs = atTen(kMon); },
         {"📸 [账户1] 行情日期晚于本地日期，暂不确认快照"}},
        {"quotes of a weekday holiday",
         [](Recording& r) { r.holidays = {kTue}; },
         {"📸 [账户1] 行情所属日非交易日，跳过"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        StoreContext context(dir.store());
        Recording r = oneAccount();
        r.run(context);
        const auto before = accountRow(context, 1, kTue);
        ASSERT_TRUE(before);

        r.log.clear();
        r.nowMs += 60'000;
        r.stockQuotes["1.600000"].latest = 11.0; // would change the row if it were written
        c.change(r);
        EXPECT_THAT(r.run(context).backfilledDays, IsEmpty());
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(accountRow(context, 1, kTue), before);
        EXPECT_EQ(context.count<PortfolioSnapshot>({.where = "scopeType = 'account'"}), 1);
    }
}

TEST(PortfolioSnapshotRecording, APastQuoteDayIsWrittenAndReportedOnlyWhenItsRowIsNew)
{
    TempDir dir;
    StoreContext context(dir.store());
    Recording r = oneAccount();
    // Saturday morning with Friday's quotes; a stock without a latest trade is priced at its
    // previous close.
    r.nowMs = atTen(kSat);
    r.fundQuotes = {{"000001", navQuote("000001", kFri, 1.2, 2.0)}};
    r.stockQuotes = {{"1.600000", stockQuote("1.600000", kFri, std::nullopt, 10.4)}};

    EXPECT_EQ(r.run(context).backfilledDays, std::set<std::int64_t>{kFri});
    const auto friday = accountRow(context, 1, kFri);
    ASSERT_TRUE(friday);
    EXPECT_DOUBLE_EQ(friday->totalAssets, 1200 + 3120);
    EXPECT_TRUE(allRow(context, kFri));

    r.nowMs += 3'600'000;
    EXPECT_THAT(r.run(context).backfilledDays, IsEmpty());
    EXPECT_EQ(accountRow(context, 1, kFri)->revision, 2);

    // A new row of today itself is never a backfilled day.
    r = oneAccount();
    EXPECT_THAT(r.run(context).backfilledDays, IsEmpty());
    EXPECT_TRUE(accountRow(context, 1, kTue));
}

TEST(PortfolioSnapshotRecording, NoAccountsStillRebuildsTheAllAccountsHistory)
{
    TempDir dir;
    StoreContext context(dir.store());
    Recording monday = oneAccount();
    monday.nowMs = atTen(kMon);
    monday.fundQuotes["000001"] = navQuote("000001", kMon, 1.2, 2.0);
    monday.stockQuotes["1.600000"] = stockQuote("1.600000", kMon, 10.5, 10.0);
    monday.run(context);
    const auto before = allRow(context, kMon);

    Recording none;
    none.nowMs = atTen(kTue);
    EXPECT_THAT(none.run(context).backfilledDays, IsEmpty());
    const auto after = allRow(context, kMon);
    EXPECT_EQ(after->revision, before->revision + 1);
    EXPECT_EQ(after->updatedAt, none.nowMs);
    EXPECT_FALSE(accountRow(context, 1, kTue));
}

TEST(PortfolioSnapshotRecording, AFailedSaveRollsTheWholeWriteBack)
{
    TempDir dir;
    {
        StoreContext context(dir.store());
        // Another writer's unsaved change that cannot be saved: its account does not exist.
        auto orphan = fund(90, 99);
        context.insert(orphan);
        Recording r = oneAccount();
        EXPECT_THROW(r.run(context), models::StoreSaveError);
        EXPECT_FALSE(context.hasChanges());
        EXPECT_EQ(snapshotCount(context), 0);
    }
    StoreContext reopened(dir.store());
    EXPECT_EQ(snapshotCount(reopened), 0);
    EXPECT_EQ(reopened.count<models::Fund>(), 0);
}

TEST(PortfolioSnapshotRecording, AStoreErrorEndsTheRecordingAtThatAccount)
{
    TempDir dir;
    StoreContext context(dir.store());
    Recording monday = oneAccount();
    monday.nowMs = atTen(kMon);
    monday.fundQuotes["000001"] = navQuote("000001", kMon, 1.2, 2.0);
    monday.stockQuotes["1.600000"] = stockQuote("1.600000", kMon, 10.5, 10.0);
    monday.run(context);
    const auto mondayAll = allRow(context, kMon);

    {
        models::SqliteDatabase db(dir.store().string(), models::SqliteDatabase::Mode::ReadWriteCreate);
        db.exec("CREATE TRIGGER refuse_second BEFORE INSERT ON PortfolioSnapshot WHEN NEW.scopeID = '" + uuid(2) +
                "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    Recording r;
    r.wallets = {account(1), account(2), account(3)};
    for (std::int64_t n = 1; n <= 3; ++n)
        r.funds.push_back(navFund(10 + n, n, "000001", 100, 1.0));
    r.fundQuotes = {{"000001", navQuote("000001", kTue, 1.2, 2.0)}};
    EXPECT_THROW(r.run(context), models::StoreSaveError);

    EXPECT_TRUE(accountRow(context, 1, kTue)) << "the first account's row was committed";
    EXPECT_FALSE(accountRow(context, 2, kTue));
    EXPECT_FALSE(accountRow(context, 3, kTue));
    EXPECT_EQ(allRow(context, kMon), mondayAll) << "the history was not rebuilt";
    StoreContext reopened(dir.store());
    EXPECT_TRUE(accountRow(reopened, 1, kTue));
}

TEST(PortfolioSnapshotStore, AllAccountsRowsCarryEachAccountsLatestRowOnOrBeforeTheDay)
{
    TempDir dir;
    StoreContext context(dir.store());
    auto row = [&](std::int64_t n, std::optional<std::int64_t> walletN, std::int64_t day, double assets, double cost,
                   double today, const char* source) {
        auto s = snapshot(n, walletN, day);
        s.totalAssets = assets;
        s.totalCost = cost;
        s.totalProfit = assets - cost;
        s.todayProfit = today;
        s.source = source;
        s.todayProfitKnown = true;
        s.lifetimeComplete = true;
        s.qualityFlags = {};
        s.realizedProfit = 1;
        s.cashDividend = 2;
        s.lifetimeProfit = assets - cost + 3;
        s.costUnknownCount = 0;
        return s;
    };
    const std::int64_t d9 = 19999, d10 = 20000, d11 = 20001, d12 = 20002;
    std::vector<PortfolioSnapshot> rows = {
        row(1, 1, d10, 1000, 800, 5, "localSnapshot"),
        row(2, 2, d11, 500, 0, 7, "historicalBackfill"),
        row(3, 1, d12, 1, 1, 1, "localSnapshot"), // an older duplicate of the next row
        row(4, 1, d12, 1100, 800, 100, "localSnapshot"),
        row(5, 2, d12, 600, 0, -3, "recalculatedFromEvents"),
        row(6, std::nullopt, d9, 1, 1, 1, "localSnapshot"),  // a day without account rows
        row(7, std::nullopt, d10, 1, 1, 1, "localSnapshot"), // rewritten in place
    };
    rows[0].qualityFlags = {"STALE_NAV_CARRIED"};
    rows[1].qualityFlags = {"UNKNOWN_DAILY_PROFIT", "STALE_NAV_CARRIED"};
    rows[4].todayProfitKnown = false;
    rows[4].lifetimeComplete = false;
    rows[6].revision = 4;
    for (auto& r : rows)
        context.insert(r);
    context.save();
    const std::int64_t now = atTen(kWed);

    PortfolioSnapshotService service(context, [&] { return now; });
    EXPECT_EQ(service.reconcileAllFromAccountRows("localSnapshot", 6), 3);

    const auto day10 = allRow(context, d10);
    EXPECT_EQ(day10->id, uuid(7));
    EXPECT_EQ(day10->revision, 5);
    EXPECT_EQ(day10->createdAt, rows[6].createdAt);
    EXPECT_EQ(day10->updatedAt, now);
    EXPECT_DOUBLE_EQ(day10->totalAssets, 1000);
    EXPECT_DOUBLE_EQ(day10->totalProfitRate, 25);
    EXPECT_DOUBLE_EQ(day10->todayProfit, 5);
    EXPECT_DOUBLE_EQ(day10->lifetimeProfitRate, 203.0 / 800 * 100);
    EXPECT_EQ(day10->source, "localSnapshot");
    EXPECT_EQ(day10->basisFingerprint, rows[6].basisFingerprint) << "kept on update";

    // Account 1 has no row of day 11: its day-10 row counts in the totals, not in the day's profit.
    const auto day11 = allRow(context, d11);
    EXPECT_DOUBLE_EQ(day11->totalAssets, 1500);
    EXPECT_DOUBLE_EQ(day11->totalCost, 800);
    EXPECT_DOUBLE_EQ(day11->todayProfit, 7);
    EXPECT_DOUBLE_EQ(day11->realizedProfit, 2);
    EXPECT_EQ(day11->source, "historicalBackfill");
    auto flags = day11->qualityFlags;
    std::ranges::sort(flags);
    EXPECT_THAT(flags, ElementsAre("STALE_NAV_CARRIED", "UNKNOWN_DAILY_PROFIT"));
    EXPECT_EQ(day11->revision, 1);
    EXPECT_EQ(day11->updatedNavCycleCount, 0);

    // The later of two rows of one account and day is its row of that day.
    const auto day12 = allRow(context, d12);
    EXPECT_DOUBLE_EQ(day12->totalAssets, 1700);
    EXPECT_DOUBLE_EQ(day12->todayProfit, 97);
    EXPECT_FALSE(day12->todayProfitKnown);
    EXPECT_FALSE(day12->lifetimeComplete);
    EXPECT_EQ(day12->source, "recalculatedFromEvents");

    EXPECT_EQ(allRow(context, d9), rows[5]) << "a day without account rows is not reconciled";
}

TEST(PortfolioSnapshotStore, TheChangeTestComparesOnlyTheFiguresThatMoveUpdatedAt)
{
    using DayValue = lkx::holdings::PortfolioDayReplayAggregator::AccountDayValue;
    const DayValue base{.totalAssets = 100,
                        .totalCost = 80,
                        .totalProfit = 20,
                        .totalProfitRate = 25,
                        .todayProfit = 0.0,
                        .costUnknownCount = 0,
                        .realizedProfit = 1,
                        .cashDividend = 2,
                        .lifetimeProfit = 23,
                        .lifetimeProfitRate = 10,
                        .lifetimeComplete = true};
    PortfolioSnapshot stored;
    stored.totalAssets = 100;
    stored.totalCost = 80;
    stored.totalProfit = 20;
    stored.totalProfitRate = 25;
    stored.todayProfit = 0;
    stored.realizedProfit = 1;
    stored.cashDividend = 2;
    stored.lifetimeProfit = 23;
    stored.lifetimeProfitRate = 10;
    stored.lifetimeComplete = true;

    struct Case {
        const char* name;
        std::function<void(DayValue&)> change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"same figures", [](DayValue&) {}, false},
        {"no day profit against a stored 0", [](DayValue& v) { v.todayProfit.reset(); }, false},
        {"rate, flags and counts only",
         [](DayValue& v) {
             v.lifetimeProfitRate = 99;
             v.qualityFlags = {"STALE_NAV_CARRIED"};
             v.valuedCycleCount = 7;
             v.updatedNavCycleCount = 7;
             v.todayProfitKnown = false;
         },
         false},
        {"total assets", [](DayValue& v) { v.totalAssets = 100.001; }, true},
        {"day profit", [](DayValue& v) { v.todayProfit = 0.01; }, true},
        {"unknown costs", [](DayValue& v) { v.costUnknownCount = 1; }, true},
        {"lifetime profit", [](DayValue& v) { v.lifetimeProfit = 24; }, true},
        {"lifetime completeness", [](DayValue& v) { v.lifetimeComplete = false; }, true},
    };
    for (const auto& c : cases) {
        DayValue v = base;
        c.change(v);
        EXPECT_EQ(PortfolioSnapshotService::dataChanged(stored, v), c.changed) << c.name;
    }
}
