#include "app/services/StoreRefreshDuties.h"

#include "TestSupport.h"
#include "app/domain/SharedMarketDataAdapter.h"
#include "app/models/Sqlite.h"
#include "app/models/StoreContext.h"
#include "app/models/tests/StoreTestSupport.h"
#include "app/services/AppEvents.h"
#include "app/services/AppLog.h"
#include "app/services/UserNotificationCenter.h"
#include "marketdata/facade/tests/FacadeBench.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace larkspur {
namespace {

using domain::ZuzuroVaroDar::FundQuote;
using domain::ZuzuroVaroDar::NavPoint;
using models::FundTransactionDraft;
using namespace models::testing;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kHourMs = 3'600'000;
// Monday 2024-05-20 in China.
constexpr std::int64_t kToday = 19'863;

// Epoch ms of a China market day at a minute of Beijing time.
constexpr std::int64_t beijing(std::int64_t day, std::int64_t hour, std::int64_t minute = 0)
{
    return day * kDayMs - 8 * kHourMs + hour * kHourMs + minute * 60'000;
}

// The machine's zone set for the life of the object: the duties' days must not follow it.
class MachineZone {
  public:
    explicit MachineZone(const char* zone)
    {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~MachineZone()
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::optional<std::string> saved_;
};

// Keeps every notification asked for; the test answers each when it likes.
class DutiesNotificationCenter : public UserNotificationCenter {
  public:
    void add(const UserNotification& n, std::function<void(const QString&)> done) override
    {
        sent.push_back(n);
        answers.push_back(std::move(done));
    }
    void requestAuthorization(std::function<void(bool)> done) override { done(true); }

    void answer(std::size_t index, const QString& error = {}) { answers.at(index)(error); }

    std::vector<UserNotification> sent;
    std::vector<std::function<void(const QString&)>> answers;
};

class DutiesSnapshotRecorder : public SnapshotRecording {
  public:
    std::vector<std::int64_t> recordToday(models::StoreContext&, const std::vector<models::Wallet>& wallets,
                                          const std::vector<models::Fund>& funds,
                                          const std::vector<models::Stock>& stocks, const FundQuoteMap& fundDataMap,
                                          const StockQuoteMap& stockDataMap, const ListedFundSecids& listedFundSecids,
                                          const std::set<std::string>& frozenWalletIds) override
    {
        ++calls;
        seenWallets = wallets.size();
        seenFunds = funds.size();
        seenStocks = stocks.size();
        seenFundCodes.clear();
        for (const auto& entry : fundDataMap)
            seenFundCodes.push_back(entry.first);
        seenStockSecids = stockDataMap.size();
        seenListed = listedFundSecids;
        seenFrozen = frozenWalletIds;
        if (failure)
            throw std::runtime_error(*failure);
        return backfilled;
    }

    int calls = 0;
    std::size_t seenWallets = 0, seenFunds = 0, seenStocks = 0, seenStockSecids = 0;
    std::vector<std::string> seenFundCodes;
    ListedFundSecids seenListed;
    std::set<std::string> seenFrozen;
    std::vector<std::int64_t> backfilled;
    std::optional<std::string> failure;
};

FundTransactionDraft waitingDraft(std::int64_t n, std::string code, std::optional<std::int64_t> navDay)
{
    auto d = draft(n, 1);
    d.fundCode = std::move(code);
    d.navDate = navDay;
    d.orderDate = navDay;
    d.confirmationDate = navDay ? std::optional(*navDay + 1) : std::nullopt;
    d.replayStatusRaw = "NONE";
    d.replayErrorCode.reset();
    d.readyAt.reset();
    d.notifiedAt.reset();
    d.cancelledAt.reset();
    d.deletedAt.reset();
    d.referenceOfficialNav.reset();
    return d;
}

FundTransactionDraft readyDraft(std::int64_t n, std::int64_t readyAt, std::string code = "000001")
{
    auto d = waitingDraft(n, std::move(code), kToday - 10);
    d.statusRaw = "READY_TO_CONFIRM";
    d.referenceOfficialNav = 1.2;
    d.readyAt = readyAt;
    return d;
}

FundQuote quoteOf(const std::string& code, std::optional<std::int64_t> navDay, std::optional<double> nav)
{
    FundQuote q;
    q.code = code;
    q.navDate = navDay ? std::optional(beijing(*navDay, 0)) : std::nullopt;
    q.unitNAV = nav;
    return q;
}

NavPoint point(std::int64_t day, double nav)
{
    return {beijing(day, 0), nav, std::nullopt};
}

// A store in a temp folder, the duties over it, scripted NAV histories and the log in a folder of
// its own.
class StoreRefreshDutiesTest : public ::testing::Test {
  protected:
    StoreRefreshDutiesTest()
    {
        AppLog::install(logs_.path());
        AppLog::clearDiagnostics();
    }

    void store(const std::vector<FundTransactionDraft>& drafts)
    {
        for (const auto& d : drafts)
            context_->upsert(d);
        context_->save();
    }

    StoreRefreshDuties& duties(StoreRefreshDuties::NavHistoryFetch navHistory = {})
    {
        if (!duties_) {
            if (!navHistory)
                navHistory = [this](const std::string& code, std::int64_t from, std::int64_t to, std::stop_token) {
                    std::lock_guard lock(mutex_);
                    historyCalls_.emplace_back(code, from, to);
                    if (auto failure = historyFailures_.find(code); failure != historyFailures_.end())
                        throw std::runtime_error(failure->second);
                    return histories_[code];
                };
            duties_ = std::make_unique<StoreRefreshDuties>(
                *context_, StoreRefreshDuties::Ports{.events = events_,
                                                     .notifications = notifications_,
                                                     .snapshots = recorder_,
                                                     .navHistory = std::move(navHistory),
                                                     .now = [this] { return now_; }});
        }
        return *duties_;
    }

    void refreshReferences(const FundQuoteMap& quotes)
    {
        bool done = false;
        duties().refreshDraftReferences(quotes, {}, [&] { done = true; });
        ASSERT_TRUE(testing::processEventsUntil([&] { return done; }));
    }

    services::LedgerFrozenState writeSnapshots()
    {
        const std::vector<models::Wallet> wallets{wallet(1), wallet(2)};
        const std::vector<models::Fund> funds{fund(3, 1)};
        const std::vector<models::Stock> stocks{stock(4, 2)};
        const FundQuoteMap fundDatas{{"000001", quoteOf("000001", kToday - 1, 1.1)}};
        const StockQuoteMap stockDatas{};
        const ListedFundSecids listed{{uuid(3), "1.510300"}};
        return duties().writeSnapshots({wallets, funds, stocks, fundDatas, stockDatas, listed});
    }

    // The saved row, read through a connection of its own.
    FundTransactionDraft saved(std::int64_t n)
    {
        models::StoreReader reader(dir_.store());
        return *reader.fetchOne<FundTransactionDraft>({.where = "id = ?", .params = {uuid(n)}});
    }

    // Updates of drafts of the fund fail inside SQLite.
    void refuseDraftWrites(const std::string& code)
    {
        models::SqliteDatabase db(dir_.store().string(), models::SqliteDatabase::Mode::ReadWriteCreate);
        db.exec("CREATE TRIGGER refuse_" + code + " BEFORE UPDATE ON FundTransactionDraft WHEN NEW.fundCode = '" +
                code + "' BEGIN SELECT RAISE(ABORT, '磁盘只读'); END");
    }
    void allowDraftWrites(const std::string& code)
    {
        models::SqliteDatabase db(dir_.store().string(), models::SqliteDatabase::Mode::ReadWriteCreate);
        db.exec("DROP TRIGGER refuse_" + code);
    }

    QString log()
    {
        AppLog::flush();
        QFile file(AppLog::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> historyCalls()
    {
        std::lock_guard lock(mutex_);
        return historyCalls_;
    }

    QTemporaryDir logs_;
    TempDir dir_;
    std::unique_ptr<models::StoreContext> context_ = std::make_unique<models::StoreContext>(dir_.store());
    AppEvents events_;
    DutiesNotificationCenter notifications_;
    DutiesSnapshotRecorder recorder_;
    std::int64_t now_ = beijing(kToday, 10);
    std::mutex mutex_;
    std::map<std::string, std::vector<NavPoint>> histories_;
    std::map<std::string, std::string> historyFailures_;
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> historyCalls_;
    std::unique_ptr<StoreRefreshDuties> duties_;
};

// ---- draft references ------------------------------------------------------------------------

TEST_F(StoreRefreshDutiesTest, TodaysPublishedNavFirstThenOneHistoryRequestPerFundOverItsPastDays)
{
    // 00:30 in Beijing is still the day before on the machine's clock: days are China days.
    const MachineZone zone("America/New_York");
    now_ = beijing(kToday, 0, 30);
    auto deleted = waitingDraft(7, "E", kToday - 1);
    deleted.deletedAt = 1;
    auto ready = waitingDraft(8, "E", kToday - 1);
    ready.statusRaw = "READY_TO_CONFIRM";
    store({waitingDraft(1, "A", kToday),     // today's NAV already published
           waitingDraft(2, "B", kToday),     // not yet: its day has not passed
           waitingDraft(3, "C", kToday - 1), // the quote carries another day's NAV
           waitingDraft(4, "C", kToday - 5), // history has only a zero NAV that day
           waitingDraft(5, "C", kToday - 3), //
           waitingDraft(6, "D", kToday - 2), // the quote's NAV is 0; history's is negative
           deleted, ready, waitingDraft(9, "F", std::nullopt)});
    histories_["C"] = {point(kToday - 5, 0), point(kToday - 3, 2.2), point(kToday - 1, 2.05), point(kToday - 1, 2.1)};
    histories_["D"] = {point(kToday - 2, -1)};
    QSignalSpy updated(&events_, &AppEvents::draftReferenceUpdated);

    refreshReferences({{"A", quoteOf("A", kToday, 1.5)},
                       {"B", quoteOf("B", kToday - 1, 1.3)},
                       {"C", quoteOf("C", kToday, 2.0)},
                       {"D", quoteOf("D", kToday - 2, 0)},
                       {"E", quoteOf("E", kToday - 1, 9.9)}});

    using Call = std::tuple<std::string, std::int64_t, std::int64_t>;
    EXPECT_EQ(historyCalls(), (std::vector<Call>{{"C", kToday - 5, kToday - 1}, {"D", kToday - 2, kToday - 2}}));
    EXPECT_EQ(updated.count(), 1);
    const struct {
        std::int64_t n;
        const char* status;
        std::optional<double> reference;
    } expected[] = {{1, "READY_TO_CONFIRM", 1.5}, {2, "PENDING_NAV", {}},       {3, "READY_TO_CONFIRM", 2.1},
                    {4, "PENDING_NAV", {}},       {5, "READY_TO_CONFIRM", 2.2}, {6, "PENDING_NAV", {}},
                    {7, "PENDING_NAV", {}},       {8, "READY_TO_CONFIRM", {}},  {9, "PENDING_NAV", {}}};
    for (const auto& e : expected) {
        const auto row = saved(e.n);
        EXPECT_EQ(row.statusRaw, e.status) << "draft " << e.n;
        EXPECT_EQ(row.referenceOfficialNav, e.reference) << "draft " << e.n;
    }
    EXPECT_FALSE(log().contains("Draft")) << "a day missing from history is no failure";

    // Nothing left that can be priced: no request, no notice.
    refreshReferences({});
    EXPECT_EQ(historyCalls().size(), 4U) << "C and D are asked again for their remaining days";
    EXPECT_EQ(updated.count(), 1);
}

TEST_F(StoreRefreshDutiesTest, NoWaitingDraftsMeansNoRequestAndNoNotice)
{
    store({readyDraft(1, now_)});
    QSignalSpy updated(&events_, &AppEvents::draftReferenceUpdated);
    refreshReferences({{"000001", quoteOf("000001", kToday - 10, 1.5)}});
    EXPECT_TRUE(historyCalls().empty());
    EXPECT_EQ(updated.count(), 0);
}

TEST_F(StoreRefreshDutiesTest, FailedWritesAndHistoriesAreLoggedAndTheOtherDraftsCarryOn)
{
    refuseDraftWrites("BAD");
    store({waitingDraft(1, "BAD", kToday - 1), waitingDraft(2, "G", kToday - 2)});
    historyFailures_["G"] = "网络不可用";
    histories_["BAD"] = {point(kToday - 1, 1.0)};
    QSignalSpy updated(&events_, &AppEvents::draftReferenceUpdated);

    refreshReferences({{"BAD", quoteOf("BAD", kToday - 1, 1.4)}});
    EXPECT_EQ(updated.count(), 0) << "nothing was updated";
    EXPECT_EQ(std::get<0>(historyCalls().at(0)), "G");
    EXPECT_EQ(historyCalls().size(), 1U) << "a draft whose write failed is not sent on to the history";
    const QString text = log();
    EXPECT_TRUE(text.contains("[ERROR] 📝 Draft 最新净值参考写入失败: 账本保存失败：")) << text.toStdString();
    EXPECT_TRUE(text.contains("磁盘只读"));
    EXPECT_TRUE(text.contains("[INFO] 历史 Draft 净值暂未取得（G）：网络不可用")) << text.toStdString();

    store({waitingDraft(3, "H", kToday - 2)});
    histories_["H"] = {point(kToday - 2, 1.8)};
    refreshReferences({});
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(saved(3).referenceOfficialNav, 1.8);
    EXPECT_EQ(saved(1).statusRaw, "PENDING_NAV");
    EXPECT_EQ(saved(2).statusRaw, "PENDING_NAV");
}

TEST_F(StoreRefreshDutiesTest, HistoryFromTheRealAdapterOverALoopbackServer)
{
    lkx::marketdata::facade::testing::FacadeBench bench;
    domain::SharedMarketDataAdapter adapter(
        std::shared_ptr<lkx::marketdata::facade::MarketDataFacade>(bench.facade.get(), [](auto*) {}));
    bench.playFund("110022", "2024-05-17");
    // Thursday 16 and Friday 17 May; the zero NAV of the 15th is no NAV.
    bench.server.serve("/pingzhongdata/110022.js",
                       "var fS_code = \"110022\";var Data_netWorthTrend = "
                       "[{\"x\":1715702400000,\"y\":0},{\"x\":1715788800000,\"y\":1.0512},"
                       "{\"x\":1715875200000,\"y\":1.0634}];",
                       "application/javascript; charset=utf-8");
    store({waitingDraft(1, "110022", kToday - 4), waitingDraft(2, "110022", kToday - 3),
           waitingDraft(3, "110022", kToday - 5)});
    QSignalSpy updated(&events_, &AppEvents::draftReferenceUpdated);

    duties(StoreRefreshDuties::navHistoryOf(adapter));
    refreshReferences({});

    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(saved(1).referenceOfficialNav, 1.0512);
    EXPECT_EQ(saved(2).referenceOfficialNav, 1.0634);
    EXPECT_EQ(saved(3).statusRaw, "PENDING_NAV");
    EXPECT_EQ(bench.requestsTo("/pingzhongdata/110022.js"), 1);
}

// ---- frozen state, snapshot rows, reminders --------------------------------------------------

TEST_F(StoreRefreshDutiesTest, FrozenStateIsHandedToTheSnapshotRowsAndPublishedEvenWhenTheyFail)
{
    store({waitingDraft(1, "000001", kToday - 1), readyDraft(2, now_ - 4 * kDayMs)});
    QSignalSpy backfilled(&events_, &AppEvents::portfolioSnapshotBackfilled);

    auto state = writeSnapshots();
    EXPECT_EQ(state.frozenWalletIds, std::set<std::string>{uuid(1)});
    EXPECT_EQ(recorder_.seenFrozen, std::set<std::string>{uuid(1)});
    EXPECT_EQ(recorder_.seenWallets, 2U);
    EXPECT_EQ(recorder_.seenFunds, 1U);
    EXPECT_EQ(recorder_.seenStocks, 1U);
    EXPECT_EQ(recorder_.seenFundCodes, std::vector<std::string>{"000001"});
    EXPECT_EQ(recorder_.seenListed, (ListedFundSecids{{uuid(3), "1.510300"}}));
    EXPECT_EQ(backfilled.count(), 0) << "no day was filled in";
    EXPECT_FALSE(log().contains("📸"));

    recorder_.failure = "磁盘已满";
    state = writeSnapshots();
    EXPECT_EQ(state.frozenFundCodes, std::set<std::string>{"000001"});
    EXPECT_EQ(recorder_.calls, 2);
    EXPECT_EQ(backfilled.count(), 0);
    EXPECT_TRUE(log().contains("[ERROR] 📸 快照写入失败: 磁盘已满"));
    EXPECT_EQ(notifications_.sent.size(), 1U) << "the reminder does not depend on the rows";
}

TEST_F(StoreRefreshDutiesTest, BackfilledDaysAreNamedByTheirChinaMonthAndDay)
{
    const MachineZone zone("America/Los_Angeles");
    const struct {
        std::vector<std::int64_t> days;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{kToday}, "已补录 05-20 收益快照"},
        {{kToday, kToday - 4, kToday - 3}, "已补录 3 个交易日收益快照（05-16、05-17、05-20）"},
        {{19'723, 19'724}, "已补录 2 个交易日收益快照（01-01、01-02）"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreRefreshDuties::backfillNotice(c.days).toStdString(), c.text);

    QSignalSpy backfilled(&events_, &AppEvents::portfolioSnapshotBackfilled);
    recorder_.backfilled = {kToday - 3, kToday - 4, kToday - 1};
    writeSnapshots();
    ASSERT_EQ(backfilled.count(), 1);
    const auto info = backfilled.at(0).at(0).toMap();
    EXPECT_EQ(info.keys(), QStringList{"message"});
    EXPECT_EQ(info.value("message").toString(), "已补录 3 个交易日收益快照（05-16、05-17、05-19）");
    EXPECT_TRUE(log().contains("[INFO] 📸 已补录 3 个交易日收益快照（05-16、05-17、05-19）"));
}

TEST_F(StoreRefreshDutiesTest, StaleDraftsGetOneReminderAndAreMarkedOnlyOnceItWasShown)
{
    const std::int64_t threeDays = StoreRefreshDuties::kStaleDraftMaxAgeMs;
    store({readyDraft(1, now_ - threeDays - 1), readyDraft(2, now_ - 10 * threeDays), readyDraft(3, now_ - threeDays)});

    writeSnapshots();
    ASSERT_EQ(notifications_.sent.size(), 1U);
    EXPECT_EQ(notifications_.sent[0].title, "有交易记录待确认");
    EXPECT_EQ(notifications_.sent[0].body, "你有 2 条记录已超过 3 天未确认，请前往确认中心处理");
    EXPECT_TRUE(notifications_.sent[0].sound);
    EXPECT_FALSE(notifications_.sent[0].identifier.isEmpty());
    EXPECT_FALSE(saved(1).notifiedAt) << "not marked before the desktop took it";

    writeSnapshots(); // the answer is still on its way
    EXPECT_EQ(notifications_.sent.size(), 1U);

    notifications_.answer(0);
    EXPECT_EQ(saved(1).notifiedAt, now_);
    EXPECT_EQ(saved(2).notifiedAt, now_);
    EXPECT_FALSE(saved(3).notifiedAt) << "exactly 3 days is not yet stale";
    writeSnapshots();
    EXPECT_EQ(notifications_.sent.size(), 1U);

    now_ += 1;
    writeSnapshots();
    ASSERT_EQ(notifications_.sent.size(), 2U);
    EXPECT_EQ(notifications_.sent[1].body, "你有 1 条记录已超过 3 天未确认，请前往确认中心处理");
    EXPECT_NE(notifications_.sent[1].identifier, notifications_.sent[0].identifier);
}

TEST_F(StoreRefreshDutiesTest, AReminderTheDesktopRefusedIsOfferedAgainNextRefresh)
{
    store({readyDraft(1, now_ - 4 * kDayMs)});
    writeSnapshots();
    notifications_.answer(0, "通知服务不可用");
    EXPECT_TRUE(log().contains("[ERROR] ❌ 发送待确认通知失败: 通知服务不可用"));
    EXPECT_FALSE(saved(1).notifiedAt);

    writeSnapshots();
    ASSERT_EQ(notifications_.sent.size(), 2U);
    notifications_.answer(1);
    EXPECT_EQ(saved(1).notifiedAt, now_);
    writeSnapshots();
    EXPECT_EQ(notifications_.sent.size(), 2U);
}

TEST_F(StoreRefreshDutiesTest, AShownReminderWhoseMarkFailedIsNotShownAgain)
{
    refuseDraftWrites("BAD");
    store({readyDraft(1, now_ - 4 * kDayMs, "BAD")});
    writeSnapshots();
    notifications_.answer(0);
    EXPECT_TRUE(log().contains("[ERROR] ❌ 标记 Draft 已通知失败: 账本保存失败："));
    EXPECT_FALSE(saved(1).notifiedAt);

    writeSnapshots();
    EXPECT_EQ(notifications_.sent.size(), 1U);
    EXPECT_EQ(log().count("标记 Draft 已通知失败"), 2) << "the mark is tried again";

    allowDraftWrites("BAD");
    writeSnapshots();
    EXPECT_EQ(notifications_.sent.size(), 1U);
    EXPECT_EQ(saved(1).notifiedAt, now_);
}

} // namespace
} // namespace larkspur
