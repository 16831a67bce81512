#include "app/services/StoreRefreshDuties.h"

#include "app/domain/DailyPerformanceDomain.h"
#include "app/domain/SharedMarketDataAdapter.h"
#include "app/models/StoreContext.h"
#include "app/services/AlertService.h"
#include "app/services/AppEvents.h"
#include "app/services/AppLog.h"
#include "app/services/UserNotificationCenter.h"
#include "app/services/WorkerTask.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/snapshots/PortfolioSnapshotService.h"
#include "core/common/Days.h"

#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

namespace larkspur {

namespace {

using domain::DailyPerformanceDomain::epochDay;

QString describeCurrent()
{
    return failureText(std::current_exception());
}

// Month and day of a China market day, as "MM-dd"; the machine's zone plays no part.
QString monthDay(std::int64_t day)
{
    const auto civil = lkx::common::civilFromDays(day);
    return QStringLiteral("%1-%2").arg(civil.month, 2, 10, QLatin1Char('0')).arg(civil.day, 2, 10, QLatin1Char('0'));
}

struct WaitingDraft {
    std::string id;
    std::int64_t navDay = 0;
};

} // namespace

struct StoreRefreshDuties::HistoryRun {
    // Codes in the order their first draft was met.
    std::vector<std::pair<std::string, std::vector<WaitingDraft>>> byCode;
    std::size_t next = 0;
    int updated = 0;
    std::stop_token stop;
    std::function<void()> done;
};

StoreRefreshDuties::StoreRefreshDuties(models::StoreContext& context, Ports ports, QObject* parent)
    : QObject(parent), context_(context), ports_(std::move(ports))
{
    if (!ports_.now)
        ports_.now = lkx::common::systemEpochMillis;
}

StoreRefreshDuties::~StoreRefreshDuties() = default;

StoreRefreshDuties::NavHistoryFetch StoreRefreshDuties::navHistoryOf(domain::SharedMarketDataAdapter& adapter)
{
    return [&adapter](const std::string& code, std::int64_t from, std::int64_t to, std::stop_token stop) {
        return adapter.fetchNavHistory(code, from, to, stop);
    };
}

StoreRefreshDuties::HoldingAlertCheck StoreRefreshDuties::holdingAlertsOf(AlertService& alerts)
{
    return [&alerts](models::StoreContext& context, const RefreshDutyInputs& inputs) {
        alerts.checkHoldingAlerts(context, inputs);
    };
}

std::vector<std::int64_t> PortfolioSnapshotRecording::recordToday(
    models::StoreContext& context, const std::vector<models::Wallet>& wallets, const std::vector<models::Fund>& funds,
    const std::vector<models::Stock>& stocks, const FundQuoteMap& fundDataMap, const StockQuoteMap& stockDataMap,
    const ListedFundSecids& listedFundSecids, const std::set<std::string>& frozenWalletIds)
{
    services::SnapshotEnvironment environment;
    environment.info = [](const std::string& line) { LKX_LOG_INFO(QString::fromStdString(line)); };
    const auto result = services::PortfolioSnapshotService::recordToday(
        context, wallets, funds, stocks, fundDataMap, stockDataMap, listedFundSecids, frozenWalletIds, environment);
    return {result.backfilledDays.begin(), result.backfilledDays.end()};
}

services::FundLedgerService StoreRefreshDuties::ledgerService()
{
    return services::FundLedgerService(context_, services::sharedTradingCalendar(), silent_, {}, ports_.now);
}

void StoreRefreshDuties::checkHoldingAlerts(const RefreshDutyInputs& inputs)
{
    if (ports_.holdingAlerts)
        ports_.holdingAlerts(context_, inputs);
}

// ---- draft references ------------------------------------------------------------------------

void StoreRefreshDuties::refreshDraftReferences(const FundQuoteMap& fundDatas, std::stop_token stop,
                                                std::function<void()> done)
{
    std::vector<models::FundTransactionDraft> drafts;
    try {
        drafts = services::LedgerStoreAdapter(context_, ports_.now).drafts();
    } catch (...) {
        // An unreadable store has no drafts to refresh this time.
    }
    std::erase_if(drafts, [](const models::FundTransactionDraft& d) {
        return d.deletedAt || d.statusRaw != "PENDING_NAV" || !d.navDate;
    });
    if (drafts.empty()) {
        done();
        return;
    }

    const std::int64_t today = epochDay(ports_.now());
    services::LedgerStoreAdapter adapter(context_, ports_.now);
    auto run = std::make_shared<HistoryRun>();
    run->stop = stop;
    run->done = std::move(done);
    for (const auto& d : drafts) {
        const std::int64_t day = *d.navDate;
        const auto quote = fundDatas.find(d.fundCode);
        if (quote != fundDatas.end() && quote->second.navDate && epochDay(*quote->second.navDate) == day &&
            quote->second.unitNAV && *quote->second.unitNAV > 0) {
            try {
                adapter.refreshDraftReference(d.id, quote->second.unitNAV, day);
                ++run->updated;
            } catch (...) {
                LKX_LOG_ERROR(QStringLiteral("📝 Draft 最新净值参考写入失败: ") + describeCurrent());
            }
            continue;
        }
        if (day >= today)
            continue; // its NAV cannot be out yet
        auto slot = std::ranges::find_if(run->byCode, [&](const auto& entry) { return entry.first == d.fundCode; });
        if (slot == run->byCode.end()) {
            run->byCode.emplace_back(d.fundCode, std::vector<WaitingDraft>{});
            slot = std::prev(run->byCode.end());
        }
        slot->second.push_back({d.id, day});
    }
    fetchNextHistory(std::move(run));
}

void StoreRefreshDuties::fetchNextHistory(std::shared_ptr<HistoryRun> run)
{
    if (run->next >= run->byCode.size()) {
        if (run->updated > 0)
            emit ports_.events.draftReferenceUpdated();
        run->done();
        return;
    }
    const auto& entry = run->byCode[run->next];
    const auto days = std::ranges::minmax_element(entry.second, {}, &WaitingDraft::navDay);
    runOnWorker(
        this, run->stop,
        [fetch = ports_.navHistory, code = entry.first, from = days.min->navDay,
         to = days.max->navDay](std::stop_token stop) { return fetch(code, from, to, stop); },
        [this, run](WorkerResult<std::vector<domain::ZuzuroVaroDar::NavPoint>> result) {
            const auto& [code, waiting] = run->byCode[run->next];
            try {
                if (!result.ok())
                    std::rethrow_exception(result.error);
                std::map<std::int64_t, double> navByDay;
                for (const auto& point : *result.value)
                    if (point.nav > 0)
                        navByDay[epochDay(point.date)] = point.nav;
                services::LedgerStoreAdapter adapter(context_, ports_.now);
                for (const auto& draft : waiting) {
                    const auto nav = navByDay.find(draft.navDay);
                    if (nav == navByDay.end())
                        continue;
                    // The fetch let other GUI work run: write only onto a draft still waiting.
                    const auto row = adapter.draft(draft.id);
                    if (!row || row->deletedAt || row->statusRaw != "PENDING_NAV" || row->navDate != draft.navDay)
                        continue;
                    adapter.refreshDraftReference(draft.id, nav->second, draft.navDay);
                    ++run->updated;
                }
            } catch (...) {
                LKX_LOG_INFO(QStringLiteral("历史 Draft 净值暂未取得（") + QString::fromStdString(code) +
                             QStringLiteral("）：") + describeCurrent());
            }
            ++run->next;
            fetchNextHistory(run);
        });
}

// ---- frozen state, snapshot rows, reminders --------------------------------------------------

services::LedgerFrozenState StoreRefreshDuties::writeSnapshots(const RefreshDutyInputs& inputs)
{
    const std::int64_t today = epochDay(ports_.now());
    bool frozenKnown = true;
    try {
        lastFrozen_ = services::LedgerStoreAdapter(context_, ports_.now).frozenState(today);
    } catch (...) {
        // Unknown frozen accounts could get rows they must not have: keep the last state, write none.
        frozenKnown = false;
        LKX_LOG_ERROR(QStringLiteral("📸 快照写入失败: ") + describeCurrent());
    }
    if (frozenKnown) {
        try {
            notifySnapshotBackfillIfNeeded(
                ports_.snapshots.recordToday(context_, inputs.wallets, inputs.funds, inputs.stocks, inputs.fundDatas,
                                             inputs.stockDatas, inputs.listedFundSecids, lastFrozen_.frozenWalletIds));
        } catch (...) {
            LKX_LOG_ERROR(QStringLiteral("📸 快照写入失败: ") + describeCurrent());
        }
    }
    checkStaleDraftNotifications();
    return lastFrozen_;
}

QString StoreRefreshDuties::backfillNotice(std::vector<std::int64_t> epochDays)
{
    std::ranges::sort(epochDays);
    const auto repeated = std::ranges::unique(epochDays);
    epochDays.erase(repeated.begin(), repeated.end());
    if (epochDays.empty())
        return {};
    if (epochDays.size() == 1)
        return QStringLiteral("已补录 ") + monthDay(epochDays.front()) + QStringLiteral(" 收益快照");
    QStringList days;
    for (const auto day : epochDays)
        days << monthDay(day);
    return QStringLiteral("已补录 %1 个交易日收益快照（%2）")
        .arg(epochDays.size())
        .arg(days.join(QStringLiteral("、")));
}

void StoreRefreshDuties::notifySnapshotBackfillIfNeeded(const std::vector<std::int64_t>& epochDays)
{
    const QString notice = backfillNotice(epochDays);
    if (notice.isEmpty())
        return;
    QVariantMap info;
    info.insert(AppEvents::kMessage, notice);
    emit ports_.events.portfolioSnapshotBackfilled(info);
    LKX_LOG_INFO(QStringLiteral("📸 ") + notice);
}

void StoreRefreshDuties::checkStaleDraftNotifications()
{
    std::vector<models::FundTransactionDraft> stale;
    try {
        stale = ledgerService().draftsNeedingStaleNotification(kStaleDraftMaxAgeMs);
    } catch (...) {
        return; // an unreadable store has nothing to remind of this time
    }
    std::vector<std::string> unmarked;
    std::vector<std::string> due;
    for (const auto& d : stale) {
        if (remindedUnmarked_.contains(d.id))
            unmarked.push_back(d.id);
        else if (!reminding_.contains(d.id))
            due.push_back(d.id);
    }
    if (!unmarked.empty())
        markNotified(unmarked);
    if (due.empty())
        return;

    reminding_.insert(due.begin(), due.end());
    UserNotification reminder;
    reminder.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    reminder.title = QStringLiteral("有交易记录待确认");
    reminder.body = QStringLiteral("你有 %1 条记录已超过 3 天未确认，请前往确认中心处理").arg(due.size());
    reminder.sound = true;
    QPointer<StoreRefreshDuties> self(this);
    ports_.notifications.add(reminder, [self, due](const QString& error) {
        if (self)
            self->reminderAnswered(due, error);
    });
}

void StoreRefreshDuties::reminderAnswered(const std::vector<std::string>& ids, const QString& error)
{
    for (const auto& id : ids)
        reminding_.erase(id);
    if (!error.isEmpty()) {
        // Left unmarked, so the next refresh offers them again.
        LKX_LOG_ERROR(QStringLiteral("❌ 发送待确认通知失败: ") + error);
        return;
    }
    remindedUnmarked_.insert(ids.begin(), ids.end());
    markNotified(ids);
}

void StoreRefreshDuties::markNotified(const std::vector<std::string>& ids)
{
    try {
        ledgerService().markDraftsNotified(ids);
    } catch (...) {
        // Already reminded: the mark is tried again after the next refresh, the reminder is not.
        LKX_LOG_ERROR(QStringLiteral("❌ 标记 Draft 已通知失败: ") + describeCurrent());
        return;
    }
    for (const auto& id : ids)
        remindedUnmarked_.erase(id);
}

} // namespace larkspur
