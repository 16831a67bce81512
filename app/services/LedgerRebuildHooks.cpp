#include "app/services/LedgerRebuildHooks.h"

#include "app/services/AppEvents.h"
#include "app/services/AppLog.h"
#include "app/services/stockledger/StockLedgerService.h"
#include "core/common/Clock.h"

#include <QVariantMap>

#include <exception>

namespace larkspur {

namespace {
QString lowerUuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}
} // namespace

lkx::ledger::LedgerRebuildTask makeRebuildTask(const QUuid& walletId, const QString& code, std::int64_t fromEpochDay,
                                               std::int64_t throughEpochDay, const char* marker, std::int64_t nowMs)
{
    lkx::ledger::LedgerRebuildTask task;
    task.taskId = lowerUuid(QUuid::createUuid()).toStdString();
    task.walletId = lowerUuid(walletId).toStdString();
    task.fundCode = code.toStdString();
    task.fromEpochDay = fromEpochDay;
    task.throughEpochDay = throughEpochDay;
    task.basisFingerprint = marker;
    task.status = lkx::ledger::LedgerRebuildStatus::PENDING;
    task.errorCode = std::nullopt;
    task.createdAt = nowMs;
    task.updatedAt = nowMs;
    return task;
}

LedgerRebuildHooks::LedgerRebuildHooks(RebuildTaskQueue& queue, AppEvents& events, Clock nowMs)
    : queue_(queue), events_(events), now_(nowMs ? std::move(nowMs) : Clock(lkx::common::systemEpochMillis))
{
}

void LedgerRebuildHooks::enqueueFundRebuild(const QUuid& walletId, const QString& fundCode, std::int64_t from,
                                            std::int64_t through)
{
    enqueue(kDividendRebuildMarker, QStringLiteral("分红重建任务写入失败："), walletId, fundCode, from, through);
}

void LedgerRebuildHooks::enqueueStockRebuild(const QUuid& walletId, const QString& secid, std::int64_t from,
                                             std::int64_t through)
{
    enqueue(kLedgerRebuildMarker, QStringLiteral("股票账本重建任务写入失败："), walletId, secid, from, through);
}

void LedgerRebuildHooks::persistVenueRebuild(const QUuid& walletId, const QString& fundCode, std::int64_t from,
                                             std::int64_t through)
{
    queue_.upsert(makeRebuildTask(walletId, fundCode, from, through, kVenueRebuildMarker, now_()));
}

void LedgerRebuildHooks::enqueue(const char* marker, const QString& failurePrefix, const QUuid& walletId,
                                 const QString& code, std::int64_t from, std::int64_t through)
{
    try {
        queue_.upsert(makeRebuildTask(walletId, code, from, through, marker, now_()));
    } catch (const std::exception& e) {
        LKX_LOG_ERROR(failurePrefix + QString::fromUtf8(e.what()));
        QVariantMap info;
        info.insert(AppEvents::kScopeId, QVariant::fromValue(walletId));
        info.insert(AppEvents::kFromEpochDay, QVariant::fromValue<qint64>(from));
        emit events_.ledgerAccountRebuildNeeded(info);
        return;
    }
    AppEvents* events = &events_;
    queue_.runPending(lowerUuid(walletId), [events] { emit events->dataChanged(); });
}

void installStockLedgerRebuildHook(LedgerRebuildHooks* hooks)
{
    using services::StockLedgerService;
    if (!hooks) {
        StockLedgerService::rebuildEnqueuer = {};
        return;
    }
    StockLedgerService::rebuildEnqueuer = [hooks](const std::string& walletId, const std::string& secid,
                                                  std::int64_t from, std::int64_t through) {
        hooks->enqueueStockRebuild(QUuid::fromString(QString::fromStdString(walletId)), QString::fromStdString(secid),
                                   from, through);
    };
}

RebuildNoticeObserver::RebuildNoticeObserver(AppEvents& events, RebuildAccount rebuild, QObject* parent)
    : QObject(parent)
{
    connect(&events, &AppEvents::ledgerAccountRebuildNeeded, this,
            [rebuild = std::move(rebuild)](const QVariantMap& info) {
                const QVariant scope = info.value(AppEvents::kScopeId);
                const QVariant from = info.value(AppEvents::kFromEpochDay);
                if (scope.typeId() != QMetaType::QUuid || from.typeId() != QMetaType::LongLong)
                    return;
                if (rebuild)
                    rebuild(scope.toUuid(), from.toLongLong());
            });
}

} // namespace larkspur
