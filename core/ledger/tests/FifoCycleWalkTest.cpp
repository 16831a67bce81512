// The one-pass FIFO walk and the enrichment along it against the per-prefix calls they replace,
// on random histories: equal bit for bit, or the same refusal, or declined.
#include "core/ledger/FifoAllocator.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/LedgerSellFactsEnricher.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <variant>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;

namespace {

using Type = LedgerTransactionType;

// A result, or the refusal as code and message.
template <class T> using Outcome = std::variant<T, std::pair<std::string, std::string>>;

template <class T> Outcome<T> outcomeOf(const std::function<T()>& f)
{
    try {
        return f();
    } catch (const LedgerError& e) {
        return std::pair{e.code(), e.message()};
    }
}

struct History {
    FundPositionCycle cycle;
    std::vector<FundTransaction> txs;
};

// Buys, reinvestments, cash dividends and sells over a month with many same-day and same-instant
// ties; most sells carry the slices their confirmation gave them. `hostile` adds what only
// damaged data holds: undated and oversold sells, slices naming nothing, repeated ids, other
// cycles' and deleted transactions, odd share counts.
History randomHistory(std::mt19937& rng, bool hostile)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    History h;
    h.cycle = cycle("c1");
    h.cycle.openingDate = 100;
    if (pick(2) == 0) {
        h.cycle.openingShares = pick(2) == 0 ? 100.0 : (hostile ? 33.33335 : 33.3333);
        if (pick(3) != 0)
            h.cycle.openingCostAmount = 120.0;
    }
    double held = h.cycle.openingShares;
    const int n = pick(40);
    // Generated in replay order, so that the sells fit the holding.
    std::int64_t day = 100;
    std::int64_t createdAt = 0;
    for (int i = 0; i < n; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "t%03d", hostile && pick(25) == 0 && i > 0 ? pick(i) : i);
        day += pick(3) == 0 ? 1 : 0;
        createdAt += pick(2);
        const int kind = pick(20);
        FundTransaction t;
        if (kind < 9) {
            const double odd = hostile ? 0.12345 * (1 + pick(50)) : LedgerRounding::shares(0.1234 * (1 + pick(50)));
            const double shares = pick(4) == 0 ? odd : 10.0 * (1 + pick(20));
            t = buy(id, "c1", day - 1, shares, shares * 1.1);
            held += shares;
        } else if (kind < 11) {
            t = reinvest(id, "c1", day - 1, day - 2, 0.5 + pick(10), 3.0);
            held += *t.addedShares;
        } else if (kind < 12) {
            t = cashDividend(id, "c1", day - 1, 2.5);
        } else {
            double shares = held > 0 ? std::floor(held * (pick(10) + 1) / 11.0 * 10000) / 10000 : 0.0;
            if (hostile && pick(8) == 0)
                shares = held + 5;
            t = sell(id, "c1", day - 1, shares);
            t.confirmedNav = 1.0 + pick(100) * 0.01;
            if (pick(3) != 0)
                t.fee = 0.01 * pick(100);
            if (pick(4) == 0) {
                t.netProceeds = 10.0 * pick(30);
                t.netProceedsSource = NetProceedsSource::USER_CONFIRMED;
            }
            held = std::max(held - shares, 0.0);
        }
        t.confirmationDate = day;
        t.createdAt = createdAt;
        if (hostile && pick(20) == 0)
            t.confirmationDate.reset();
        if (hostile && pick(20) == 0)
            t.positionCycleId = "c2";
        if (hostile && pick(25) == 0)
            t.deletedAt = 5;
        h.txs.push_back(std::move(t));
    }
    std::stable_sort(h.txs.begin(), h.txs.end(), LedgerReplayEngine::replayOrderBefore);
    // Slices as the sells' confirmations gave them, against what came before each.
    std::vector<FundTransaction> before;
    for (auto& t : h.txs) {
        if (t.type == Type::SELL && pick(5) != 0) {
            try {
                t = LedgerSellFactsEnricher::enrich(t, h.cycle, before);
            } catch (const LedgerError&) {
            }
            if (hostile && pick(10) == 0 && !t.fifoAllocations.empty())
                t.fifoAllocations.back().sourceId = "nowhere";
        }
        before.push_back(t);
    }
    return h;
}

struct Tally {
    int compared = 0;
    int declined = 0;
};

// Walks the history as given and checks the batches and a probe sell after every step.
void checkWalk(const History& h, std::mt19937& rng, Tally& tally)
{
    FifoCycleWalk walk(h.cycle);
    std::vector<FundTransaction> prefix;
    const std::vector<RedemptionFeeRule> bands{{.minHoldingDays = 0, .maxHoldingDays = 7, .percent = 1.5},
                                               {.minHoldingDays = 7, .percent = 0.5}};
    try {
        for (const auto& t : h.txs) {
            walk.append(t);
            prefix.push_back(t);
            const auto batches = outcomeOf<std::vector<FifoSourceBatch>>(
                [&] { return FifoAllocator::availableBatches(h.cycle, prefix); });
            if (!std::holds_alternative<std::vector<FifoSourceBatch>>(batches))
                FAIL() << "the walk took a prefix whose batch build fails";
            EXPECT_EQ(walk.batches(), std::get<0>(batches));

            FifoAllocationInput probe;
            probe.batches = std::get<0>(batches);
            probe.sellShares = static_cast<double>(rng() % 400) * 0.5;
            probe.nav = 1.25;
            probe.sellConfirmationDate = 100 + static_cast<std::int64_t>(rng() % 30);
            probe.feeRules = rng() % 2 ? bands : std::vector<RedemptionFeeRule>{};
            if (rng() % 2)
                probe.userConfirmedFee = 0.5;
            probe.acceptSystemEstimate = rng() % 2;
            const auto expected = outcomeOf<SellAllocationResult>([&] { return FifoAllocator::allocate(probe); });
            const auto actual = outcomeOf<SellAllocationResult>([&] {
                return walk.allocate(probe.sellShares, probe.nav, probe.sellConfirmationDate, probe.feeRules,
                                     probe.userConfirmedFee, probe.acceptSystemEstimate);
            });
            EXPECT_EQ(actual, expected);
            ++tally.compared;
        }
    } catch (const FifoCycleWalk::Declined&) {
        ++tally.declined;
    }
}

// Enriches every sell along the walk, as a correction does, and against its whole prefix.
void checkEnrichment(const History& h, Tally& tally)
{
    FifoCycleWalk fifo(h.cycle);
    CycleReplayWalk replay(h.cycle);
    std::vector<FundTransaction> prefix;
    // The correction declines repeated ids: the prefix replay leaves out whatever shares a sale's id.
    std::set<std::string> ids;
    try {
        for (const auto& t : h.txs) {
            if (!ids.insert(t.id).second)
                throw FifoCycleWalk::Declined{};
            const auto expected =
                outcomeOf<FundTransaction>([&] { return LedgerSellFactsEnricher::enrich(t, h.cycle, prefix); });
            const auto actual =
                outcomeOf<FundTransaction>([&] { return LedgerSellFactsEnricher::enrich(t, fifo, replay); });
            EXPECT_EQ(actual, expected) << t;
            if (!std::holds_alternative<FundTransaction>(expected))
                return;
            ++tally.compared;
            prefix.push_back(std::get<0>(expected));
            fifo.append(prefix.back());
            if (prefix.back().positionCycleId == h.cycle.id && !prefix.back().isDeleted()) {
                try {
                    replay.apply(prefix.back());
                } catch (const LedgerError&) {
                }
            }
        }
    } catch (const FifoCycleWalk::Declined&) {
        ++tally.declined;
    }
}

} // namespace

TEST(FifoCycleWalk, MatchesTheBatchBuildOfEveryPrefixInReplayOrder)
{
    std::mt19937 rng(11);
    Tally clean;
    Tally hostile;
    for (int i = 0; i < 400; ++i)
        checkWalk(randomHistory(rng, false), rng, clean);
    for (int i = 0; i < 400; ++i)
        checkWalk(randomHistory(rng, true), rng, hostile);
    // Clean histories in replay order are the walk's home ground.
    EXPECT_GT(clean.compared, 4000);
    EXPECT_LT(clean.declined, 20);
    EXPECT_GT(hostile.compared, 1000);
}

TEST(FifoCycleWalk, MatchesTheBatchBuildInAnyOrderOrDeclines)
{
    std::mt19937 rng(12);
    Tally tally;
    for (int i = 0; i < 300; ++i) {
        auto h = randomHistory(rng, i % 2 == 0);
        std::shuffle(h.txs.begin(), h.txs.end(), rng);
        checkWalk(h, rng, tally);
    }
    EXPECT_GT(tally.compared, 500);
}

TEST(FifoCycleWalk, EnrichmentAlongTheWalkEqualsEnrichmentAgainstThePrefix)
{
    std::mt19937 rng(13);
    Tally clean;
    Tally hostile;
    for (int i = 0; i < 400; ++i) {
        checkEnrichment(randomHistory(rng, false), clean);
        checkEnrichment(randomHistory(rng, true), hostile);
    }
    EXPECT_GT(clean.compared, 4000);
    EXPECT_LT(clean.declined, 20);
    EXPECT_GT(hostile.compared, 1000);
}

TEST(FifoCycleWalk, DeclinesABatchThatAnEarlierSellWouldHaveDrawnFirst)
{
    auto c = cycle("c1");
    c.openingShares = 10;
    c.openingDate = 100;
    FifoCycleWalk walk(c);
    auto legacySell = sell("s1", "c1", 100, 4); // no stored slices: the build splits it itself
    legacySell.confirmationDate = 101;
    walk.append(legacySell);
    auto undated = buy("b1", "c1", 99, 5);
    EXPECT_THROW(walk.append(undated), FifoCycleWalk::Declined);

    FifoCycleWalk other(c);
    other.append(legacySell);
    auto later = buy("b2", "c1", 101, 5);
    later.confirmationDate = 102;
    other.append(later);
    EXPECT_EQ(other.batches(), FifoAllocator::availableBatches(c, {legacySell, later}));
}
