#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace lkx::performance;
using namespace lkx::performance::fixtures;
using lkx::ledger::HoldingPricingVenue;
using lkx::ledger::LedgerCloseReason;
using lkx::ledger::LedgerOpeningType;
using lkx::ledger::NavSource;
using ListedFundInput = FundDailyProfitReport::ListedFundInput;

namespace {

const std::string kSecid = "1.510300";

double closeOn(std::int64_t day)
{
    return 2.0 + 0.01 * static_cast<double>(day - 100);
}

double navOn(std::int64_t day)
{
    return 1.0 + 0.01 * static_cast<double>(day - 100);
}

// Closes and NAVs on days 100..110, window 100..110, an identity normaliser.
ListedFundInput baseInput()
{
    ListedFundInput in;
    in.walletId = "w1";
    in.normalizedInstrumentId = kSecid;
    in.windowFromEpochDay = 100;
    in.windowToEpochDay = 110;
    in.closeDays = daysBetween(100, 110);
    in.navDays = in.closeDays;
    for (std::int64_t d : in.closeDays) {
        in.closeByDay[d] = closeOn(d);
        in.navByDay[d] = navOn(d);
    }
    in.normalizeExecutionPrice = [](std::int64_t, double raw) { return std::optional<double>(raw); };
    return in;
}

lkx::ledger::FundPositionCycle fundCycle(std::string id, HoldingPricingVenue venue)
{
    auto c = cycle(std::move(id), "510300");
    c.pricingVenue = venue;
    return c;
}

lkx::ledger::FundTransaction listedBuy(std::string id, std::string cycleId, std::int64_t day, double shares,
                                       double price)
{
    auto t = pricedBuy(std::move(id), std::move(cycleId), day, shares, price);
    t.fundCode = "510300";
    t.orderDate = day;
    t.navSource = NavSource::USER_CONFIRMED;
    return t;
}

const auto& report = FundDailyProfitReport::shared();

std::vector<std::string> reasonsOf(const FundDailyProfitReport::Row& row)
{
    return row.unknownReasons;
}

} // namespace

TEST(FundDailyProfitListedReport, InstrumentIdsNormaliseToTheSecidOfAListedFund)
{
    const struct {
        std::string raw;
        std::optional<std::string> expected;
    } cases[] = {
        {"510300", "1.510300"},           {"  510300\t", "1.510300"}, {"\u3000159915", "0.159915"},
        {"1.510300", "1.510300"},         {"0.510300", std::nullopt}, {"1.159915", std::nullopt},
        {"519001", std::nullopt},         {"000001", std::nullopt},   {"SH.510300", std::nullopt},
        {"51030", std::nullopt},          {"5103001", std::nullopt},  {"588000", "1.588000"},
        {"180101", "0.180101"},           {"", std::nullopt},         {"2.510300", std::nullopt},
        {"51030\uff15", "1.51030\uff15"}, // a full-width digit is a decimal digit too
    };
    for (const auto& c : cases)
        EXPECT_EQ(FundDailyProfitReport::normalizeListedInstrumentId(c.raw), c.expected) << c.raw;
    EXPECT_EQ(FundDailyProfitReport::fundTransactionId(buy("t1", "c", 1, 1)), "fund:t1");
    EXPECT_EQ(FundDailyProfitReport::stockTransactionId(stockFact("f1", "c", kSecid, StockTransactionType::BUY, 1)),
              "stock:f1");
}

TEST(FundDailyProfitListedReport, AnInstrumentThatMatchesNothingGivesAnEmptyCompleteNavReport)
{
    auto in = baseInput();
    in.normalizedInstrumentId = " 0.159999 ";
    in.fundCycles = {fundCycle("c1", HoldingPricingVenue::OTC)};
    in.stockCycles = {stockCycle("s1", kSecid)};
    const auto r = report.forListedFund(in);
    EXPECT_EQ(r.instrumentId, "0.159999");
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.pricingKind, DailyProfitPricingKind::NAV);
    EXPECT_EQ(r.lifetimeProfit, 0.0);
    EXPECT_TRUE(r.lifetimeComplete);
    EXPECT_FALSE(r.lifetimeSummary);
}

TEST(FundDailyProfitListedReport, AnUnnormalisableIdStillTakesTheFundCyclesOfItsCode)
{
    auto in = baseInput();
    in.normalizedInstrumentId = "0.510300";
    in.fundCycles = {fundCycle("c1", HoldingPricingVenue::OTC)};
    in.fundTransactions = {listedBuy("b1", "c1", 102, 100, navOn(102))};
    in.stockCycles = {stockCycle("s1", kSecid)};
    in.stockTransactions = {stockTrade("f1", "s1", kSecid, StockTransactionType::BUY, 101, 100, closeOn(101))};
    const auto r = report.forListedFund(in);
    EXPECT_EQ(r.instrumentId, "0.510300");
    EXPECT_EQ(r.pricingKind, DailyProfitPricingKind::NAV);
    for (const auto& row : r.rows)
        EXPECT_EQ(row.relatedCycleIds, (std::vector<std::string>{"fund:c1"}));
}

TEST(FundDailyProfitListedReport, BothLedgersContributeUnderPrefixedKeysAndAddUpDayByDay)
{
    auto in = baseInput();
    in.fundCycles = {fundCycle("c1", HoldingPricingVenue::OTC), fundCycle("other", HoldingPricingVenue::OTC)};
    in.fundCycles[1].walletId = "w2";
    in.fundTransactions = {listedBuy("b1", "c1", 102, 100, navOn(102))};
    in.stockCycles = {stockCycle("s1", "510300"), stockCycle("s2", "1.510500")};
    in.stockTransactions = {stockTrade("f1", "s1", "510300", StockTransactionType::BUY, 101, 100, closeOn(101)),
                            stockTrade("f2", "s2", "1.510500", StockTransactionType::BUY, 101, 100, 1.0)};
    const auto r = report.forListedFund(in);
    EXPECT_EQ(r.instrumentId, kSecid);
    EXPECT_EQ(r.pricingKind, DailyProfitPricingKind::CLOSE);

    const auto* both = rowOf(r, 103);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->pricingKind, DailyProfitPricingKind::CLOSE);
    EXPECT_EQ(both->pricingValue, closeOn(103));
    EXPECT_EQ(both->relatedCycleIds, (std::vector<std::string>{"fund:c1", "stock:s1"}));
    EXPECT_DOUBLE_EQ(*both->todayProfit, 2.0); // 1.00 from each ledger
    EXPECT_EQ(rowOf(r, 101)->relatedTransactionIds, (std::vector<std::string>{"stock:f1"}));
    EXPECT_EQ(rowOf(r, 102)->relatedTransactionIds, (std::vector<std::string>{"fund:b1"}));
    EXPECT_DOUBLE_EQ(*rowOf(r, 101)->todayProfit, 0.0);

    // NAV part 110 - 102, close part 100 x (2.10 - 2.01).
    EXPECT_EQ(r.lifetimeProfit, 17.0);
    EXPECT_TRUE(r.lifetimeComplete);
    EXPECT_DOUBLE_EQ(r.summary.knownProfit, 17.0);
}

TEST(FundDailyProfitListedReport, AnExchangePricedFundCycleIsAdaptedOrMarkedFromItsFirstUnprovableFact)
{
    auto in = baseInput();
    in.fundCycles = {fundCycle("e1", HoldingPricingVenue::EXCHANGE)};
    in.fundTransactions = {listedBuy("b1", "e1", 101, 100, closeOn(101))};
    const auto adapted = report.forListedFund(in);
    EXPECT_EQ(adapted.pricingKind, DailyProfitPricingKind::CLOSE);
    EXPECT_EQ(rowOf(adapted, 105)->relatedCycleIds, (std::vector<std::string>{"fund:e1"}));
    EXPECT_EQ(rowOf(adapted, 101)->relatedTransactionIds, (std::vector<std::string>{"fund:b1"}));
    EXPECT_DOUBLE_EQ(adapted.summary.knownProfit, 9.0);
    EXPECT_EQ(adapted.lifetimeProfit, 9.0);

    // Raw execution prices without a normaliser: the cycle's days are unknown; so is the lifetime,
    // which cannot value the raw prices either.
    auto noNormalizer = in;
    noNormalizer.normalizeExecutionPrice = nullptr;
    const auto missing = report.forListedFund(noNormalizer);
    EXPECT_EQ(missing.rows.size(), 10u);
    EXPECT_EQ(reasonsOf(missing.rows.front()), (std::vector<std::string>{"NORMALIZATION_MISSING"}));
    EXPECT_FALSE(missing.lifetimeProfit);
    EXPECT_FALSE(missing.lifetimeComplete);

    // A sell priced at the official NAV proves nothing about the execution price.
    auto official = listedBuy("s1", "e1", 106, 50, navOn(106));
    official.type = lkx::ledger::LedgerTransactionType::SELL;
    official.navSource = NavSource::OFFICIAL_NAV;
    in.fundTransactions.push_back(official);
    const auto tail = report.forListedFund(in);
    EXPECT_DOUBLE_EQ(*rowOf(tail, 105)->todayProfit, 1.0);
    for (std::int64_t d = 106; d <= 110; ++d)
        EXPECT_EQ(reasonsOf(*rowOf(tail, d)), (std::vector<std::string>{"LEGACY_OFFICIAL_NAV_NOT_EXECUTION"})) << d;
    EXPECT_FALSE(tail.lifetimeComplete);
    EXPECT_FALSE(tail.lifetimeProfit);
}

TEST(FundDailyProfitListedReport, UnknownVenuesAndUnresolvedIntervalsMakeTheLifetimeIncomplete)
{
    auto in = baseInput();
    in.fundCycles = {fundCycle("u1", HoldingPricingVenue::UNKNOWN)};
    in.fundTransactions = {listedBuy("b1", "u1", 104, 100, navOn(104))};
    const auto venue = report.forListedFund(in);
    ASSERT_EQ(venue.rows.size(), 7u); // the window days from the cycle's start
    EXPECT_EQ(reasonsOf(venue.rows.back()), (std::vector<std::string>{"VENUE_UNKNOWN"}));
    EXPECT_FALSE(venue.lifetimeComplete);

    auto unresolved = baseInput();
    unresolved.fundCycles = {fundCycle("x1", HoldingPricingVenue::OTC)}; // no purchase, no start day
    const auto r = report.forListedFund(unresolved);
    ASSERT_EQ(r.rows.size(), 11u);
    EXPECT_EQ(reasonsOf(r.rows.front()), (std::vector<std::string>{"CYCLE_INTERVAL_UNRESOLVED"}));
    EXPECT_FALSE(r.lifetimeProfit);
    EXPECT_FALSE(r.lifetimeComplete);
}

TEST(FundDailyProfitListedReport, StockCyclesTakeThePriorCloseTheAnchorAndTheNormaliserRule)
{
    auto in = baseInput();
    in.windowFromEpochDay = 105;
    in.stockCycles = {stockCycle("s1", kSecid)};
    in.stockTransactions = {stockTrade("f1", "s1", kSecid, StockTransactionType::BUY, 101, 100, closeOn(101))};
    // The close of day 104 is the prior close of the first day in the window.
    EXPECT_DOUBLE_EQ(*rowOf(report.forListedFund(in), 105)->todayProfit, 1.0);

    in.closeDays = daysBetween(105, 110);
    in.leadingAnchorClose = closeOn(103);
    EXPECT_DOUBLE_EQ(*rowOf(report.forListedFund(in), 105)->todayProfit, 2.0);
    in.leadingAnchorClose.reset();
    EXPECT_EQ(reasonsOf(*rowOf(report.forListedFund(in), 105)), (std::vector<std::string>{"MISSING_PRIOR_ANCHOR"}));

    // Raw execution prices need the normaliser, unless the fact is deleted or already adjusted.
    in = baseInput();
    in.normalizeExecutionPrice = nullptr;
    in.stockCycles = {stockCycle("s1", kSecid)};
    auto raw = stockTrade("f2", "s1", kSecid, StockTransactionType::BUY, 103, 10, 2.0,
                          lkx::ledger::stock::StockPriceBasis::RAW_EXECUTION, 2);
    in.stockTransactions = {stockTrade("f1", "s1", kSecid, StockTransactionType::BUY, 101, 100, closeOn(101)), raw};
    EXPECT_EQ(reasonsOf(report.forListedFund(in).rows.front()), (std::vector<std::string>{"NORMALIZATION_MISSING"}));
    in.stockTransactions[1].deletedAt = 1;
    EXPECT_TRUE(report.forListedFund(in).summary.isProfitComplete);
    in.stockTransactions[1].deletedAt.reset();
    in.stockTransactions[1].priceBasis = lkx::ledger::stock::StockPriceBasis::QFQ_NORMALIZED;
    EXPECT_TRUE(report.forListedFund(in).summary.isProfitComplete);

    // An approximate opening inside the window starts at the first close day, never fresh.
    in = baseInput();
    in.closeDays = daysBetween(103, 110);
    auto approx = stockCycle("a1", kSecid);
    approx.openingType = LedgerOpeningType::EXISTING_HOLDING;
    approx.openingShares = 100;
    approx.openingCostPrice = 1.5;
    approx.openingCostAmount = 150;
    approx.approximationStartEpochDay = 101;
    in.stockCycles = {approx};
    const auto anchored = report.forListedFund(in);
    EXPECT_EQ(anchored.rows.back().epochDay, 103);
    EXPECT_EQ(reasonsOf(anchored.rows.back()), (std::vector<std::string>{"MISSING_PRIOR_ANCHOR"}));
    EXPECT_EQ(anchored.approximation, (FundDailyProfitReport::Approximation{1, 101, true}));
}

TEST(FundDailyProfitListedReport, ClosedAndDeletedStockCyclesAndTheLatestCloseDecideTheLifetime)
{
    auto in = baseInput();
    auto closed = stockCycle("s1", kSecid);
    closed.closedAt = beijingMs(102, 20);
    closed.closeReason = LedgerCloseReason::CLEARED;
    auto deleted = stockCycle("gone", kSecid);
    deleted.deletedAt = 1;
    in.stockCycles = {closed, deleted};
    in.stockTransactions = {stockTrade("f1", "s1", kSecid, StockTransactionType::BUY, 100, 100, 2.0),
                            stockTrade("f2", "s1", kSecid, StockTransactionType::SELL, 102, 100, 2.05),
                            stockTrade("g1", "gone", kSecid, StockTransactionType::BUY, 100, 100, 1.0)};
    in.windowFromEpochDay = 105;
    const auto r = report.forListedFund(in);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.pricingKind, DailyProfitPricingKind::CLOSE); // the empty projection still counts
    EXPECT_EQ(r.lifetimeProfit, 5.0);
    EXPECT_TRUE(r.lifetimeComplete);

    // An open cycle is valued at the latest close of the input, also after the window.
    auto open = baseInput();
    open.windowToEpochDay = 104;
    open.stockCycles = {stockCycle("s1", kSecid)};
    open.stockTransactions = {stockTrade("f1", "s1", kSecid, StockTransactionType::BUY, 100, 100, 2.0)};
    EXPECT_EQ(report.forListedFund(open).lifetimeProfit, 10.0);
    open.closeByDay.erase(110);
    EXPECT_FALSE(report.forListedFund(open).lifetimeComplete);
}

TEST(FundDailyProfitListedReport, CloseChangeRatesChainOverDaysWithoutAClose)
{
    auto in = baseInput();
    in.closeDays = {103, 101, 102, 101};
    in.closeByDay = {{101, 2.0}, {103, 2.2}};
    in.leadingAnchorClose = 0.0;
    in.stockCycles = {stockCycle("s1", kSecid)};
    in.stockTransactions = {stockTrade("f1", "s1", kSecid, StockTransactionType::BUY, 101, 1, 2.0)};
    in.windowToEpochDay = 103;
    const auto r = report.forListedFund(in);
    EXPECT_FALSE(rowOf(r, 101)->dailyChangeRate);
    EXPECT_NEAR(*rowOf(r, 103)->dailyChangeRate, 10.0, 1e-9);

    in.leadingAnchorClose = 1.6;
    EXPECT_NEAR(*rowOf(report.forListedFund(in), 101)->dailyChangeRate, 25.0, 1e-9);
}

TEST(FundDailyProfitListedReport, OnlyFailuresOfTheLedgerDataStayInsideTheirCycle)
{
    // A sell of more than is held: the projector refuses it; that cycle is unknown, the other counts.
    auto in = baseInput();
    in.fundCycles = {fundCycle("c1", HoldingPricingVenue::OTC)};
    in.fundTransactions = {listedBuy("b1", "c1", 102, 100, navOn(102))};
    in.stockCycles = {stockCycle("s1", kSecid)};
    in.stockTransactions = {stockTrade("f1", "s1", kSecid, StockTransactionType::BUY, 101, 100, 2.0),
                            stockTrade("f2", "s1", kSecid, StockTransactionType::SELL, 104, 300, 2.0)};
    const auto r = report.forListedFund(in);
    EXPECT_EQ(reasonsOf(*rowOf(r, 101)), (std::vector<std::string>{"LEDGER_FACT_INVALID"}));
    EXPECT_EQ(rowOf(r, 103)->relatedCycleIds, (std::vector<std::string>{"fund:c1", "stock:s1"}));
    EXPECT_FALSE(r.lifetimeComplete);

    // Anything else (a cancellation, running out of memory) is not about the data and reaches the caller.
    struct Cancelled {};
    in.stockTransactions.pop_back();
    in.stockTransactions[0].priceBasis = lkx::ledger::stock::StockPriceBasis::RAW_EXECUTION;
    in.normalizeExecutionPrice = [](std::int64_t, double) -> std::optional<double> { throw Cancelled{}; };
    EXPECT_THROW(report.forListedFund(in), Cancelled);
    in.normalizeExecutionPrice = [](std::int64_t, double) -> std::optional<double> { throw std::bad_alloc(); };
    EXPECT_THROW(report.forListedFund(in), std::bad_alloc);
}

TEST(FundDailyProfitListedReport, AnAnchorBeforeTheWindowKeepsTheWindowStartAndStrayFactsAreIgnored)
{
    auto in = baseInput();
    auto approx = stockCycle("a1", kSecid);
    approx.openingType = LedgerOpeningType::EXISTING_HOLDING;
    approx.openingShares = 100;
    approx.openingCostPrice = 1.5;
    approx.openingCostAmount = 150;
    approx.approximationStartEpochDay = 95;
    in.stockCycles = {approx};
    in.leadingAnchorClose = 1.99;
    // A fact naming no matched cycle, and a fund transaction of a cycle of another fund.
    in.stockTransactions = {stockTrade("stray", "zzz", kSecid, StockTransactionType::BUY, 103, 10, 2.0)};
    auto otherFund = listedBuy("x1", "c9", 103, 10, 1.0);
    otherFund.fundCode = "159915";
    in.fundTransactions = {otherFund};
    const auto r = report.forListedFund(in);
    ASSERT_EQ(r.rows.size(), 11u);
    EXPECT_DOUBLE_EQ(*rowOf(r, 100)->todayProfit, 1.0); // 100 x (2.00 - 1.99)
    EXPECT_TRUE(rowOf(r, 103)->relatedTransactionIds.empty());
    EXPECT_EQ(r.approximation, (FundDailyProfitReport::Approximation{1, 95, true}));
    EXPECT_EQ(r.lifetimeProfit, 60.0); // 100 x 2.10 - 150
}
