#pragma once

#include <QObject>
#include <QSet>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace larkspur {

class AppEvents;

// Account -> earliest affected exchange day, as the ledger repair passes report them.
using AffectedAccounts = std::map<QUuid, std::int64_t>;
// A step that may wait (network, long computation): it calls `done` on the GUI thread when over.
using AsyncStep = std::function<void(std::function<void()> done)>;

// The start-up work of the subsystems that own it. A step left empty is skipped; each lands as
// its subsystem does. Steps that may fail throw std::exception.
struct StartupSteps {
    std::function<void()> bootstrap;
    // Run in order; the first failure ends the group.
    std::vector<std::function<void()>> ledgerMigrations;
    AsyncStep runPendingRebuilds;
    // Run in order; the first failure ends the group and drops what the passes reported.
    std::vector<std::function<AffectedAccounts()>> repairPasses;
    // The exchange day of an account's earliest snapshot row, nothing without rows.
    std::function<std::optional<std::int64_t>(const QUuid& account)> earliestSnapshotDay;
    // Removes an account's snapshot rows of the day range (both ends included).
    std::function<void(const QUuid& account, std::int64_t from, std::int64_t through)> clearSnapshotRange;
    std::function<void()> reconcileAllAccounts;
    AsyncStep venueConvergence;
    AsyncStep automaticBackfill;
    // The calendar years of every stored snapshot row.
    std::function<QSet<int>()> snapshotYears;
    std::function<void(const QSet<int>& years, std::function<void()> done)> refreshHolidays;
    AsyncStep riPrepareCalendar;
    AsyncStep riScan;
};

// Runs the start-up maintenance once per launch, when the main window's content is first shown:
// bootstrap, ledger migrations, queued rebuilds, repair passes, clearing snapshot rows before a
// repaired opening day (with a rebuild notice per account), all-accounts re-aggregation, venue
// convergence, automatic backfill, holiday calendar, regular-investment calendar and scan. No
// step's failure ends the run; the GUI thread is never blocked by a waiting step.
class StartupMaintenance : public QObject {
    Q_OBJECT
  public:
    StartupMaintenance(AppEvents& events, StartupSteps steps, QObject* parent = nullptr);

    // Does its work on the first call only.
    void run();
    bool hasRun() const { return started_; }

  signals:
    void finished();

  private:
    void next();
    void runRepairs();

    AppEvents& events_;
    StartupSteps steps_;
    std::vector<std::function<void(std::function<void()>)>> chain_;
    std::size_t position_ = 0;
    bool started_ = false;
};

// Merges a pass's answer into the map: the earlier day wins.
void mergeAffected(AffectedAccounts& into, const AffectedAccounts& answer);

} // namespace larkspur
