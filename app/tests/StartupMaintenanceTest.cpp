#include "app/services/StartupMaintenance.h"

#include "app/services/AppEvents.h"
#include "app/tests/TestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace larkspur;
using larkspur::testing::processEventsUntil;

namespace {

const QUuid kA("11111111-1111-1111-1111-111111111111");
const QUuid kB("22222222-2222-2222-2222-222222222222");

struct Recorder {
    QStringList steps;
    std::vector<std::pair<QUuid, qint64>> notices;
    std::vector<std::tuple<QUuid, std::int64_t, std::int64_t>> cleared;
    QSet<int> holidayYears{-1};
    std::map<QUuid, std::int64_t> earliest;

    AsyncStep async(const QString& name)
    {
        return [this, name](std::function<void()> done) {
            steps << name;
            QTimer::singleShot(0, std::move(done));
        };
    }

    StartupSteps steps_(std::vector<std::function<AffectedAccounts()>> passes)
    {
        StartupSteps s;
        s.bootstrap = [this] { steps << "bootstrap"; };
        s.ledgerMigrations = {[this] { steps << "migrate"; }, [this] { steps << "anchors"; },
                              [this] { steps << "stockCycles"; }};
        s.runPendingRebuilds = async("rebuilds");
        s.repairPasses = std::move(passes);
        s.earliestSnapshotDay = [this](const QUuid& id) -> std::optional<std::int64_t> {
            auto it = earliest.find(id);
            if (it == earliest.end())
                return std::nullopt;
            if (it->second < 0)
                throw std::runtime_error("fetch failed");
            return it->second;
        };
        s.clearSnapshotRange = [this](const QUuid& id, std::int64_t from, std::int64_t through) {
            cleared.emplace_back(id, from, through);
        };
        s.reconcileAllAccounts = [this] { steps << "reconcile"; };
        s.venueConvergence = async("venues");
        s.automaticBackfill = async("backfill");
        s.snapshotYears = [] { return QSet<int>{2023, 2024}; };
        s.refreshHolidays = [this](const QSet<int>& years, std::function<void()> done) {
            steps << "holidays";
            holidayYears = years;
            QTimer::singleShot(0, std::move(done));
        };
        s.riPrepareCalendar = async("riCalendar");
        s.riScan = async("riScan");
        return s;
    }
};

bool runToEnd(StartupMaintenance& m)
{
    bool finished = false;
    QObject::connect(&m, &StartupMaintenance::finished, [&] { finished = true; });
    m.run();
    return processEventsUntil([&] { return finished; });
}

} // namespace

TEST(StartupMaintenance, RunsEveryStepInOrderOnce)
{
    AppEvents events;
    Recorder r;
    StartupMaintenance m(events, r.steps_({[] { return AffectedAccounts{}; }}));
    ASSERT_TRUE(runToEnd(m));
    EXPECT_EQ(r.steps, QStringList({"bootstrap", "migrate", "anchors", "stockCycles", "rebuilds", "reconcile", "venues",
                                    "backfill", "holidays", "riCalendar", "riScan"}));
    EXPECT_EQ(r.holidayYears, (QSet<int>{2023, 2024}));
    m.run();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.steps.size(), 11);
}

TEST(StartupMaintenance, ClearsRowsBeforeRepairedDaysAndAsksForOneRebuildPerAccount)
{
    AppEvents events;
    Recorder r;
    QObject::connect(&events, &AppEvents::ledgerAccountRebuildNeeded, [&](const QVariantMap& info) {
        r.notices.emplace_back(info.value("scopeID").toUuid(), info.value("fromEpochDay").toLongLong());
    });
    r.earliest = {{kA, 19990}, {kB, 20010}};
    StartupMaintenance m(events, r.steps_({[] {
                                               return AffectedAccounts{{kA, 20000}};
                                           },
                                           [] { return AffectedAccounts{}; },
                                           [] {
                                               return AffectedAccounts{{kB, 20010}};
                                           },
                                           [] {
                                               return AffectedAccounts{{kB, 20005}};
                                           }}));
    ASSERT_TRUE(runToEnd(m));
    ASSERT_EQ(r.cleared.size(), 1u);
    EXPECT_EQ(r.cleared[0], std::make_tuple(kA, std::int64_t{19990}, std::int64_t{19999}));
    std::sort(r.notices.begin(), r.notices.end());
    EXPECT_EQ(r.notices, (std::vector<std::pair<QUuid, qint64>>{{kA, 20000}, {kB, 20005}}));
    EXPECT_TRUE(r.steps.contains("reconcile"));
}

TEST(StartupMaintenance, FailuresAreLoggedAndTheRunGoesOn)
{
    AppEvents events;
    Recorder r;
    int notices = 0;
    QObject::connect(&events, &AppEvents::ledgerAccountRebuildNeeded, [&] { ++notices; });
    auto steps = r.steps_({[] {
                               return AffectedAccounts{{kA, 20000}};
                           },
                           []() -> AffectedAccounts { throw std::runtime_error("pass failed"); }});
    steps.ledgerMigrations.insert(steps.ledgerMigrations.begin(), [] { throw std::runtime_error("bad marker"); });
    StartupMaintenance m(events, std::move(steps));
    ASSERT_TRUE(runToEnd(m));
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(r.steps,
              QStringList({"bootstrap", "rebuilds", "venues", "backfill", "holidays", "riCalendar", "riScan"}));
}

TEST(StartupMaintenance, APerAccountClearingFailureSkipsOnlyThatAccount)
{
    AppEvents events;
    Recorder r;
    int notices = 0;
    QObject::connect(&events, &AppEvents::ledgerAccountRebuildNeeded, [&] { ++notices; });
    r.earliest = {{kA, -1}, {kB, 100}};
    StartupMaintenance m(events, r.steps_({[] { return AffectedAccounts{{kA, 200}, {kB, 200}}; }}));
    ASSERT_TRUE(runToEnd(m));
    ASSERT_EQ(r.cleared.size(), 1u);
    EXPECT_EQ(std::get<0>(r.cleared[0]), kB);
    EXPECT_EQ(notices, 2);
}

TEST(StartupMaintenance, EmptyStepsAreSkipped)
{
    AppEvents events;
    StartupMaintenance m(events, StartupSteps{});
    ASSERT_TRUE(runToEnd(m));
}

TEST(StartupMaintenance, WithoutSnapshotRowsTheHolidayRefreshGetsNoExtraYears)
{
    AppEvents events;
    Recorder r;
    auto steps = r.steps_({});
    steps.snapshotYears = {};
    StartupMaintenance m(events, std::move(steps));
    ASSERT_TRUE(runToEnd(m));
    EXPECT_TRUE(r.holidayYears.isEmpty());
}

TEST(StartupMaintenance, MergeKeepsTheEarlierDay)
{
    AffectedAccounts map{{kA, 20010}};
    mergeAffected(map, {{kA, 20005}, {kB, 7}});
    mergeAffected(map, {{kA, 20020}});
    EXPECT_EQ(map, (AffectedAccounts{{kA, 20005}, {kB, 7}}));
}
