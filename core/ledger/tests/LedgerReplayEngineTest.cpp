#include "core/ledger/LedgerReplayEngine.h"

#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerReplayPlanner.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace lkx::ledger;

namespace {

FundPositionCycle cycle(double openingShares = 0.0, std::optional<double> openingCostAmount = std::nullopt)
{
    return fixtures::openingCycle(openingShares, openingCostAmount);
}

FundTransaction tx(std::string id, LedgerTransactionType type, std::optional<std::int64_t> day,
                   std::int64_t createdAt = 0)
{
    return fixtures::confirmedTx(std::move(id), type, day, createdAt);
}

FundTransaction buy(std::string id, double shares, std::optional<double> gross, std::optional<std::int64_t> day,
                    std::int64_t createdAt = 0)
{
    auto t = tx(std::move(id), LedgerTransactionType::BUY, day, createdAt);
    t.shares = shares;
    t.grossAmount = gross;
    return t;
}

FundTransaction sell(std::string id, double shares, std::optional<double> net, std::optional<std::int64_t> day,
                     std::int64_t createdAt = 0)
{
    auto t = tx(std::move(id), LedgerTransactionType::SELL, day, createdAt);
    t.shares = shares;
    t.netProceeds = net;
    return t;
}

std::string oversold(const FundPositionCycle& c, const std::vector<FundTransaction>& txs)
{
    try {
        LedgerReplayEngine::replay(c, txs);
    } catch (const LedgerError& e) {
        EXPECT_EQ(e.code(), LedgerError::kOversold);
        return e.message();
    }
    return "";
}

} // namespace

TEST(LedgerReplayEngine, BaselineWithoutTransactions)
{
    const auto p = LedgerReplayEngine::replay(cycle(100.00004, 123.456), {});
    EXPECT_EQ(p.currentShares, 100.0);
    EXPECT_EQ(p.currentCostAmount, 123.46);
    EXPECT_EQ(p.averageCostPrice, 1.2346);
    EXPECT_EQ(p.realizedSellProfit, 0.0);
    EXPECT_EQ(p.cashDividendIncome, 0.0);
    EXPECT_FALSE(p.hasEvents);
    EXPECT_FALSE(p.costUnknown);
    EXPECT_EQ(p.cycle, cycle(100.00004, 123.456));
    EXPECT_EQ(p.toString().rfind("CycleProjection(cycle=FundPositionCycle(id=c1", 0), 0u);
}

TEST(LedgerReplayEngine, BuyAndSellAtAverageCost)
{
    const auto p = LedgerReplayEngine::replay(cycle(), {buy("b1", 1000.0, 1000.0, 10), sell("s1", 400.0, 480.0, 11)});
    EXPECT_EQ(p.currentShares, 600.0);
    EXPECT_EQ(p.currentCostAmount, 600.0);
    EXPECT_EQ(p.realizedSellProfit, 80.0);
    EXPECT_EQ(p.averageCostPrice, 1.0);
    EXPECT_TRUE(p.hasEvents);

    // Selling everything leaves a cost amount of 0 and no average; the cycle stays as it was.
    const auto all =
        LedgerReplayEngine::replay(cycle(), {buy("b1", 1000.0, 1000.0, 10), sell("s1", 1000.0, 990.0, 11)});
    EXPECT_EQ(all.currentShares, 0.0);
    EXPECT_EQ(all.currentCostAmount, 0.0);
    EXPECT_FALSE(all.averageCostPrice);
    EXPECT_EQ(all.realizedSellProfit, -10.0);
    EXPECT_FALSE(all.closed);
    auto closed = cycle();
    closed.closedAt = 5;
    EXPECT_TRUE(LedgerReplayEngine::replay(closed, {}).closed);
}

TEST(LedgerReplayEngine, UnknownCostAndProceeds)
{
    // Opened with shares but no cost: buys add no cost and every sale's profit is unknown.
    const auto unknown = LedgerReplayEngine::replay(cycle(100.0), {buy("b1", 10.0, 12.0, 1), sell("s1", 5.0, 6.0, 2)});
    EXPECT_TRUE(unknown.costUnknown);
    EXPECT_FALSE(unknown.currentCostAmount);
    EXPECT_FALSE(unknown.averageCostPrice);
    EXPECT_FALSE(unknown.realizedSellProfit);
    EXPECT_EQ(unknown.currentShares, 105.0);

    // Opened empty: the first buy sets the cost.
    const auto empty = LedgerReplayEngine::replay(cycle(0.0), {buy("b1", 800.0, 1000.0, 1)});
    EXPECT_FALSE(empty.costUnknown);
    EXPECT_EQ(empty.currentCostAmount, 1000.0);

    // A sale with a gross redemption but neither fee nor net: profit unknown, shares and cost reduced.
    auto s = sell("s1", 400.0, std::nullopt, 2);
    s.grossRedemptionAmount = 500.0;
    const auto noFee = LedgerReplayEngine::replay(cycle(), {buy("b1", 1000.0, 1000.0, 1), s});
    EXPECT_FALSE(noFee.realizedSellProfit);
    EXPECT_EQ(noFee.currentShares, 600.0);
    EXPECT_EQ(noFee.currentCostAmount, 600.0);

    // Net proceeds from gross and fee, or from shares x NAV and fee.
    s.fee = 2.5;
    EXPECT_EQ(LedgerReplayEngine::replay(cycle(), {buy("b1", 1000.0, 1000.0, 1), s}).realizedSellProfit, 97.5);
    auto byNav = sell("s2", 400.0, std::nullopt, 2);
    byNav.confirmedNav = 1.2345;
    byNav.fee = 1.0;
    EXPECT_EQ(LedgerReplayEngine::replay(cycle(), {buy("b1", 1000.0, 1000.0, 1), byNav}).realizedSellProfit, 92.8);
}

TEST(LedgerReplayEngine, DividendsAndForeignOrDeletedTransactions)
{
    auto reinvest = tx("r1", LedgerTransactionType::DIVIDEND_REINVEST, 3);
    reinvest.addedShares = 10.0;
    auto cash = tx("d1", LedgerTransactionType::CASH_DIVIDEND, 4);
    cash.cashDividendAmount = 12.345;
    auto emptyCash = tx("d2", LedgerTransactionType::CASH_DIVIDEND, 5);
    auto foreign = buy("x1", 50.0, 50.0, 1);
    foreign.positionCycleId = "c2";
    auto deleted = buy("x2", 50.0, 50.0, 1);
    deleted.deletedAt = 9;
    const auto p =
        LedgerReplayEngine::replay(cycle(), {buy("b1", 100.0, 100.0, 1), reinvest, cash, emptyCash, foreign, deleted});
    EXPECT_EQ(p.currentShares, 110.0);
    EXPECT_EQ(p.currentCostAmount, 100.0);
    EXPECT_EQ(p.averageCostPrice, 0.9091);
    EXPECT_EQ(p.cashDividendIncome, 12.35);

    EXPECT_TRUE(LedgerReplayEngine::replay(cycle(), {emptyCash}).hasEvents);
    EXPECT_FALSE(LedgerReplayEngine::replay(cycle(), {foreign, deleted}).hasEvents);
}

TEST(LedgerReplayEngine, OversellAtItsPlaceInTheOrder)
{
    EXPECT_EQ(oversold(cycle(100.0, 100.0), {sell("s1", 100.0000000005, std::nullopt, 1)}), "");
    EXPECT_EQ(
        LedgerReplayEngine::replay(cycle(100.0, 100.0), {sell("s1", 100.0000000005, std::nullopt, 1)}).currentShares,
        0.0);
    EXPECT_EQ(oversold(cycle(100.0, 100.0), {sell("s1", 100.00001, std::nullopt, 1)}),
              "sell shares=100.00001 exceeds available=100.0 (cycle=c1)");
    EXPECT_EQ(oversold(cycle(100.0, 100.0), {sell("s1", 120.5, 1.0, 1), buy("b1", 50.0, 50.0, 2)}),
              "sell shares=120.5 exceeds available=100.0 (cycle=c1)");
    // A buy confirmed earlier but listed later is applied first.
    EXPECT_EQ(oversold(cycle(100.0, 100.0), {sell("s1", 120.5, 1.0, 3), buy("b1", 50.0, 50.0, 2)}), "");
}

TEST(LedgerReplayEngine, ReplayOrder)
{
    const std::vector<FundTransaction> txs{buy("b", 1.0, 1.0, 5, 1), buy("a", 1.0, 1.0, 5, 1),
                                           buy("late", 1.0, 1.0, 6, 0), buy("early", 1.0, 1.0, 5, 0),
                                           buy("undated", 1.0, 1.0, std::nullopt, 99)};
    std::vector<std::string> ids;
    for (const auto& t : LedgerReplayEngine::sortTransactions(txs))
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"undated", "early", "a", "b", "late"}));
    // Nothing is filtered; equal keys keep their input order.
    auto twin = buy("a", 2.0, 1.0, 5, 1);
    twin.deletedAt = 1;
    const auto sorted = LedgerReplayEngine::sortTransactions({txs[1], twin});
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].shares, 1.0);
    EXPECT_EQ(sorted[1].shares, 2.0);
}

// The replay is a function of the set of transactions: every input order gives the same
// projection, and so does a second run.
TEST(LedgerReplayEngine, PropertyDeterministicAndIndependentOfInputOrder)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pct(1, 100);
    std::uniform_int_distribution<int> cents(1, 5'000'000);
    int replayed = 0;
    for (int round = 0; round < 300; ++round) {
        const auto c = pct(rng) <= 30 ? cycle(cents(rng) / 100.0,
                                              pct(rng) <= 50 ? std::optional<double>(cents(rng) / 100.0) : std::nullopt)
                                      : cycle();
        std::vector<FundTransaction> txs;
        double held = c.openingShares;
        for (int i = 0; i < 20; ++i) {
            const std::string id = "t" + std::to_string(i);
            const std::int64_t day = 100 + i / 2; // pairs share a day, ordered by creation and id
            const int kind = pct(rng);
            if (kind <= 45 || held < 1.0) {
                const double shares = cents(rng) / 10'000.0;
                txs.push_back(buy(id, shares, pct(rng) <= 90 ? std::optional<double>(cents(rng) / 100.0) : std::nullopt,
                                  day, pct(rng) % 3));
                held += shares;
            } else if (kind <= 85) {
                const double shares = std::floor(held * pct(rng)) / 100.0;
                auto s = sell(id, shares, std::nullopt, day, pct(rng) % 3);
                s.confirmedNav = 1.0 + pct(rng) / 100.0;
                if (pct(rng) <= 90)
                    s.fee = pct(rng) / 10.0;
                txs.push_back(s);
                held -= shares;
            } else if (kind <= 93) {
                auto r = tx(id, LedgerTransactionType::DIVIDEND_REINVEST, day, pct(rng) % 3);
                r.addedShares = pct(rng) / 7.0;
                held += *r.addedShares;
                txs.push_back(r);
            } else {
                auto d = tx(id, LedgerTransactionType::CASH_DIVIDEND, day, pct(rng) % 3);
                d.cashDividendAmount = pct(rng) / 3.0;
                txs.push_back(d);
            }
        }
        auto expected = [&]() -> std::string {
            try {
                return LedgerReplayEngine::replay(c, txs).toString();
            } catch (const LedgerError& e) {
                return e.toString();
            }
        };
        const std::string first = expected();
        replayed += first.rfind("CycleProjection", 0) == 0;
        EXPECT_EQ(expected(), first);
        for (int shuffle = 0; shuffle < 5; ++shuffle) {
            std::shuffle(txs.begin(), txs.end(), rng);
            EXPECT_EQ(expected(), first) << "round " << round;
        }
    }
    EXPECT_GT(replayed, 200);
}

TEST(LedgerReplayPlanner, Decisions)
{
    struct Case {
        bool cycleExists;
        bool navExists;
        bool otherFunds;
        bool stocks;
        LedgerReplayDecision decision;
    } cases[] = {
        {false, true, false, false, {false, "LEDGER_CYCLE_NOT_FOUND"}},
        {false, false, true, true, {false, "LEDGER_CYCLE_NOT_FOUND"}},
        {true, false, false, false, {false, "NAV_HISTORY_INCOMPLETE"}},
        {true, true, false, false, {true, std::nullopt}},
        {true, true, true, true, {true, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LedgerReplayPlanner::evaluate(c.cycleExists, c.navExists, c.otherFunds, c.stocks), c.decision);
    EXPECT_EQ(LedgerReplayPlanner::navHistoryFetchFailed(), (LedgerReplayDecision{false, "NAV_HISTORY_FETCH_FAILED"}));
    EXPECT_EQ(LedgerReplayPlanner::snapshotBackfillFailed(), (LedgerReplayDecision{false, "SNAPSHOT_BACKFILL_FAILED"}));
    EXPECT_EQ(LedgerReplayPlanner::ACCOUNT_REPLAY_REQUIRES_FULL_COMPOSITION,
              "ACCOUNT_REPLAY_REQUIRES_FULL_COMPOSITION");
    EXPECT_EQ(LedgerReplayDecision{}.toString(), "LedgerReplayDecision(canReplay=false, errorCode=null)");
}
