#include "app/services/snapshots/SnapshotDayInputs.h"

#include "SnapshotTestSupport.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/ledger/testsupport/StockBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace larkspur;
using namespace larkspur::services;
using namespace larkspur::services::testing;
namespace inputs = larkspur::services::SnapshotDayInputs;
namespace fx = lkx::ledger::stock::fixtures;

namespace {

const lkx::holdings::DailyCycleProjection& only(const inputs::CycleReplayInput& input)
{
    EXPECT_EQ(input.projections.size(), 1u);
    return input.projections.front();
}

} // namespace

TEST(SnapshotDayInputs, AFundAtItsNavRoundsItsDayProfitAndKeepsAnUnknownCostUnknown)
{
    const auto priced =
        inputs::fundCycleInput(navFund(1, 1, "000001", 1000, 1.0), navQuote("000001", kMon, 1.2, 2.0), 1.2, kMon);
    EXPECT_EQ(priced.cycleKey, "000001");
    EXPECT_EQ(priced.existsFromEpochDay, kMon);
    EXPECT_EQ(priced.existsThroughEpochDay, std::nullopt);
    EXPECT_EQ(only(priced).epochDay, kMon);
    EXPECT_EQ(only(priced).todayProfit, 23.53);
    EXPECT_EQ(only(priced).endingCostAmount, 1000);
    EXPECT_DOUBLE_EQ(only(priced).assetValue, 1200);

    const auto noCost = inputs::fundCycleInput(navFund(1, 1, "000001", 1000, std::nullopt),
                                               navQuote("000001", kMon, 1.2, std::nullopt), 1.2, kMon);
    EXPECT_TRUE(only(noCost).costUnknown);
    EXPECT_EQ(only(noCost).endingCostAmount, std::nullopt);
    EXPECT_DOUBLE_EQ(only(noCost).assetValue, 1200);
    EXPECT_EQ(only(noCost).todayProfit, std::nullopt) << "no NAV change rate, no day profit";
}

TEST(SnapshotDayInputs, AListedFundTakesTheCalculatorsDayProfitOnlyAgainstAPositivePreviousClose)
{
    const auto held = navFund(1, 1, "510300", 333, 1.0);
    const auto unrounded = inputs::listedFundCycleInput(held, stockQuote("1.510300", kTue, 1.234, 1.2), 1.234, kTue);
    ASSERT_TRUE(only(unrounded).todayProfit);
    EXPECT_NEAR(*only(unrounded).todayProfit, 11.322, 1e-9);
    EXPECT_DOUBLE_EQ(only(unrounded).assetValue, 410.92);

    for (const std::optional<double> previousClose : {std::optional<double>(), std::optional<double>(0.0)}) {
        const auto input =
            inputs::listedFundCycleInput(held, stockQuote("1.510300", kTue, 1.234, previousClose), 1.234, kTue);
        EXPECT_EQ(only(input).todayProfit, std::nullopt);
        EXPECT_DOUBLE_EQ(only(input).assetValue, 410.92);
    }
}

TEST(SnapshotDayInputs, AStockWithoutFactsEarnsFromItsCostOnItsOpeningDayAndFromThePreviousCloseAfter)
{
    struct Case {
        const char* name;
        std::optional<double> costPrice;
        std::optional<std::int64_t> openingDate;
        std::optional<double> previousClose;
        double price;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"opening day", 10.0, kTue, 9.0, 10.5, 100.0},
        {"the next day", 10.0, kMon, 10.5, 10.4, -20.0},
        {"previous close of 0", 10.0, kMon, 0.0, 10.4, std::nullopt},
        {"no previous close", 10.0, std::nullopt, std::nullopt, 10.4, std::nullopt},
        {"opening day without a cost", std::nullopt, kTue, 9.0, 10.5, std::nullopt},
    };
    const inputs::StockLedger noLedger;
    for (const auto& c : cases) {
        const auto s = heldStock(1, 1, "1.600000", 200, c.costPrice, c.openingDate);
        const auto input =
            inputs::stockCycleInput(s, stockQuote("1.600000", kTue, c.price, c.previousClose), c.price, kTue, noLedger);
        ASSERT_TRUE(input) << c.name;
        EXPECT_EQ(input->cycleKey, "1.600000") << c.name;
        EXPECT_EQ(only(*input).todayProfit, c.expected) << c.name;
        EXPECT_DOUBLE_EQ(only(*input).assetValue, c.price * 200) << c.name;
    }
}

TEST(SnapshotDayInputs, AStockWithLedgerFactsIsProjectedFromTheCycleCoveringTheDay)
{
    const auto held = [] {
        auto s = heldStock(12, 1, "1.600000", 200, 10.0, kTue);
        s.walletId = "w1";
        return s;
    }();
    const auto quote = stockQuote("1.600000", kTue, 10.5, 10.2);
    // A baseline of 100 at 10, plus 100 bought on the day at 10.5; its stock id in upper case.
    auto baseline = [&](std::optional<std::int64_t> openingDate, std::optional<std::int64_t> anchor) {
        auto c =
            fx::baselineCycle("c1", lkx::ledger::LedgerOpeningType::EXISTING_HOLDING, 100, 10.0, openingDate, anchor);
        std::string id = held.id;
        std::ranges::transform(id, id.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        c.stockId = id;
        return c;
    };
    const auto buyToday = fx::buy("f1", kTue, 1, 100, 10.5);

    // Starting on the day from its opening date: the baseline earns from its cost.
    auto input = inputs::stockCycleInput(held, quote, 10.5, kTue,
                                         inputs::StockLedger::of({baseline(kTue, std::nullopt)}, {buyToday}));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->cycleKey, "c1");
    EXPECT_EQ(input->existsFromEpochDay, kTue);
    EXPECT_EQ(only(*input).todayProfit, 50);
    EXPECT_DOUBLE_EQ(only(*input).assetValue, 2100);

    // Starting on the day from an approximation anchor: no fresh baseline, the previous close.
    input = inputs::stockCycleInput(held, quote, 10.5, kTue,
                                    inputs::StockLedger::of({baseline(std::nullopt, kTue)}, {buyToday}));
    ASSERT_TRUE(input);
    EXPECT_EQ(only(*input).todayProfit, 30);

    // A cycle that closed before the day gives no input.
    auto closed = fx::noneCycle();
    closed.stockId = held.id;
    closed.closedAt = fx::atTen(kMon);
    input = inputs::stockCycleInput(
        held, quote, 10.5, kTue,
        inputs::StockLedger::of({closed}, {fx::buy("f1", kFri, 1, 100, 10), fx::sell("f2", kMon, 1, 100, 10.2)}));
    EXPECT_FALSE(input);

    // Deleted cycles do not count: the stock is valued without facts.
    closed.deletedAt = 1;
    input = inputs::stockCycleInput(held, quote, 10.5, kTue,
                                    inputs::StockLedger::of({closed}, {fx::buy("f1", kFri, 1, 100, 10)}));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->cycleKey, "1.600000");
}

TEST(SnapshotDayInputs, TheStockLedgerIsReadFromTheStore)
{
    TempDir dir;
    {
        models::StoreContext context(dir.store());
        auto cycle = stockCycle(31, 1);
        cycle.secid = "1.600000";
        cycle.stockId = uuid(12);
        cycle.openingTypeRaw = "NONE";
        cycle.openingShares = 0;
        cycle.openingCostPrice.reset();
        cycle.openingCostAmount.reset();
        cycle.openingDate.reset();
        cycle.approximationStartEpochDay.reset();
        cycle.closedAt.reset();
        cycle.closeReasonRaw.reset();
        cycle.historyCompletenessRaw = "COMPLETE";
        cycle.deletedAt.reset();
        auto fact = stockBuy(41, 1, 31);
        fact.secid = "1.600000";
        fact.stockId = uuid(12);
        fact.tradeDate = kMon;
        fact.quantity = 100;
        fact.price = 10;
        context.insert(cycle);
        context.insert(fact);
        context.save();
    }
    models::StoreContext context(dir.store());
    const auto ledger = inputs::StockLedger::load(context);
    ASSERT_EQ(ledger.cycles.size(), 1u);
    ASSERT_EQ(ledger.transactions.size(), 1u);

    const auto input = inputs::stockCycleInput(heldStock(12, 1, "1.600000", 100, 10.0),
                                               stockQuote("1.600000", kTue, 10.5, 10.2), 10.5, kTue, ledger);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->cycleKey, uuid(31));
    EXPECT_EQ(input->existsFromEpochDay, kMon);
    EXPECT_EQ(only(*input).todayProfit, 30);
}
