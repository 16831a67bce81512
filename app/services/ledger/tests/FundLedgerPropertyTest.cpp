// Random command sequences: after every accepted command the stored holding is what a fresh
// replay of its stored facts gives, every stored sale carries the slices and profit a fresh
// enrichment gives, and a refused command changes nothing.
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/ledger/LedgerEventOrder.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerSellFactsEnricher.h"

#include <gtest/gtest.h>

#include <random>

namespace larkspur::services {
namespace {

using namespace testing;
using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

class FundLedgerProperty : public FundLedgerFixture, public ::testing::WithParamInterface<unsigned> {
  protected:
    std::optional<models::FundPositionCycle> openCycle()
    {
        std::optional<models::FundPositionCycle> open;
        for (const auto& c : cyclesOf(uuid(1), "000001")) {
            if (c.closedAt || c.deletedAt)
                continue;
            EXPECT_FALSE(open) << "two active cycles";
            open = c;
        }
        return open;
    }

    std::vector<ledger::FundTransaction> liveFacts(const models::FundPositionCycle& cycle)
    {
        std::vector<ledger::FundTransaction> live;
        for (const auto& t : adapter().transactionsOfCycle(cycle.id))
            if (!t.deletedAt)
                live.push_back(StoredLedgerConversion::coreTransaction(t));
        return live;
    }

    void expectConsistent(const std::string& step)
    {
        for (const auto& row : cyclesOf(uuid(1), "000001")) {
            const auto cycle = StoredLedgerConversion::coreCycle(row);
            auto live = liveFacts(row);
            const auto replay = ledger::LedgerReplayEngine::replay(cycle, live);
            if (!row.closedAt) {
                const auto fund = fundOf(row);
                ASSERT_TRUE(fund) << step;
                EXPECT_NEAR(fund->shares, replay.currentShares, 1e-6) << step;
                EXPECT_EQ(fund->costPrice.has_value(), replay.averageCostPrice.has_value()) << step;
                // A calibrated holding shows the stated price, while its cycle keeps the cost
                // amount to the cent and its average to 4 decimals: they may differ by that much.
                if (fund->costPrice && replay.averageCostPrice && fund->shares > 0) {
                    EXPECT_NEAR(*fund->costPrice, *replay.averageCostPrice, 0.005 / fund->shares + 0.00005 + 1e-9)
                        << step;
                }
            } else if (row.closeReasonRaw == "CLEARED") {
                EXPECT_LE(replay.currentShares, 1e-9) << step;
            }
            std::ranges::stable_sort(live, ledger::LedgerEventOrder::costOrderBefore);
            std::vector<ledger::FundTransaction> prefix;
            for (const auto& t : live) {
                const auto fresh = ledger::LedgerSellFactsEnricher::enrich(t, cycle, prefix);
                EXPECT_EQ(fresh.fifoAllocations, t.fifoAllocations) << step << " " << t.id;
                EXPECT_EQ(fresh.realizedProfit, t.realizedProfit) << step << " " << t.id;
                prefix.push_back(t);
            }
        }
    }

    double heldShares()
    {
        auto open = openCycle();
        auto fund = open ? fundOf(*open) : std::nullopt;
        return fund ? fund->shares : 0.0;
    }
};

TEST_P(FundLedgerProperty, StoredHoldingsFollowTheirFacts)
{
    std::mt19937 random(GetParam());
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto day = [&] { return kMonday + std::uniform_int_distribution<std::int64_t>(0, 60)(random); };
    const auto cents = [](double v) { return std::round(v * 100) / 100; };

    // One command: accepted, the ledger stays consistent; refused, the store is exactly as
    // before and nothing is left pending.
    int accepted = 0;
    int refused = 0;
    const auto attempt = [&](const std::string& label, const std::function<void()>& command) {
        const auto before = rows();
        try {
            command();
        } catch (const std::exception& e) {
            EXPECT_EQ(rows(), before) << label << ": " << e.what();
            EXPECT_FALSE(context().hasChanges()) << label;
            ++refused;
            return false;
        }
        expectConsistent(label);
        ++accepted;
        return true;
    };
    // A trade is two commands; a draft whose confirmation is refused is withdrawn by the user.
    const auto trade = [&](const std::string& label, const std::string& type, double quantity) {
        std::optional<models::FundTransactionDraft> draft;
        if (!attempt(label + " submit", [&] { draft = service().submitDraft(draftRow(type, day(), quantity)); }))
            return;
        if (!attempt(label + " confirm", [&] { service().confirmDraft(draft->id, builder(cents(uniform(0.8, 2.5)))); }))
            attempt(label + " cancel", [&] { service().cancelDraft(draft->id); });
    };

    for (int step = 0; step < 40; ++step) {
        const int kind = std::uniform_int_distribution<int>(0, 4)(random);
        const std::string label = "step " + std::to_string(step) + " kind " + std::to_string(kind);
        switch (kind) {
        case 0:
        case 1:
            trade(label, "BUY", cents(uniform(100, 5000)));
            break;
        case 2:
            // Sometimes more than is held: the submission or the confirmation refuses it.
            trade(label, "SELL", std::max(0.01, cents(heldShares() * uniform(0.1, 1.2))));
            break;
        case 3:
            if (auto open = openCycle())
                attempt(label, [&] {
                    service().calibratePosition(open->id, cents(uniform(1, 3000)), cents(uniform(0.5, 2.0)));
                });
            break;
        case 4: {
            auto open = openCycle();
            if (!open)
                break;
            auto facts = adapter().transactionsOfCycle(open->id);
            std::erase_if(facts, [](const auto& t) { return t.deletedAt.has_value(); });
            if (facts.empty())
                break;
            const auto old = facts[std::uniform_int_distribution<std::size_t>(0, facts.size() - 1)(random)];
            auto replacement = old;
            replacement.id = lkx::common::randomUuidV4();
            replacement.supersedesTransactionId = old.id;
            replacement.shares = std::max(0.01, cents(*old.shares * uniform(0.5, 1.5)));
            if (old.typeRaw == "BUY")
                replacement.grossAmount = std::max(0.01, cents(*replacement.shares * *old.confirmedNav));
            attempt(label, [&] { service().replaceTransaction(old.id, replacement); });
            break;
        }
        }
        if (step % 10 == 9)
            reopen();
    }
    // The sequence must exercise both roads.
    EXPECT_GT(accepted, 30);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FundLedgerProperty, ::testing::Values(7U, 23U, 2026U));

} // namespace
} // namespace larkspur::services
