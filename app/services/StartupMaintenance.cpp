#include "app/services/StartupMaintenance.h"

#include "app/services/AppEvents.h"
#include "app/services/AppLog.h"

#include <QTimer>
#include <QVariantMap>

#include <exception>

namespace larkspur {

namespace {
QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

void later(QObject* context, std::function<void()> f)
{
    QTimer::singleShot(0, context, std::move(f));
}
} // namespace

void mergeAffected(AffectedAccounts& into, const AffectedAccounts& answer)
{
    for (const auto& [account, day] : answer) {
        auto it = into.find(account);
        if (it == into.end() || day < it->second)
            into[account] = day;
    }
}

StartupMaintenance::StartupMaintenance(AppEvents& events, StartupSteps steps, QObject* parent)
    : QObject(parent), events_(events), steps_(std::move(steps))
{
}

void StartupMaintenance::run()
{
    if (started_)
        return;
    started_ = true;

    auto sync = [](std::function<void()> f) {
        return [f = std::move(f)](std::function<void()> done) {
            f();
            done();
        };
    };
    auto async = [this](const AsyncStep& step) {
        return [this, step](std::function<void()> done) {
            if (step)
                step(std::move(done));
            else
                later(this, std::move(done));
        };
    };

    chain_.push_back(sync([this] {
        if (steps_.bootstrap)
            steps_.bootstrap();
    }));
    chain_.push_back(sync([this] {
        try {
            for (const auto& step : steps_.ledgerMigrations)
                step();
        } catch (const std::exception& e) {
            LKX_LOG_ERROR(QStringLiteral("❌ 账本存量迁移失败：") + what(e));
        }
    }));
    chain_.push_back(async(steps_.runPendingRebuilds));
    chain_.push_back(sync([this] { runRepairs(); }));
    chain_.push_back(async(steps_.venueConvergence));
    chain_.push_back(async(steps_.automaticBackfill));
    chain_.push_back([this](std::function<void()> done) {
        QSet<int> years;
        if (steps_.snapshotYears) {
            try {
                years = steps_.snapshotYears();
            } catch (const std::exception&) {
                years.clear();
            }
        }
        if (steps_.refreshHolidays)
            steps_.refreshHolidays(years, std::move(done));
        else
            later(this, std::move(done));
    });
    chain_.push_back(async(steps_.riPrepareCalendar));
    chain_.push_back(async(steps_.riScan));
    next();
}

void StartupMaintenance::next()
{
    if (position_ >= chain_.size()) {
        emit finished();
        return;
    }
    auto& step = chain_[position_++];
    step([this] { next(); });
}

void StartupMaintenance::runRepairs()
{
    AffectedAccounts affected;
    try {
        for (const auto& pass : steps_.repairPasses)
            mergeAffected(affected, pass());
    } catch (const std::exception& e) {
        LKX_LOG_ERROR(QStringLiteral("❌ 重复活动周期修复失败：") + what(e));
        return;
    }

    for (const auto& [account, day] : affected) {
        if (!steps_.earliestSnapshotDay || !steps_.clearSnapshotRange)
            break;
        try {
            const auto earliest = steps_.earliestSnapshotDay(account);
            if (earliest && *earliest < day)
                steps_.clearSnapshotRange(account, *earliest, day - 1);
        } catch (const std::exception& e) {
            LKX_LOG_ERROR(QStringLiteral("❌ 清理 %1 期初前快照失败：%2")
                              .arg(account.toString(QUuid::WithoutBraces).toUpper(), what(e)));
        }
    }
    for (const auto& [account, day] : affected) {
        QVariantMap info;
        info.insert(AppEvents::kScopeId, QVariant::fromValue(account));
        info.insert(AppEvents::kFromEpochDay, QVariant::fromValue<qint64>(day));
        emit events_.ledgerAccountRebuildNeeded(info);
    }

    if (steps_.reconcileAllAccounts) {
        try {
            steps_.reconcileAllAccounts();
        } catch (const std::exception& e) {
            LKX_LOG_ERROR(QStringLiteral("❌ all 域累计字段重聚合失败：") + what(e));
        }
    }
}

} // namespace larkspur
