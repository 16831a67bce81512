// A writer killed with SIGKILL at random moments loses no commit it reported, and leaves no commit
// half-written: the file opens, passes SQLite's integrity check, and holds every reported commit whole.
#include "StoreTestSupport.h"
#include "app/models/SnapshotRows.h"
#include "app/models/Sqlite.h"
#include "app/models/StoreContext.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace larkspur::models;
using namespace larkspur::models::testing;

namespace {

constexpr int kRounds = 25;
constexpr std::int64_t kCommitsPerChild = 200;
constexpr std::int64_t kRoundStride = 1000;

struct Commit {
    FundPositionCycle cycle;
    std::vector<FundTransaction> transactions;
    FundTransactionDraft draft;
    PortfolioSnapshot snapshot;
};

// The rows of commit i, the same in the writer and in the check.
Commit commitRows(std::int64_t i)
{
    const std::int64_t base = i * 10;
    Commit c{.cycle = fundCycle(base + 1, 1),
             .transactions = {},
             .draft = draft(base + 5, 1),
             .snapshot = snapshot(base + 6, 1, 19000 + i)};
    for (std::int64_t k = 2; k <= 4; ++k)
        c.transactions.push_back(fundTransaction(base + k, 1, base + 1));
    return c;
}

std::int64_t commitOf(const std::string& id)
{
    return std::stoll(id.substr(24)) / 10;
}

// The child: commits in a loop and reports each commit once save() has returned.
[[noreturn]] void writeUntilKilled(const std::filesystem::path& file, std::int64_t first, int reportFd)
{
    try {
        StoreContext context(file);
        SnapshotWriter snapshots(context);
        for (std::int64_t i = first; i < first + kCommitsPerChild; ++i) {
            Commit c = commitRows(i);
            context.upsert(c.cycle);
            for (const auto& t : c.transactions)
                context.upsert(t);
            context.upsert(c.draft);
            snapshots.upsertByKey(c.snapshot);
            context.save();
            if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i))
                _exit(3);
        }
    } catch (...) {
        _exit(2);
    }
    _exit(0);
}

void readReports(int fd, std::size_t limit, std::set<std::int64_t>& reported)
{
    std::size_t seen = 0;
    std::int64_t i = 0;
    while (seen < limit && read(fd, &i, sizeof i) == static_cast<ssize_t>(sizeof i)) {
        reported.insert(i);
        ++seen;
    }
}

} // namespace

TEST(StoreCrash, EveryReportedCommitSurvivesSigkillWhole)
{
    TempDir dir;
    {
        StoreContext create(dir.store());
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> killAfter(0, 12);
    std::set<std::int64_t> reported;

    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeUntilKilled(dir.store(), round * kRoundStride, fds[1]);
        }
        close(fds[1]);
        // Killed right after its n-th report: somewhere inside its next commit (or its open).
        readReports(fds[0], killAfter(rng), reported);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the writer failed on its own, status " << status;
        // Reports already in the pipe belong to commits that returned before the kill.
        readReports(fds[0], SIZE_MAX, reported);
        close(fds[0]);

        StoreContext context(dir.store());
        {
            SqliteDatabase db(dir.store().string(), SqliteDatabase::Mode::ReadOnly);
            auto check = db.prepare("PRAGMA integrity_check");
            ASSERT_TRUE(check.step());
            ASSERT_EQ(check.columnText(0), "ok") << "round " << round;
        }
        std::set<std::int64_t> cycles;
        for (const auto& cycle : context.fetch<FundPositionCycle>()) {
            const std::int64_t i = commitOf(cycle.id);
            cycles.insert(i);
            const Commit expected = commitRows(i);
            ASSERT_EQ(cycle, expected.cycle);
            for (const auto& t : expected.transactions)
                ASSERT_EQ(context.fetchOne<FundTransaction>({.where = "id = ?", .params = {t.id}}), t) << i;
            ASSERT_EQ(context.fetchOne<FundTransactionDraft>({.where = "id = ?", .params = {expected.draft.id}}),
                      expected.draft)
                << i;
            ASSERT_EQ(SnapshotRows(context).fetchByUniqueKey(expected.snapshot.uniqueKey), expected.snapshot) << i;
        }
        // No part of an unfinished commit is left.
        ASSERT_EQ(context.count<FundTransaction>(), static_cast<std::int64_t>(3 * cycles.size()));
        ASSERT_EQ(context.count<FundTransactionDraft>(), static_cast<std::int64_t>(cycles.size()));
        ASSERT_EQ(context.count<PortfolioSnapshot>(), static_cast<std::int64_t>(cycles.size()));
        for (std::int64_t i : reported)
            ASSERT_TRUE(cycles.contains(i)) << "reported commit " << i << " is lost (round " << round << ")";
    }
    EXPECT_FALSE(reported.empty());
}
