#include "core/ledger/AssetLedgerLifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lkx::ledger;

namespace {

// Shaped like a stock ledger's cycle: the flags are independent.
struct StockCycle {
    std::string id;
    std::string walletId;
    std::string securityId;
    bool active = true;
    bool deleted = false;

    bool isActive() const { return active; }
    bool isDeleted() const { return deleted; }
};

struct StockFact {
    std::string id;
    std::string positionCycleId;
    bool deleted = false;

    bool isDeleted() const { return deleted; }
};

AssetLedgerLifecycle::Key keyOf(const StockCycle& c)
{
    return {c.walletId, c.securityId};
}

std::vector<std::string> ids(const auto& list)
{
    std::vector<std::string> out;
    for (const auto& x : list)
        out.push_back(x.id);
    return out;
}

const AssetLedgerLifecycle::Key kKey{"w1", "600000"};

} // namespace

TEST(AssetLedgerLifecycle, FindOpenCyclesTestsBothFlagsAndTheKey)
{
    const std::vector<StockCycle> cycles{
        {"deletedButActive", "w1", "600000", true, true}, {"closed", "w1", "600000", false, false},
        {"otherAsset", "w1", "000001", true, false},      {"otherWallet", "w2", "600000", true, false},
        {"open1", "w1", "600000", true, false},           {"open2", "w1", "600000", true, false},
    };
    int keyCalls = 0;
    auto counting = [&](const StockCycle& c) {
        ++keyCalls;
        return keyOf(c);
    };
    EXPECT_EQ(ids(AssetLedgerLifecycle::findOpenCycles(cycles, kKey, counting)),
              (std::vector<std::string>{"open1", "open2"}));
    EXPECT_EQ(keyCalls, 4); // the deleted and the closed cycle never reach keyOf
    EXPECT_EQ(AssetLedgerLifecycle::findOpenCycle(cycles, kKey, keyOf)->id, "open1");

    const std::vector<StockCycle> none;
    EXPECT_TRUE(AssetLedgerLifecycle::findOpenCycles(none, kKey, keyOf).empty());
    EXPECT_FALSE(AssetLedgerLifecycle::findOpenCycle(none, kKey, keyOf).has_value());
}

TEST(AssetLedgerLifecycle, MigrationNeededOnlyWithoutAnyCycle)
{
    EXPECT_TRUE(AssetLedgerLifecycle::migrationNeeded(std::vector<StockCycle>{}, kKey, keyOf));
    EXPECT_FALSE(AssetLedgerLifecycle::migrationNeeded(std::vector<StockCycle>{{"c", "w1", "600000", false, false}},
                                                       kKey, keyOf));
    EXPECT_FALSE(
        AssetLedgerLifecycle::migrationNeeded(std::vector<StockCycle>{{"c", "w1", "600000", true, true}}, kKey, keyOf));
    EXPECT_TRUE(AssetLedgerLifecycle::migrationNeeded(std::vector<StockCycle>{{"c", "w1", "000001", true, false}}, kKey,
                                                      keyOf));
}

TEST(AssetLedgerLifecycle, FactsOfSkipsDeletedAndForeignFacts)
{
    const std::vector<StockFact> facts{{"a", "c1", false}, {"b", "c1", true}, {"c", "c2", false}, {"d", "c1", false}};
    EXPECT_EQ(ids(AssetLedgerLifecycle::factsOf(facts, "c1")), (std::vector<std::string>{"a", "d"}));
    EXPECT_TRUE(AssetLedgerLifecycle::factsOf(facts, "c9").empty());
}

TEST(AssetLedgerLifecycle, CalibrateClosesBeforeBuilding)
{
    std::vector<std::string> calls;
    const StockCycle old{"old", "w1", "600000", true, false};
    auto [closed, fresh] = AssetLedgerLifecycle::calibrate(
        old, 1'700'000'000'000,
        [&](const StockCycle& c, std::int64_t at, LedgerCloseReason reason, LedgerHistoryCompleteness completeness) {
            EXPECT_EQ(c.id, "old");
            EXPECT_EQ(at, 1'700'000'000'000);
            EXPECT_EQ(reason, LedgerCloseReason::CALIBRATED);
            EXPECT_EQ(completeness, LedgerHistoryCompleteness::PARTIAL);
            calls.push_back("close");
            StockCycle out = c;
            out.active = false;
            return out;
        },
        [&](LedgerOpeningType type) {
            EXPECT_EQ(type, LedgerOpeningType::CALIBRATED);
            calls.push_back("build");
            return StockCycle{"new", "w1", "600000", true, false};
        });
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "build"}));
    EXPECT_FALSE(closed.active);
    EXPECT_EQ(fresh.id, "new");
}

TEST(AssetLedgerLifecycle, CanAttachFact)
{
    const StockCycle active{"a", "w1", "600000", true, true};
    const StockCycle closed{"c", "w1", "600000", false, false};
    struct Case {
        const StockCycle* cycle;
        bool dividend;
        std::int64_t day;
        std::optional<std::int64_t> closeDay;
        bool expected;
    } cases[] = {
        {&active, false, 500, std::nullopt, true}, // deleted flag is not consulted
        {&closed, true, 100, 100, true},           {&closed, true, 99, 100, true},
        {&closed, true, 101, 100, false},          {&closed, false, 100, 100, false},
        {&closed, true, 100, std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssetLedgerLifecycle::canAttachFact(*c.cycle, c.dividend, c.day, c.closeDay), c.expected)
            << c.cycle->id << " " << c.day;
}

TEST(AssetLedgerLifecycle, KeyIsAValue)
{
    const AssetLedgerLifecycle::Key a{"w1", "600000"};
    EXPECT_EQ(a.toString(), "Key(walletId=w1, assetId=600000)");
    EXPECT_EQ(a, (AssetLedgerLifecycle::Key{"w1", "600000"}));
    EXPECT_NE(a, (AssetLedgerLifecycle::Key{"w1", "600001"}));
    EXPECT_EQ(std::hash<AssetLedgerLifecycle::Key>{}(a), std::hash<AssetLedgerLifecycle::Key>{}({"w1", "600000"}));
}
