#pragma once

#include "core/ledger/LedgerRebuildTask.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace larkspur {

class AppEvents;

// The persisted queue of ledger rebuild tasks, as the ledger hooks use it.
class RebuildTaskQueue {
  public:
    virtual ~RebuildTaskQueue() = default;
    // Replaces the task with the same dedup key; throws std::exception when it cannot be written.
    virtual void upsert(const lkx::ledger::LedgerRebuildTask& task) = 0;
    // Runs the pending or failed tasks of one account (of all when none), then calls `done` on the
    // GUI thread.
    virtual void runPending(std::optional<QString> walletId, std::function<void()> done) = 0;
};

// Which hook wrote a task.
inline constexpr const char* kDividendRebuildMarker = "dividend-rebuild";
inline constexpr const char* kLedgerRebuildMarker = "ledger-rebuild";
inline constexpr const char* kVenueRebuildMarker = "venue-rebuild";

// A new PENDING task for the range, created and updated now.
lkx::ledger::LedgerRebuildTask makeRebuildTask(const QUuid& walletId, const QString& code, std::int64_t fromEpochDay,
                                               std::int64_t throughEpochDay, const char* marker, std::int64_t nowMs);

// The functions the fund and stock ledger services call after a committed change that affects past
// days. They live for the process; the ledger services' hook slots are filled with them.
class LedgerRebuildHooks {
  public:
    using Clock = std::function<std::int64_t()>;

    LedgerRebuildHooks(RebuildTaskQueue& queue, AppEvents& events, Clock nowMs = {});

    // Fund (dividend) and stock-ledger enqueuers: write the task, then run the account's pending
    // tasks and announce the data change. The ledger change is already committed, so a task that
    // cannot be written must not lose the rebuild: the account's history is rebuilt through the
    // rebuild notice instead.
    void enqueueFundRebuild(const QUuid& walletId, const QString& fundCode, std::int64_t from, std::int64_t through);
    void enqueueStockRebuild(const QUuid& walletId, const QString& secid, std::int64_t from, std::int64_t through);
    // Venue changes persist their task as part of the caller's command: a failure is the caller's.
    void persistVenueRebuild(const QUuid& walletId, const QString& fundCode, std::int64_t from, std::int64_t through);

  private:
    void enqueue(const char* marker, const QString& failurePrefix, const QUuid& walletId, const QString& code,
                 std::int64_t from, std::int64_t through);

    RebuildTaskQueue& queue_;
    AppEvents& events_;
    Clock now_;
};

// Sends the stock ledger's rebuild requests to `hooks` (nullptr: to nobody). The hooks object must
// outlive the installation; install nullptr before it goes.
void installStockLedgerRebuildHook(LedgerRebuildHooks* hooks);

// Answers each "LedgerAccountRebuildNeeded" notice that carries a UUID scopeID and a 64-bit
// fromEpochDay by starting a history rebuild of that account; other notices are ignored.
class RebuildNoticeObserver : public QObject {
    Q_OBJECT
  public:
    using RebuildAccount = std::function<void(const QUuid& account, std::int64_t fromEpochDay)>;

    RebuildNoticeObserver(AppEvents& events, RebuildAccount rebuild, QObject* parent = nullptr);
};

} // namespace larkspur
