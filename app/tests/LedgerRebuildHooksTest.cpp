#include "app/services/LedgerRebuildHooks.h"

#include "app/services/AppEvents.h"
#include "app/services/stockledger/StockLedgerService.h"
#include "core/common/Uuid.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace larkspur;

namespace {

const QUuid kWallet("AAAAAAAA-1111-2222-3333-444444444444");

class MemoryQueue final : public RebuildTaskQueue {
  public:
    void upsert(const lkx::ledger::LedgerRebuildTask& task) override
    {
        if (fail)
            throw std::runtime_error("database is locked");
        tasks.push_back(task);
    }
    void runPending(std::optional<QString> walletId, std::function<void()> done) override
    {
        runs.push_back(walletId.value_or("*"));
        done();
    }
    std::vector<lkx::ledger::LedgerRebuildTask> tasks;
    QStringList runs;
    bool fail = false;
};

} // namespace

TEST(LedgerRebuildHooks, WritesAPendingTaskPerHookAndRunsTheAccountsTasks)
{
    MemoryQueue queue;
    AppEvents events;
    QSignalSpy changed(&events, &AppEvents::dataChanged);
    LedgerRebuildHooks hooks(queue, events, [] { return std::int64_t{1'700'000'000'000}; });

    hooks.enqueueFundRebuild(kWallet, "161725", 20000, 20010);
    hooks.enqueueStockRebuild(kWallet, "1.600519", 19990, 20011);
    hooks.persistVenueRebuild(kWallet, "510300", 20001, 20002);

    ASSERT_EQ(queue.tasks.size(), 3u);
    const char* markers[] = {"dividend-rebuild", "ledger-rebuild", "venue-rebuild"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& t = queue.tasks[i];
        EXPECT_EQ(t.basisFingerprint, markers[i]);
        EXPECT_EQ(t.walletId, "aaaaaaaa-1111-2222-3333-444444444444");
        EXPECT_TRUE(lkx::common::isUuid(t.taskId));
        EXPECT_EQ(t.status, lkx::ledger::LedgerRebuildStatus::PENDING);
        EXPECT_EQ(t.errorCode, std::nullopt);
        EXPECT_EQ(t.createdAt, 1'700'000'000'000);
        EXPECT_EQ(t.createdAt, t.updatedAt);
    }
    EXPECT_EQ(queue.tasks[0].fundCode, "161725");
    EXPECT_EQ(queue.tasks[1].fromEpochDay, 19990);
    EXPECT_EQ(queue.tasks[1].throughEpochDay, 20011);
    EXPECT_NE(queue.tasks[0].taskId, queue.tasks[1].taskId);
    // The venue hook starts no run; the two enqueuers do, and announce the change after it.
    EXPECT_EQ(queue.runs,
              QStringList({"aaaaaaaa-1111-2222-3333-444444444444", "aaaaaaaa-1111-2222-3333-444444444444"}));
    EXPECT_EQ(changed.count(), 2);
}

TEST(LedgerRebuildHooks, AnUnwrittenTaskFallsBackToTheRebuildNotice)
{
    MemoryQueue queue;
    queue.fail = true;
    AppEvents events;
    QSignalSpy notices(&events, &AppEvents::ledgerAccountRebuildNeeded);
    LedgerRebuildHooks hooks(queue, events);

    hooks.enqueueFundRebuild(kWallet, "161725", 20000, 20010);
    ASSERT_EQ(notices.count(), 1);
    const QVariantMap info = notices.at(0).at(0).toMap();
    EXPECT_EQ(info.value("scopeID").toUuid(), kWallet);
    EXPECT_EQ(info.value("fromEpochDay").typeId(), QMetaType::LongLong);
    EXPECT_EQ(info.value("fromEpochDay").toLongLong(), 20000);
    EXPECT_TRUE(queue.runs.isEmpty());

    EXPECT_THROW(hooks.persistVenueRebuild(kWallet, "510300", 1, 2), std::runtime_error);
    EXPECT_EQ(notices.count(), 1);
}

TEST(LedgerRebuildHooks, TheStockLedgersRebuildRequestsBecomeLedgerRebuildTasks)
{
    using larkspur::services::StockLedgerService;
    MemoryQueue queue;
    AppEvents events;
    LedgerRebuildHooks hooks(queue, events, [] { return std::int64_t{1'700'000'000'000}; });
    installStockLedgerRebuildHook(&hooks);
    ASSERT_TRUE(StockLedgerService::rebuildEnqueuer);
    StockLedgerService::rebuildEnqueuer("aaaaaaaa-1111-2222-3333-444444444444", "0.000001", 19000, 19100);
    installStockLedgerRebuildHook(nullptr);
    EXPECT_FALSE(StockLedgerService::rebuildEnqueuer);

    ASSERT_EQ(queue.tasks.size(), 1u);
    const auto& task = queue.tasks[0];
    EXPECT_EQ(task.walletId, "aaaaaaaa-1111-2222-3333-444444444444");
    EXPECT_EQ(task.fundCode, "0.000001");
    EXPECT_EQ(task.fromEpochDay, 19000);
    EXPECT_EQ(task.throughEpochDay, 19100);
    EXPECT_EQ(task.basisFingerprint, "ledger-rebuild");
    EXPECT_EQ(queue.runs, QStringList({"aaaaaaaa-1111-2222-3333-444444444444"}));
}

TEST(RebuildNoticeObserver, StartsARebuildOnlyForWellTypedNotices)
{
    AppEvents events;
    std::vector<std::pair<QUuid, std::int64_t>> rebuilds;
    RebuildNoticeObserver observer(events, [&](const QUuid& id, std::int64_t day) { rebuilds.emplace_back(id, day); });

    emit events.ledgerAccountRebuildNeeded(
        {{"scopeID", QVariant::fromValue(kWallet)}, {"fromEpochDay", QVariant::fromValue<qint64>(20000)}});
    emit events.ledgerAccountRebuildNeeded(
        {{"scopeID", kWallet.toString()}, {"fromEpochDay", QVariant::fromValue<qint64>(20000)}});
    emit events.ledgerAccountRebuildNeeded({{"scopeID", QVariant::fromValue(kWallet)}, {"fromEpochDay", 20000}});
    emit events.ledgerAccountRebuildNeeded({{"scopeID", QVariant::fromValue(kWallet)}});
    ASSERT_EQ(rebuilds.size(), 1u);
    EXPECT_EQ(rebuilds[0], std::make_pair(kWallet, std::int64_t{20000}));
}
