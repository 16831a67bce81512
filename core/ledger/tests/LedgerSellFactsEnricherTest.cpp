#include "core/ledger/LedgerSellFactsEnricher.h"

#include "core/ledger/FifoAllocator.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <random>

using namespace lkx::ledger;

namespace {

FundPositionCycle cycle(double openingShares = 0.0, std::optional<double> openingCostAmount = std::nullopt)
{
    return fixtures::openingCycle(openingShares, openingCostAmount, 100);
}

FundTransaction buy(std::string id, double shares, double gross, std::int64_t day, std::int64_t createdAt = 0)
{
    FundTransaction t = fixtures::confirmedTx(std::move(id), LedgerTransactionType::BUY, day, createdAt);
    t.shares = shares;
    t.grossAmount = gross;
    return t;
}

FundTransaction sale(std::string id, double shares, double nav, std::int64_t day, std::optional<double> fee = 1.0,
                     std::int64_t createdAt = 1000)
{
    FundTransaction t = buy(std::move(id), shares, 0.0, day, createdAt);
    t.type = LedgerTransactionType::SELL;
    t.grossAmount.reset();
    t.confirmedNav = nav;
    t.fee = fee;
    t.feeSource = fee ? FeeSource::USER_CONFIRMED : FeeSource::NONE;
    t.sharesSource = SharesSource::USER_CONFIRMED;
    return t;
}

} // namespace

TEST(LedgerSellFactsEnricher, NonSalesAndIncompleteSalesComeBackUnchanged)
{
    const std::vector<FundTransaction> history{buy("b1", 100.0, 100.0, 100)};
    auto reinvest = buy("r1", 0.0, 0.0, 101);
    reinvest.type = LedgerTransactionType::DIVIDEND_REINVEST;
    reinvest.addedShares = 3.0;
    auto cash = buy("d1", 0.0, 0.0, 101);
    cash.type = LedgerTransactionType::CASH_DIVIDEND;
    auto noShares = sale("s1", 10.0, 1.2, 105);
    noShares.shares.reset();
    auto noNav = sale("s2", 10.0, 1.2, 105);
    noNav.confirmedNav.reset();
    for (const auto& t : {buy("b2", 5.0, 5.0, 101), reinvest, cash, noShares, noNav})
        EXPECT_EQ(LedgerSellFactsEnricher::enrich(t, cycle(), history), t) << t.id;
}

TEST(LedgerSellFactsEnricher, FillsSlicesProceedsAndProfit)
{
    const std::vector<FundTransaction> history{buy("b1", 1000.0, 1000.0, 100)};
    auto s = sale("s1", 400.0, 1.2345, 110, 2.5);
    s.updatedAt = 77;
    const auto out = LedgerSellFactsEnricher::enrich(s, cycle(), history);
    EXPECT_EQ(out.grossRedemptionAmount, 493.8);
    EXPECT_EQ(out.netProceeds, 491.3);
    EXPECT_EQ(out.netProceedsSource, NetProceedsSource::SYSTEM_CALCULATED);
    EXPECT_EQ(out.realizedProfit, 91.3);
    ASSERT_EQ(out.fifoAllocations.size(), 1u);
    // No bands are consulted: the user's fee sits on the last slice; fee and its source stay.
    EXPECT_EQ(out.fifoAllocations[0], (FifoAllocation{FifoSourceType::BUY, "b1", 400.0, 100, 11, std::nullopt, 2.5}));
    EXPECT_EQ(out.fee, 2.5);
    EXPECT_EQ(out.feeSource, FeeSource::USER_CONFIRMED);
    EXPECT_EQ(out.updatedAt, 77);
    // Enriching again over the same history gives the same sale.
    EXPECT_EQ(LedgerSellFactsEnricher::enrich(out, cycle(), history), out);
}

TEST(LedgerSellFactsEnricher, NetProceedsSources)
{
    const std::vector<FundTransaction> history{buy("b1", 1000.0, 1000.0, 100)};
    struct Case {
        std::optional<double> net;
        NetProceedsSource source;
        std::optional<double> fee;
        std::optional<double> expectedNet;
        NetProceedsSource expectedSource;
        std::optional<double> profit;
    } cases[] = {
        {480.004, NetProceedsSource::USER_CONFIRMED, 2.0, 480.0, NetProceedsSource::USER_CONFIRMED, 80.0},
        {480.0, NetProceedsSource::NONE, 2.0, 480.0, NetProceedsSource::USER_CONFIRMED, 80.0},
        {480.0, NetProceedsSource::SYSTEM_CALCULATED, 2.0, 491.8, NetProceedsSource::SYSTEM_CALCULATED, 91.8},
        {std::nullopt, NetProceedsSource::NONE, 2.0, 491.8, NetProceedsSource::SYSTEM_CALCULATED, 91.8},
        {std::nullopt, NetProceedsSource::NONE, std::nullopt, std::nullopt, NetProceedsSource::NONE, std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = sale("s1", 400.0, 1.2345, 110, c.fee);
        s.netProceeds = c.net;
        s.netProceedsSource = c.source;
        const auto out = LedgerSellFactsEnricher::enrich(s, cycle(), history);
        EXPECT_EQ(out.netProceeds, c.expectedNet);
        EXPECT_EQ(out.netProceedsSource, c.expectedSource);
        EXPECT_EQ(out.realizedProfit, c.profit);
        EXPECT_EQ(out.grossRedemptionAmount, 493.8);
        EXPECT_EQ(out.fifoAllocations.size(), 1u);
    }
}

TEST(LedgerSellFactsEnricher, UnknownCostGivesNoProfit)
{
    const auto out = LedgerSellFactsEnricher::enrich(sale("s1", 10.0, 1.5, 110), cycle(100.0), {});
    EXPECT_EQ(out.netProceeds, 14.0);
    EXPECT_FALSE(out.realizedProfit);
    ASSERT_EQ(out.fifoAllocations.size(), 1u);
    EXPECT_EQ(out.fifoAllocations[0].sourceType, FifoSourceType::OPENING);
}

TEST(LedgerSellFactsEnricher, FeeRuleLabelsFollowBatchAndHoldingPeriod)
{
    const std::vector<FundTransaction> history{buy("b1", 50.0, 50.0, 100), buy("b2", 50.0, 50.0, 101)};
    auto s = sale("s1", 80.0, 1.0, 110);
    s.fifoAllocations = {{FifoSourceType::BUY, "b1", 50.0, 100, 11, "old label", 0.0},
                         {FifoSourceType::BUY, "b1", 50.0, 100, 11, "later label", 0.0},
                         {FifoSourceType::BUY, "b2", 30.0, 101, 99, "other period", 0.0},
                         {FifoSourceType::BUY, "b9", 30.0, 101, 10, "gone", 0.0}};
    const auto out = LedgerSellFactsEnricher::enrich(s, cycle(), history);
    ASSERT_EQ(out.fifoAllocations.size(), 2u);
    EXPECT_EQ(out.fifoAllocations[0].feeRule, "later label");
    EXPECT_FALSE(out.fifoAllocations[1].feeRule); // b2|10 was never labelled
}

TEST(LedgerSellFactsEnricher, OversellPassesToTheCaller)
{
    try {
        LedgerSellFactsEnricher::enrich(sale("s1", 150.0, 1.0, 110), cycle(), {buy("b1", 100.0, 100.0, 100)});
        FAIL();
    } catch (const LedgerError& e) {
        EXPECT_EQ(e.code(), LedgerError::kOversold);
        EXPECT_EQ(e.message(), "sellShares=150.0 exceeds available=100.0");
    }
}

// The profit stored on a sale is the one the replay books for it: charged at the unrounded
// average cost, not at the 4-decimal average price shown to the user.
TEST(LedgerSellFactsEnricher, StoredProfitIsTheReplaysProfit)
{
    // 300 shares for 1000.00: average 3.3333... (shown 3.3333). 299 sold for 1100.00 net.
    const std::vector<FundTransaction> history{buy("b1", 300.0, 1000.0, 100)};
    auto s = sale("s1", 299.0, 3.7, 110);
    s.netProceeds = 1100.0;
    s.netProceedsSource = NetProceedsSource::USER_CONFIRMED;
    const auto out = LedgerSellFactsEnricher::enrich(s, cycle(), history);
    // 1100.00 - money(299 x 3.3333...) = 1100.00 - 996.67; the rounded price would give 103.34.
    EXPECT_EQ(out.realizedProfit, 103.33);
    auto all = history;
    all.push_back(out);
    EXPECT_EQ(LedgerReplayEngine::replay(cycle(), all).realizedSellProfit, 103.33);
}

TEST(LedgerSellFactsEnricher, BackdatedSaleIsPricedAtItsPlaceInTheHistory)
{
    // A purchase confirmed after the sale does not change the sale's cost.
    const std::vector<FundTransaction> history{buy("b1", 100.0, 100.0, 100), buy("b2", 100.0, 300.0, 120)};
    auto s = sale("s1", 50.0, 2.0, 110, 0.0);
    const auto out = LedgerSellFactsEnricher::enrich(s, cycle(), history);
    EXPECT_EQ(out.realizedProfit, 50.0);
    auto all = history;
    all.push_back(out);
    EXPECT_EQ(LedgerReplayEngine::replay(cycle(), all).realizedSellProfit, 50.0);
}

// Sales confirmed one after another: each stored profit is what the replay books for it, so the
// cycle's total equals the sum of the sales' own profits.
TEST(LedgerSellFactsEnricher, PropertyStoredProfitsAddUpToTheReplayTotal)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pct(1, 100);
    std::uniform_int_distribution<int> units(1'000, 9'000'000);
    for (int round = 0; round < 150; ++round) {
        std::vector<FundTransaction> history;
        double held = 0.0;
        std::int64_t day = 100;
        for (int i = 0; i < 15; ++i) {
            const std::string id = "t" + std::to_string(i);
            ++day;
            if (held < 1.0 || pct(rng) <= 50) {
                const double shares = units(rng) / 10'000.0;
                history.push_back(buy(id, shares, units(rng) / 100.0, day, i));
                held = LedgerRounding::shares(held + shares);
                continue;
            }
            const double shares = std::floor(held * pct(rng)) / 100.0;
            auto s = sale(id, shares, 0.5 + pct(rng) / 50.0, day, pct(rng) / 10.0, i);
            s = LedgerSellFactsEnricher::enrich(s, cycle(), history);
            history.push_back(s);
            held = LedgerRounding::shares(held - shares);
        }
        double stored = 0.0;
        for (const auto& t : history)
            if (t.realizedProfit)
                stored += *t.realizedProfit;
        const auto p = LedgerReplayEngine::replay(cycle(), history);
        ASSERT_TRUE(p.realizedSellProfit);
        EXPECT_EQ(LedgerRounding::money(stored), *p.realizedSellProfit) << "round " << round;
    }
}
