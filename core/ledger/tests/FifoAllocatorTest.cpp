#include "core/ledger/FifoAllocator.h"

#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>

using namespace lkx::ledger;

namespace {

const std::vector<RedemptionFeeRule> kBands{{.minHoldingDays = 0, .maxHoldingDays = 7, .percent = 1.5},
                                            {.minHoldingDays = 7, .maxHoldingDays = 365, .percent = 0.5},
                                            {.minHoldingDays = 365, .percent = 0.0}};

FifoSourceBatch batch(std::string id, double shares, std::optional<std::int64_t> day, std::int64_t createdAt = 0,
                      FifoSourceType type = FifoSourceType::BUY)
{
    return {id, type, shares, day, createdAt, id};
}

FundPositionCycle cycle(double openingShares = 0.0, std::optional<std::int64_t> openingDate = std::nullopt)
{
    return fixtures::openingCycle(openingShares, std::nullopt, openingDate, 5);
}

FundTransaction buy(std::string id, double shares, std::optional<std::int64_t> day, std::int64_t createdAt = 10)
{
    FundTransaction t = fixtures::confirmedTx(std::move(id), LedgerTransactionType::BUY, day, createdAt);
    t.shares = shares;
    return t;
}

FundTransaction reinvest(std::string id, double shares, std::optional<std::int64_t> day)
{
    FundTransaction t = buy(std::move(id), 0.0, day);
    t.type = LedgerTransactionType::DIVIDEND_REINVEST;
    t.shares.reset();
    t.addedShares = shares;
    return t;
}

FundTransaction sell(std::string id, std::optional<double> shares, std::optional<std::int64_t> day,
                     std::vector<FifoAllocation> slices = {}, std::int64_t createdAt = 20)
{
    FundTransaction t = buy(std::move(id), 0.0, day, createdAt);
    t.type = LedgerTransactionType::SELL;
    t.shares = shares;
    t.fifoAllocations = std::move(slices);
    return t;
}

FifoAllocation slice(std::string sourceId, double shares)
{
    return {FifoSourceType::BUY, std::move(sourceId), shares};
}

std::string oversoldMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LedgerError& e) {
        EXPECT_EQ(e.code(), LedgerError::kOversold);
        return e.message();
    }
    ADD_FAILURE() << "no LEDGER_OVERSOLD";
    return "";
}

// The batch build spelled out step by step: the list rebuilt with remainingBatches after every
// sell. The fast build must give the same batches and the same failures.
std::vector<FifoSourceBatch> referenceBatches(const FundPositionCycle& c, const std::vector<FundTransaction>& txs)
{
    std::vector<FifoSourceBatch> batches;
    if (c.openingShares > kShareEpsilon)
        batches.push_back({c.id, FifoSourceType::OPENING, c.openingShares, c.openingDate, c.openedAt, c.id});
    for (const auto& t : txs) {
        if (t.isDeleted())
            continue;
        if (t.type == LedgerTransactionType::BUY && t.shares)
            batches.push_back({t.id, FifoSourceType::BUY, *t.shares, t.confirmationDate, t.createdAt, t.id});
        if (t.type == LedgerTransactionType::DIVIDEND_REINVEST && t.addedShares)
            batches.push_back({t.id, FifoSourceType::REINVEST, *t.addedShares, t.confirmationDate, t.createdAt, t.id});
    }
    std::vector<const FundTransaction*> sells;
    for (const auto& t : txs)
        if (t.type == LedgerTransactionType::SELL && !t.isDeleted())
            sells.push_back(&t);
    std::stable_sort(sells.begin(), sells.end(), [](const FundTransaction* a, const FundTransaction* b) {
        const auto ka = a->confirmationDate.value_or(std::numeric_limits<std::int64_t>::max());
        const auto kb = b->confirmationDate.value_or(std::numeric_limits<std::int64_t>::max());
        if (a->confirmationDate.has_value() != b->confirmationDate.has_value())
            return a->confirmationDate.has_value();
        if (ka != kb)
            return ka < kb;
        if (a->createdAt != b->createdAt)
            return a->createdAt < b->createdAt;
        return a->id < b->id;
    });
    for (const FundTransaction* s : sells) {
        std::vector<FifoAllocation> consumed = s->fifoAllocations;
        if (consumed.empty()) {
            if (!s->shares)
                continue;
            FifoAllocationInput in{batches, *s->shares, s->confirmedNav.value_or(1.0), s->confirmationDate};
            consumed = FifoAllocator::allocate(in).allocations;
        }
        batches = FifoAllocator::remainingBatches(batches, consumed);
    }
    return batches;
}

struct Outcome {
    std::vector<FifoSourceBatch> batches;
    std::string error;
    bool operator==(const Outcome&) const = default;
    friend void PrintTo(const Outcome& o, std::ostream* os)
    {
        *os << (o.error.empty() ? lkx::common::valueText(o.batches) : o.error);
    }
};

template <class F> Outcome outcomeOf(F&& f)
{
    try {
        return {f(), ""};
    } catch (const LedgerError& e) {
        return {{}, e.toString()};
    }
}

double sumShares(const std::vector<FifoAllocation>& slices)
{
    double s = 0.0;
    for (const auto& a : slices)
        s += a.shares;
    return s;
}

double sumFees(const std::vector<FifoAllocation>& slices)
{
    double s = 0.0;
    for (const auto& a : slices)
        s += a.fee;
    return s;
}

} // namespace

TEST(FifoAllocator, SplitsOverBatchesWithBandFees)
{
    const FifoAllocationInput in{
        {batch("c1", 100.0, 19000, 0, FifoSourceType::OPENING), batch("b1", 50.0, 19010)}, 120.0, 1.2, 19020, kBands};
    const auto r = FifoAllocator::allocate(in);
    ASSERT_EQ(r.allocations.size(), 2u);
    EXPECT_EQ(r.allocations[0],
              (FifoAllocation{FifoSourceType::OPENING, "c1", 100.0, 19000, 21, "≥7d <365d 0.5%", 0.6}));
    EXPECT_EQ(r.allocations[1], (FifoAllocation{FifoSourceType::BUY, "b1", 20.0, 19010, 11, "≥7d <365d 0.5%", 0.12}));
    EXPECT_EQ(r.totalGrossRedemption, 144.0);
    EXPECT_TRUE(r.canReliablyEstimateFee);
    EXPECT_EQ(r.suggestedTotalFee, 0.72);
    EXPECT_EQ(r.feeSource, FeeSource::NONE);
    EXPECT_FALSE(r.totalFee);

    auto accepted = in;
    accepted.acceptSystemEstimate = true;
    const auto a = FifoAllocator::allocate(accepted);
    EXPECT_EQ(a.feeSource, FeeSource::SYSTEM_ACCEPTED);
    EXPECT_EQ(a.totalFee, 0.72);
    EXPECT_EQ(a.allocations[0].fee, 0.6);
    EXPECT_EQ(a.allocations[1].fee, 0.12);
}

TEST(FifoAllocator, UserFeeSpreadAlwaysAddsUpToTheTotal)
{
    const FifoAllocationInput base{
        {batch("c1", 100.0, 19000, 0, FifoSourceType::OPENING), batch("b1", 50.0, 19010), batch("b2", 50.0, 19011)},
        160.0,
        1.2,
        19020,
        kBands};
    struct Case {
        double userFee;
        std::vector<double> sliceFees;
    } cases[] = {
        {1.0, {0.6, 0.3, 0.1}},   // band fees kept, the last slice takes the rest
        {0.9, {0.6, 0.3, 0.0}},   //
        {0.5, {0.5, 0.0, 0.0}},   // smaller than the other slices' band fees: capped in drawing order
        {0.65, {0.6, 0.05, 0.0}}, //
        {0.0, {0.0, 0.0, 0.0}},   //
        {0.004, {0.0, 0.0, 0.0}}, // rounds to no fee
    };
    for (const auto& c : cases) {
        auto in = base;
        in.userConfirmedFee = c.userFee;
        const auto r = FifoAllocator::allocate(in);
        EXPECT_EQ(r.feeSource, FeeSource::USER_CONFIRMED);
        EXPECT_EQ(r.totalFee, LedgerRounding::money(c.userFee));
        ASSERT_EQ(r.allocations.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(r.allocations[i].fee, c.sliceFees[i]) << c.userFee << " slice " << i;
        EXPECT_EQ(LedgerRounding::money(sumFees(r.allocations)), *r.totalFee) << c.userFee;
        EXPECT_EQ(r.suggestedTotalFee, 0.96);
    }
}

TEST(FifoAllocator, FeeSpreadAddsUpForRandomSplits)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> count(1, 6);
    std::uniform_int_distribution<int> cents(0, 2'000);
    std::uniform_int_distribution<int> day(18'900, 19'030);
    for (int round = 0; round < 400; ++round) {
        FifoAllocationInput in{.nav = 1.2345, .sellConfirmationDate = 19'030, .feeRules = kBands};
        const int n = count(rng);
        for (int i = 0; i < n; ++i)
            in.batches.push_back(batch("b" + std::to_string(i), cents(rng) / 10.0 + 1.0, day(rng), i));
        double total = 0.0;
        for (const auto& b : in.batches)
            total += b.shares;
        in.sellShares = LedgerRounding::shares(total * 0.9);
        in.userConfirmedFee = cents(rng) / 100.0;
        const auto r = FifoAllocator::allocate(in);
        EXPECT_EQ(LedgerRounding::money(sumFees(r.allocations)), *r.totalFee);
        for (const auto& a : r.allocations)
            EXPECT_GE(a.fee, 0.0);
    }
}

TEST(FifoAllocator, OversellAndTolerance)
{
    const std::vector<FifoSourceBatch> two{batch("b1", 100.0, 1), batch("b2", 50.0, 2)};
    EXPECT_EQ(oversoldMessage([&] {
                  FifoAllocator::allocate({two, 150.00001, 1.0});
              }),
              "sellShares=150.00001 exceeds available=150.0");
    const auto r = FifoAllocator::allocate({two, 150.0000000005, 1.0});
    ASSERT_EQ(r.allocations.size(), 2u);
    EXPECT_EQ(r.allocations[0].shares, 100.0);
    EXPECT_EQ(r.allocations[1].shares, 50.0);

    // A sell of 0 shares with bands: nothing drawn, a reliable fee of 0.
    const auto none = FifoAllocator::allocate({two, 0.0, 1.0, 5, kBands});
    EXPECT_TRUE(none.allocations.empty());
    EXPECT_TRUE(none.canReliablyEstimateFee);
    EXPECT_EQ(none.suggestedTotalFee, 0.0);
}

TEST(FifoAllocator, RefusesUnsoundFiguresInsteadOfDrawingNothing)
{
    // A NaN or negative sell once answered no slices, and a NaN batch was silently dropped.
    const std::vector<FifoSourceBatch> two{batch("b1", 100.0, 1), batch("b2", 50.0, 2)};
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        FifoAllocationInput input;
        std::string message;
    } cases[] = {
        {"NaN sell", {two, kNaN, 1.0}, "sellShares must be a finite number"},
        {"negative sell", {two, -10.0, 1.0}, "sellShares must be >= 0"},
        {"absurd sell", {two, 1e14, 1.0}, "sellShares is out of range"},
        {"NaN NAV", {two, 10.0, kNaN}, "nav must be a finite number"},
        {"negative NAV", {two, 10.0, -1.0}, "nav must be >= 0"},
        {"NaN batch",
         {{batch("b1", 100.0, 1), batch("b2", kNaN, 2)}, 10.0, 1.0},
         "batchShares must be a finite number"},
        {"infinite batch", {{batch("b1", kInf, 1)}, 10.0, 1.0}, "batchShares must be a finite number"},
        {"negative batch", {{batch("b1", -100.0, 1), batch("b2", 200.0, 2)}, 10.0, 1.0}, "batchShares must be >= 0"},
        {"NaN user fee", {two, 10.0, 1.0, 5, {}, kNaN}, "fee must be a finite number"},
        {"negative user fee", {two, 10.0, 1.0, 5, {}, -500.0}, "fee must be >= 0"},
    };
    for (const auto& c : cases) {
        try {
            FifoAllocator::allocate(c.input);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const LedgerError& e) {
            EXPECT_EQ(e.code(), LedgerError::kInvalidInput) << c.what;
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

TEST(FifoAllocator, HoldingDaysAndBands)
{
    struct Case {
        std::optional<std::int64_t> batchDay;
        std::optional<std::int64_t> sellDay;
        std::optional<std::int64_t> holding;
        bool reliable;
    } cases[] = {
        {100, 100, 1, true}, // confirmed on the sell's own day: held 1 day
        {101, 100, 0, true}, // dated after the sell
        {std::nullopt, 100, std::nullopt, false},
        {100, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto r = FifoAllocator::allocate({{batch("b1", 10.0, c.batchDay)}, 5.0, 1.0, c.sellDay, kBands});
        ASSERT_EQ(r.allocations.size(), 1u);
        EXPECT_EQ(r.allocations[0].holdingDays, c.holding);
        EXPECT_EQ(r.canReliablyEstimateFee, c.reliable);
        EXPECT_EQ(r.suggestedTotalFee.has_value(), c.reliable);
        if (!c.reliable) {
            EXPECT_FALSE(r.allocations[0].feeRule);
            EXPECT_EQ(r.allocations[0].fee, 0.0);
        }
    }
    // Every slice dated, but no bands: still not reliable.
    const auto noBands = FifoAllocator::allocate({{batch("b1", 10.0, 1)}, 5.0, 1.0, 10});
    EXPECT_FALSE(noBands.canReliablyEstimateFee);
    EXPECT_FALSE(noBands.suggestedTotalFee);
    EXPECT_EQ(noBands.allocations[0].holdingDays, 10);
    // Extreme days do not overflow.
    const auto far = FifoAllocator::allocate({{batch("b1", 10.0, std::numeric_limits<std::int64_t>::min())},
                                              5.0,
                                              1.0,
                                              std::numeric_limits<std::int64_t>::max(),
                                              kBands});
    EXPECT_EQ(far.allocations[0].holdingDays, std::numeric_limits<std::int64_t>::max());
}

TEST(FifoAllocator, DrawingOrder)
{
    // Undated first; then by day, creation instant, and id (the source id when the id is blank).
    std::vector<FifoSourceBatch> batches{batch("late", 1.0, 20), batch("b-same-day", 1.0, 10, 7),
                                         batch("a-same-day", 1.0, 10, 7), batch("older", 1.0, 10, 3),
                                         batch("undated", 1.0, std::nullopt, 99)};
    batches.push_back({"0-blank-id", FifoSourceType::BUY, 1.0, 10, 7, "  "});
    const auto r = FifoAllocator::allocate({batches, 6.0, 1.0});
    std::vector<std::string> order;
    for (const auto& a : r.allocations)
        order.push_back(a.sourceId);
    EXPECT_EQ(order, (std::vector<std::string>{"undated", "older", "0-blank-id", "a-same-day", "b-same-day", "late"}));
}

TEST(FifoAllocator, RoundingResidueGoesToTheLastSlice)
{
    const auto r = FifoAllocator::allocate({{batch("b1", 0.12345, 1), batch("b2", 0.12345, 2)}, 0.2469, 1.0});
    ASSERT_EQ(r.allocations.size(), 2u);
    EXPECT_EQ(r.allocations[0].shares, 0.1235);
    EXPECT_EQ(r.allocations[1].shares, 0.1234);
}

TEST(FifoAllocator, BandDescriptions)
{
    struct Case {
        RedemptionFeeRule band;
        const char* text;
    } cases[] = {
        {{0, 7, 1.5, std::nullopt}, "≥0d <7d 1.5%"},         {{7, 365, 0.5, std::nullopt}, "≥7d <365d 0.5%"},
        {{0, 7, 1.5, 5.0}, "≥0d <7d 1.5% 或 5.0元（取大）"}, {{0, 30, std::nullopt, 5.0}, "≥0d <30d 固定 5.0元"},
        {{0, 7, std::nullopt, std::nullopt}, "≥0d <7d -"},   {{730, std::nullopt, 0.0, std::nullopt}, "≥730d  0.0%"},
        {{0, 7, 0.0001, std::nullopt}, "≥0d <7d 1.0E-4%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FifoAllocator::feeRuleText(c.band), c.text);
}

TEST(FifoAllocator, AvailableBatchesAppliesStoredAndUnsplitSells)
{
    const std::vector<FundTransaction> txs{
        buy("b1", 50.0, 19010),
        reinvest("r1", 5.0, 19015),
        sell("s-undated", 10.0, std::nullopt),        // applied after every dated sell
        sell("s1", 30.0, 19020, {slice("c1", 30.0)}), // stored slices
        sell("s2", 80.0, 19021),                      // no slices: drawn FIFO
        sell("s-no-shares", std::nullopt, 19022),     // ignored
        [] {
            auto t = buy("deleted", 1000.0, 19000);
            t.deletedAt = 1;
            return t;
        }(),
        [] {
            auto t = sell("s-deleted", 1000.0, 19000);
            t.deletedAt = 1;
            return t;
        }(),
    };
    const auto got = FifoAllocator::availableBatches(cycle(100.0, 19000), txs);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (FifoSourceBatch{"b1", FifoSourceType::BUY, 30.0, 19010, 10, "b1"}));
    EXPECT_EQ(got[1], (FifoSourceBatch{"r1", FifoSourceType::REINVEST, 5.0, 19015, 10, "r1"}));
    EXPECT_EQ(got, referenceBatches(cycle(100.0, 19000), txs));

    // Without any sell, zero-share purchases stay in the list.
    const auto noSells = FifoAllocator::availableBatches(cycle(), {buy("b0", 0.0, 1), buy("b1", 2.0, 2)});
    EXPECT_EQ(noSells.size(), 2u);
}

TEST(FifoAllocator, StoredSlicesThatSpendABatchTwiceAreRefused)
{
    struct Case {
        const char* name;
        std::vector<FundTransaction> txs;
        const char* message;
    } cases[] = {
        {"more than the batch",
         {buy("b1", 50.0, 1), sell("s1", 60.0, 2, {slice("b1", 60.0)})},
         "FIFO source b1 consumed=60.0 exceeds shares=50.0"},
        {"a batch an earlier sell used up",
         {buy("b1", 50.0, 1), buy("b2", 50.0, 2), sell("s1", 50.0, 3, {slice("b1", 50.0)}),
          sell("s2", 20.0, 4, {slice("b1", 20.0)})},
         "FIFO source b1 consumed=20.0 exceeds shares=0.0"},
        {"a batch that does not exist",
         {buy("b1", 50.0, 1), sell("s1", 20.0, 3, {slice("gone", 20.0)})},
         "FIFO source gone consumed=20.0 exceeds shares=0.0"},
        {"two sells together over a batch",
         {buy("b1", 50.0, 1), sell("s1", 30.0, 3, {slice("b1", 30.0)}), sell("s2", 30.0, 4, {slice("b1", 30.0)})},
         "FIFO source b1 consumed=30.0 exceeds shares=20.0"},
        {"an unsplit sell beyond what is left",
         {buy("b1", 50.0, 1), sell("s1", 50.0001, 3)},
         "sellShares=50.0001 exceeds available=50.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oversoldMessage([&] { FifoAllocator::availableBatches(cycle(), c.txs); }), c.message) << c.name;
        EXPECT_EQ(outcomeOf([&] { return FifoAllocator::availableBatches(cycle(), c.txs); }),
                  outcomeOf([&] { return referenceBatches(cycle(), c.txs); }))
            << c.name;
    }
    // Unsplit sells that take exactly everything, over sums that are not exact in binary.
    const std::vector<FundTransaction> exact{buy("b1", 0.1, 1), buy("b2", 0.2, 2), buy("b3", 0.7, 3),
                                             sell("s1", 0.3, 4), sell("s2", 0.7, 5)};
    EXPECT_TRUE(FifoAllocator::availableBatches(cycle(), exact).empty());
    EXPECT_EQ(FifoAllocator::availableBatches(cycle(), exact), referenceBatches(cycle(), exact));
    // A slice of no shares naming a used-up batch takes nothing and passes.
    EXPECT_NO_THROW(FifoAllocator::availableBatches(
        cycle(), {buy("b1", 50.0, 1), buy("b2", 5.0, 2), sell("s1", 50.0, 3, {slice("b1", 50.0)}),
                  sell("s2", 1.0, 4, {slice("b1", 0.0), slice("b2", 1.0)})}));
    // remainingBatches on its own refuses a slice that names no batch.
    EXPECT_EQ(oversoldMessage([] { FifoAllocator::remainingBatches({batch("b1", 5.0, 1)}, {slice("b9", 1.0)}); }),
              "FIFO source b9 consumed=1.0 exceeds shares=0.0");
}

// Shares are conserved per batch: what each batch brought in equals what the sells took from it
// plus what is left, whatever the order of the sells.
TEST(FifoAllocator, PropertyConservesSharesPerBatch)
{
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> units(1, 500'000);
    std::uniform_int_distribution<int> day(19'000, 19'400);
    std::uniform_int_distribution<int> pct(1, 100);
    for (int round = 0; round < 200; ++round) {
        const auto c = cycle(units(rng) / 100.0, 19'000);
        std::vector<FundTransaction> txs;
        std::map<std::string, double> bought{{"c1", c.openingShares}};
        for (int i = 0; i < 12; ++i) {
            const std::string id = "t" + std::to_string(i);
            if (pct(rng) <= 55) {
                txs.push_back(buy(id, units(rng) / 10'000.0, day(rng), i));
                bought[id] = *txs.back().shares;
                continue;
            }
            // A sell of part of what is left, split FIFO and stored like a confirmed sale.
            const auto left = FifoAllocator::availableBatches(c, txs);
            double available = 0.0;
            for (const auto& b : left)
                available += b.shares;
            const double shares = LedgerRounding::shares(available * pct(rng) / 100.0);
            const auto r = FifoAllocator::allocate({left, shares, 1.1, 19'500});
            EXPECT_NEAR(sumShares(r.allocations), shares, 1e-9);
            txs.push_back(sell(id, shares, day(rng), r.allocations, i));
        }
        std::shuffle(txs.begin(), txs.end(), rng);
        const auto left = FifoAllocator::availableBatches(c, txs);
        std::map<std::string, double> sold;
        for (const auto& t : txs)
            for (const auto& a : t.fifoAllocations)
                sold[a.sourceId] += a.shares;
        std::map<std::string, double> remaining;
        for (const auto& b : left)
            remaining[b.sourceId] = b.shares;
        for (const auto& [id, in] : bought) {
            if (in <= kShareEpsilon)
                continue;
            EXPECT_NEAR(in, sold[id] + remaining[id], 1e-6) << "round " << round << " batch " << id;
            EXPECT_GE(remaining[id], 0.0);
        }
    }
}

// The batch build with its single sort and running list gives exactly what rebuilding the list
// after every sell gives, failures included.
TEST(FifoAllocator, PropertyFastBuildEqualsStepByStepBuild)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> pct(1, 100);
    std::uniform_int_distribution<int> units(0, 200'000);
    std::uniform_int_distribution<int> day(1, 40);
    int failures = 0;
    for (int round = 0; round < 600; ++round) {
        const auto c = cycle(pct(rng) <= 50 ? units(rng) / 1000.0 : 0.0,
                             pct(rng) <= 80 ? std::optional<std::int64_t>(0) : std::nullopt);
        std::vector<FundTransaction> txs;
        const int n = 1 + pct(rng) % 25;
        for (int i = 0; i < n; ++i) {
            const std::string id = "t" + std::to_string(pct(rng) % 30); // duplicate ids on purpose
            const std::optional<std::int64_t> d = pct(rng) <= 85 ? std::optional<std::int64_t>(day(rng)) : std::nullopt;
            const int kind = pct(rng);
            // Shares with up to 5 decimals, so that rounding to 4 matters. Never negative: the
            // validator keeps such records out, and allocate refuses them.
            const double shares = units(rng) / (pct(rng) <= 30 ? 100'000.0 : 100.0);
            FundTransaction t;
            if (kind <= 40) {
                t = buy(id, shares, d, pct(rng) % 4);
            } else if (kind <= 50) {
                t = reinvest(id, shares, d);
            } else if (kind <= 80) {
                t = sell(id, shares / 3.0, d, {}, pct(rng) % 4);
                t.confirmedNav = pct(rng) <= 50 ? std::optional<double>(1.5) : std::nullopt;
            } else {
                std::vector<FifoAllocation> slices;
                const int k = 1 + pct(rng) % 3;
                for (int j = 0; j < k; ++j)
                    slices.push_back(
                        slice(pct(rng) <= 10 ? "c1" : "t" + std::to_string(pct(rng) % 30), units(rng) / 10'000.0));
                t = sell(id, shares, d, slices, pct(rng) % 4);
            }
            if (pct(rng) <= 8)
                t.deletedAt = 1;
            txs.push_back(std::move(t));
        }
        const auto fast = outcomeOf([&] { return FifoAllocator::availableBatches(c, txs); });
        const auto reference = outcomeOf([&] { return referenceBatches(c, txs); });
        EXPECT_EQ(fast, reference) << "round " << round;
        failures += !fast.error.empty();
    }
    // Both outcomes are exercised.
    EXPECT_GT(failures, 50);
    EXPECT_LT(failures, 550);
}
