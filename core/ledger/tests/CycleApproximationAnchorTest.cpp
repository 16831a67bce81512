#include "core/ledger/CycleApproximationAnchor.h"

#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;

TEST(CycleApproximationAnchor, AnchorIsAYearBeforeTheChinaDayOfOpening)
{
    struct Case {
        std::int64_t openedAtMs;
        std::optional<std::int64_t> anchor;
    } cases[] = {
        {beijingMs(19675, 0), 19310},
        {beijingMs(19675, 12), 19310},
        {beijingMs(19676, 0) - 1, 19310},
        // 07:59 Beijing time is still the previous UTC day; the China day counts.
        {beijingMs(19675, 7), 19310},
        {1, -365},
        {0, std::nullopt},
        {-86'400'000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CycleApproximationAnchor::anchorEpochDayFromOpenedAt(c.openedAtMs), c.anchor) << c.openedAtMs;
    EXPECT_EQ(CycleApproximationAnchor::anchorEpochDayFromOpenedAt(beijingMs(19676, 0)), 19311);
}

TEST(CycleApproximationAnchor, OnlyLiveUndatedExistingOrMigratedCyclesAreAnchored)
{
    auto existing = cycle("c1");
    existing.openingType = LedgerOpeningType::EXISTING_HOLDING;
    existing.openedAt = beijingMs(19675, 9);

    auto migrated = existing;
    migrated.openingType = LedgerOpeningType::MIGRATED;
    auto deleted = existing;
    deleted.deletedAt = 1;
    auto dated = existing;
    dated.openingDate = 19000;
    auto anchored = existing;
    anchored.approximationStartEpochDay = 12345;
    auto none = existing;
    none.openingType = LedgerOpeningType::NONE;
    auto calibrated = existing;
    calibrated.openingType = LedgerOpeningType::CALIBRATED;

    EXPECT_TRUE(CycleApproximationAnchor::needsAnchor(existing));
    EXPECT_TRUE(CycleApproximationAnchor::needsAnchor(migrated));
    for (const auto* c : {&deleted, &dated, &anchored, &none, &calibrated}) {
        EXPECT_FALSE(CycleApproximationAnchor::needsAnchor(*c)) << *c;
        EXPECT_EQ(CycleApproximationAnchor::withAnchor(*c, 1), *c);
    }

    existing.syncRevision = 7;
    existing.syncDirty = false;
    auto result = CycleApproximationAnchor::withAnchor(existing, 1);
    EXPECT_EQ(result.approximationStartEpochDay, 19310);
    result.approximationStartEpochDay.reset();
    EXPECT_EQ(result, existing); // nothing else changes, sync fields included
}

TEST(CycleApproximationAnchor, FallbackDayIsUsedAsIsWithoutOpenedAt)
{
    auto c = cycle("c1");
    c.openingType = LedgerOpeningType::EXISTING_HOLDING;
    c.openedAt = 0;
    EXPECT_EQ(CycleApproximationAnchor::withAnchor(c, 19000).approximationStartEpochDay, 19000);
    EXPECT_EQ(CycleApproximationAnchor::withAnchor(c, std::nullopt), c);
}

TEST(CycleApproximationAnchor, BackfillKeepsOrderAndChangesOnlyWhatNeedsIt)
{
    EXPECT_TRUE(CycleApproximationAnchor::backfill({}, 1).empty());
    auto a = cycle("a");
    auto b = cycle("b");
    b.openingType = LedgerOpeningType::MIGRATED;
    b.openedAt = beijingMs(20000, 15);
    auto c = cycle("c");
    const auto out = CycleApproximationAnchor::backfill({a, b, c}, std::nullopt);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1].id, "b");
    EXPECT_EQ(out[1].approximationStartEpochDay, 19635);
    EXPECT_EQ(out[2], c);
}
