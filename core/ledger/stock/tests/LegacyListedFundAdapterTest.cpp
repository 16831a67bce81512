#include "core/ledger/stock/LegacyListedFundAdapter.h"

#include "core/ledger/testsupport/LedgerBuilders.h"
#include "core/ledger/testsupport/StockBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::stock;
using namespace lkx::ledger::stock::fixtures;

namespace {

using A = LegacyListedFundAdapter;
using Codes = A::ReasonCodes;

const std::vector<std::int64_t> kPriced = {100, 101, 102, 103, 104, 105};
const ExecutionPriceNormalizer identity = [](std::int64_t, double raw) { return std::optional<double>(raw); };

FundPositionCycle fundCycle(std::string id = "fc1", LedgerOpeningType type = LedgerOpeningType::NONE)
{
    FundPositionCycle c = lkx::ledger::fixtures::cycle(std::move(id), "510300");
    c.fundId = "fund-row";
    c.openingType = type;
    c.openedAt = atTen(90);
    c.pricingVenue = HoldingPricingVenue::EXCHANGE;
    return c;
}

FundTransaction trade(std::string id, LedgerTransactionType type, std::int64_t day, double shares, double nav,
                      std::int64_t createdAt, std::string cycleId = "fc1")
{
    FundTransaction t = lkx::ledger::fixtures::tx(std::move(id), std::move(cycleId), type, day);
    t.fundCode = "510300";
    t.orderDate = day;
    t.confirmedNav = nav;
    t.shares = shares;
    t.navSource = NavSource::USER_CONFIRMED;
    t.createdAt = createdAt;
    t.updatedAt = createdAt + 1;
    return t;
}

FundTransaction fundBuy(std::string id, std::int64_t day, double shares, double nav, std::int64_t createdAt,
                        std::string cycleId = "fc1")
{
    return trade(std::move(id), LedgerTransactionType::BUY, day, shares, nav, createdAt, std::move(cycleId));
}

FundTransaction fundSell(std::string id, std::int64_t day, double shares, double nav, std::int64_t createdAt,
                         std::string cycleId = "fc1")
{
    return trade(std::move(id), LedgerTransactionType::SELL, day, shares, nav, createdAt, std::move(cycleId));
}

FundTransaction fundDividend(std::string id, std::optional<std::int64_t> exDay, std::optional<double> cash,
                             std::int64_t createdAt)
{
    FundTransaction t = trade(std::move(id), LedgerTransactionType::CASH_DIVIDEND, 0, 0, 0, createdAt);
    t.orderDate.reset();
    t.navDate.reset();
    t.confirmedNav.reset();
    t.shares.reset();
    t.navSource = NavSource::NONE;
    t.exDividendDate = exDay;
    t.cashDividendAmount = cash;
    t.perShareAmount = 0.05;
    t.recordDate = exDay ? std::optional<std::int64_t>(*exDay - 1) : std::nullopt;
    return t;
}

// "id@day#sequence" for each fact, to compare conversions at a glance.
std::string factList(const std::vector<StockTransaction>& facts)
{
    std::string out;
    for (const auto& f : facts)
        out += f.id + "@" + std::to_string(f.tradeDate) + "#" + std::to_string(f.eventSequence) + " ";
    return out;
}

} // namespace

TEST(LegacyListedFundAdapter, CompatibleCycleMapsEveryField)
{
    FundPositionCycle cycle = fundCycle("fc1", LedgerOpeningType::EXISTING_HOLDING);
    cycle.openingShares = 1000;
    cycle.openingCostPrice = 3.5;
    cycle.openingCostAmount = 3500;
    cycle.approximationStartEpochDay = 95;
    cycle.closedAt = 7;
    cycle.closeReason = LedgerCloseReason::CLEARED;
    cycle.historyCompleteness = LedgerHistoryCompleteness::PARTIAL;
    cycle.syncRevision = 2;
    cycle.syncDirty = true;
    cycle.lastSyncedAt = 3;

    FundTransaction b = fundBuy("t1", 101, 200, 3.6, 10);
    b.memo = "场内买入";
    b.navSource = NavSource::USER_OVERRIDE;
    b.syncRevision = 4;
    const FundTransaction d = fundDividend("t2", 103, 12.5, 11);

    const auto result = A::adapt(cycle, std::vector{d, b}, kPriced, "1.510300");
    const auto* compatible = std::get_if<A::Compatible>(&result);
    ASSERT_TRUE(compatible) << std::get<A::Unknown>(result);

    StockPositionCycle expectedCycle = noneCycle("fc1", "1.510300");
    expectedCycle.stockId = "fund-row";
    expectedCycle.openingType = LedgerOpeningType::EXISTING_HOLDING;
    expectedCycle.openingShares = 1000;
    expectedCycle.openingCostPrice = 3.5;
    expectedCycle.openingCostAmount = 3500;
    expectedCycle.approximationStartEpochDay = 95;
    expectedCycle.openedAt = atTen(90);
    expectedCycle.closedAt = 7;
    expectedCycle.closeReason = LedgerCloseReason::CLEARED;
    expectedCycle.historyCompleteness = LedgerHistoryCompleteness::PARTIAL;
    expectedCycle.syncRevision = 2;
    expectedCycle.syncDirty = true;
    expectedCycle.lastSyncedAt = 3;
    EXPECT_EQ(compatible->stockCycle, expectedCycle);

    ASSERT_EQ(compatible->stockTransactions.size(), 2u);
    StockTransaction expectedBuy{.id = "t1",
                                 .operationId = "op-t1",
                                 .walletId = "w1",
                                 .secid = "1.510300",
                                 .positionCycleId = "fc1",
                                 .type = StockTransactionType::BUY};
    expectedBuy.stockId = "fund-row";
    expectedBuy.tradeDate = 101;
    expectedBuy.eventSequence = 1;
    expectedBuy.quantity = 200;
    expectedBuy.price = 3.6;
    expectedBuy.memo = "场内买入";
    expectedBuy.createdAt = 10;
    expectedBuy.updatedAt = 11;
    expectedBuy.syncRevision = 4;
    EXPECT_EQ(compatible->stockTransactions[0], expectedBuy);

    const StockTransaction& dividendFact = compatible->stockTransactions[1];
    EXPECT_EQ(dividendFact.type, StockTransactionType::CASH_DIVIDEND);
    EXPECT_EQ(dividendFact.tradeDate, 103);
    EXPECT_EQ(dividendFact.cashAmount, 12.5);
    EXPECT_EQ(dividendFact.perShare, 0.05);
    EXPECT_EQ(dividendFact.recordDate, 102);
    EXPECT_FALSE(dividendFact.quantity || dividendFact.price);
    EXPECT_EQ(A::Compatible{}.toString().rfind("Compatible(stockCycle=StockPositionCycle(", 0), 0u);
}

TEST(LegacyListedFundAdapter, UnprovableHistories)
{
    FundTransaction lateNav = fundBuy("t1", 101, 10, 3.0, 1);
    lateNav.navDate = 102;
    FundTransaction official = fundBuy("t1", 101, 10, 3.0, 1);
    official.navSource = NavSource::OFFICIAL_NAV;
    FundTransaction zeroPrice = fundBuy("t1", 101, 10, 0.0, 1);
    FundTransaction reinvest = trade("t2", LedgerTransactionType::DIVIDEND_REINVEST, 103, 5, 3.1, 2);
    reinvest.exDividendDate = 102;
    FundTransaction undatedReinvest = trade("t0", LedgerTransactionType::DIVIDEND_REINVEST, 0, 5, 3.1, 0);
    undatedReinvest.orderDate.reset();
    undatedReinvest.navDate.reset();
    FundPositionCycle anchored = fundCycle();
    anchored.approximationStartEpochDay = 88;
    FundPositionCycle undatedHolding = fundCycle("fc1", LedgerOpeningType::EXISTING_HOLDING);
    undatedHolding.openingShares = 100;
    undatedHolding.openedAt = 92 * kMsPerDay - 3'600'000; // 07:00 Beijing time on day 92

    struct Case {
        const char* name;
        FundPositionCycle cycle;
        std::vector<FundTransaction> transactions;
        std::string reason;
        std::int64_t affectedDay;
        bool cycleCarried;
        std::string facts;
    };
    const std::vector<Case> cases = {
        {"order day before the NAV day",
         fundCycle(),
         {lateNav},
         std::string(Codes::TRADE_DATE_UNPROVABLE),
         101,
         true,
         ""},
        {"trade on an unpriced day",
         fundCycle(),
         {fundBuy("t1", 99, 10, 3.0, 1)},
         std::string(Codes::TRADE_DATE_UNPROVABLE),
         99,
         true,
         ""},
        {"official NAV is not an execution price",
         fundCycle(),
         {official},
         std::string(Codes::OFFICIAL_NAV_NOT_EXECUTION),
         101,
         true,
         ""},
        {"zero price", fundCycle(), {zeroPrice}, std::string(Codes::TRADE_PRICE_UNPROVABLE), 101, true, ""},
        {"reinvestment after a provable buy",
         fundCycle(),
         {reinvest, fundBuy("t1", 101, 10, 3.0, 1)},
         std::string(Codes::DIVIDEND_REINVEST_UNSUPPORTED),
         102,
         true,
         "t1@101#1 "},
        {"undated reinvestment comes last and falls back to the cycle's day",
         anchored,
         {undatedReinvest, fundBuy("t1", 101, 10, 3.0, 1)},
         std::string(Codes::DIVIDEND_REINVEST_UNSUPPORTED),
         88,
         true,
         "t1@101#1 "},
        {"dividend without amount",
         fundCycle(),
         {fundDividend("t3", 104, std::nullopt, 1)},
         std::string(Codes::DIVIDEND_UNPROVABLE),
         104,
         true,
         ""},
        {"dividend without ex day",
         fundCycle(),
         {fundBuy("t1", 101, 10, 3.0, 1), fundDividend("t3", {}, 5.0, 2)},
         std::string(Codes::DIVIDEND_UNPROVABLE),
         90,
         true,
         "t1@101#1 "},
        {"holding baseline without dates",
         undatedHolding,
         {fundBuy("t1", 101, 10, 3.0, 1)},
         std::string(Codes::BASELINE_UNPROVABLE),
         92,
         false,
         "t1@101#1 "},
    };
    for (const auto& c : cases) {
        const auto result = A::adapt(c.cycle, c.transactions, kPriced, "1.510300");
        const auto* unknown = std::get_if<A::Unknown>(&result);
        ASSERT_TRUE(unknown) << c.name;
        EXPECT_EQ(unknown->reasonCode, c.reason) << c.name;
        EXPECT_EQ(unknown->affectedFromEpochDay, c.affectedDay) << c.name;
        EXPECT_EQ(unknown->provableCycle.has_value(), c.cycleCarried) << c.name;
        EXPECT_EQ(factList(unknown->provableTransactions), c.facts) << c.name;
    }
}

TEST(LegacyListedFundAdapter, SequencesAndOrder)
{
    FundTransaction removed = fundSell("t9", 101, 1000, 3.0, 0);
    removed.deletedAt = 5;
    const std::vector<FundTransaction> transactions = {fundSell("t3", 102, 10, 3.2, 30),
                                                       fundBuy("t2", 101, 10, 3.1, 20), fundBuy("t1", 101, 10, 3.0, 10),
                                                       removed, fundDividend("t4", 102, 1.0, 5)};
    const auto result = A::adapt(fundCycle(), transactions, kPriced, "1.510300");
    ASSERT_TRUE(std::holds_alternative<A::Compatible>(result));
    EXPECT_EQ(factList(std::get<A::Compatible>(result).stockTransactions), "t1@101#1 t2@101#2 t4@102#1 t3@102#2 ");

    EXPECT_TRUE(std::get<A::Compatible>(A::adapt(fundCycle(), {}, kPriced, "1.510300")).stockTransactions.empty());
}

TEST(LegacyListedFundAdapter, RealizedSpreadByCycle)
{
    const std::vector<FundPositionCycle> cycles = {fundCycle("fc1"), fundCycle("fc2")};
    const std::vector<FundTransaction> transactions = {fundBuy("a1", 101, 100, 3.0, 1, "fc1"),
                                                       fundSell("a2", 102, 40, 3.5, 2, "fc1"),
                                                       fundBuy("b1", 103, 10, 2.0, 3, "fc2")};
    const auto spreads = A::realizedSpreadByCycle(cycles, transactions, kPriced, "1.510300", identity);
    ASSERT_TRUE(spreads);
    EXPECT_EQ(*spreads, (std::map<std::string, double>{{"fc1", 20.0}, {"fc2", 0.0}}));

    FundTransaction official = fundBuy("b2", 104, 10, 2.0, 4, "fc2");
    official.navSource = NavSource::OFFICIAL_NAV;
    auto withOfficial = transactions;
    withOfficial.push_back(official);
    EXPECT_FALSE(A::realizedSpreadByCycle(cycles, withOfficial, kPriced, "1.510300", identity));

    // A deleted official-NAV trade is not looked at.
    withOfficial.back().deletedAt = 1;
    EXPECT_TRUE(A::realizedSpreadByCycle(cycles, withOfficial, kPriced, "1.510300", identity));

    const ExecutionPriceNormalizer nothing = [](std::int64_t, double) { return std::optional<double>(); };
    EXPECT_FALSE(A::realizedSpreadByCycle(cycles, transactions, kPriced, "1.510300", nothing));
}
