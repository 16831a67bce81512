#include "core/ledger/DailyCycleProjector.h"

#include "core/ledger/CycleTransactionIndex.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;
using lkx::holdings::DailyCycleProjection;

namespace {

using Projections = std::vector<DailyCycleProjection>;
using Navs = std::map<std::int64_t, double>;
constexpr auto kNone = std::nullopt;

DailyCycleProjection day(std::int64_t d, double effective, double ending, std::optional<double> cost, double asset,
                         std::optional<double> today, std::optional<double> realized = 0.0, double dividend = 0.0,
                         bool carried = false, double cash = 0.0, bool costUnknown = false)
{
    return DailyCycleProjection{"c1",  d,     effective, ending,  cost,     costUnknown,
                                asset, today, dividend,  carried, realized, cash};
}

std::vector<std::int64_t> daysOf(const Navs& navs)
{
    std::vector<std::int64_t> days;
    for (const auto& [d, _] : navs)
        days.push_back(d);
    return days;
}

Projections project(const FundPositionCycle& c, const std::vector<FundTransaction>& txs, const Navs& navs,
                    std::int64_t start = 0, std::optional<std::int64_t> end = kNone, bool fresh = false,
                    std::optional<double> anchor = kNone)
{
    return DailyCycleProjector::project(c, txs, start, end, fresh, daysOf(navs), navs, anchor);
}

FundTransaction sellFor(std::string id, std::int64_t navDate, double shares, double netProceeds)
{
    auto s = sell(std::move(id), "c1", navDate, shares);
    s.netProceeds = netProceeds;
    return s;
}

} // namespace

TEST(DailyCycleProjector, ProjectsSharesCostValueProfitAndDividends)
{
    const std::vector<FundTransaction> txs{
        buy("b1", "c1", 10, 1000, 1000.0), sellFor("s1", 12, 400, 480.0),    reinvest("r1", "c1", 13, 13, 10, 11.0),
        cashDividend("d1", "c1", 14, 5.0), buy("other", "c2", 11, 99, 99.0),
    };
    const Navs navs{{10, 1.00}, {11, 1.10}, {12, 1.20}, {13, 1.10}, {14, 1.15}};
    EXPECT_EQ(project(cycle("c1"), txs, navs), (Projections{
                                                   day(10, 0, 1000, 1000.0, 1000.0, kNone),
                                                   day(11, 1000, 1000, 1000.0, 1100.0, 100.0),
                                                   day(12, 1000, 600, 600.0, 720.0, 100.0, 80.0),
                                                   day(13, 600, 610, 600.0, 671.0, -49.0, 0.0, 11.0),
                                                   day(14, 610, 610, 600.0, 701.5, 35.5, 0.0, 5.0, false, 5.0),
                                               }));
}

TEST(DailyCycleProjector, NoProjectedDaysGivesNothing)
{
    const std::vector<FundTransaction> txs{buy("b1", "c1", 10, 1000, 1000.0)};
    EXPECT_TRUE(project(cycle("c1"), txs, {}).empty());
    EXPECT_TRUE(
        DailyCycleProjector::project(cycle("c1"), txs, 0, kNone, false, {10, 11}, Navs{{12, 1.0}}, kNone).empty());
    EXPECT_TRUE(project(cycle("c1"), txs, Navs{{5, 1.0}}, 6, 9).empty());
}

TEST(DailyCycleProjector, CostBasis)
{
    auto unknown = cycle("c1");
    unknown.openingShares = 1000;
    const std::vector<FundTransaction> txs{buy("b1", "c1", 10, 100, 120.0), sellFor("s1", 11, 500, 600.0)};
    const Navs navs{{10, 1.2}, {11, 1.2}};
    EXPECT_EQ(project(unknown, txs, navs),
              (Projections{day(10, 1000, 1100, kNone, 1320.0, kNone, 0.0, 0, false, 0, true),
                           day(11, 1100, 600, kNone, 720.0, 0.0, kNone, 0, false, 0, true)}));

    // Opened empty without cost: the first buy sets the cost.
    EXPECT_EQ(project(cycle("c1"), {buy("b1", "c1", 10, 100, 120.0)}, Navs{{10, 1.2}}),
              (Projections{day(10, 0, 100, 120.0, 120.0, kNone)}));
}

TEST(DailyCycleProjector, SellProceeds)
{
    auto c = cycle("c1");
    c.openingShares = 1000;
    c.openingCostAmount = 1000.0;
    auto byGross = sell("s", "c1", 10, 100);
    byGross.grossRedemptionAmount = 130.0;
    byGross.fee = 0.65;
    auto byNav = sell("s", "c1", 10, 100);
    byNav.confirmedNav = 1.2345;
    byNav.fee = 0.5;
    auto noFee = byNav;
    noFee.fee.reset();
    auto noFigures = sell("s", "c1", 10, 100);
    auto netWins = byGross;
    netWins.netProceeds = 200.0;

    struct Case {
        std::string name;
        FundTransaction sell;
        std::optional<double> realized;
    } cases[] = {
        {"gross less fee", byGross, 29.35},
        {"shares times nav less fee", byNav, 22.95}, // money(123.45 - 0.5) - 100
        {"no fee", noFee, kNone},
        {"no proceeds at all", noFigures, kNone},
        {"net proceeds as given", netWins, 100.0},
    };
    for (const auto& k : cases) {
        const auto p = project(c, {k.sell}, Navs{{10, 1.0}});
        ASSERT_EQ(p.size(), 1u) << k.name;
        EXPECT_EQ(p[0].realizedProfitDelta, k.realized) << k.name;
        EXPECT_EQ(p[0].endingCostAmount, 900.0) << k.name;
    }

    // One unknown sell makes the day unknown; later sells of the day are still applied.
    const auto p = project(c, {noFee, sellFor("s2", 10, 100, 150.0)}, Navs{{10, 1.0}});
    EXPECT_EQ(p[0].realizedProfitDelta, kNone);
    EXPECT_EQ(p[0].endingShares, 800.0);
}

TEST(DailyCycleProjector, EventsOfDaysWithoutProjectionAreCaughtUpWithTheirProfit)
{
    const std::vector<FundTransaction> txs{
        buy("b0", "c1", 5, 1000, 1000.0),
        sellFor("s0", 6, 100, 150.0),  // before the window: part of earlier figures
        sellFor("s1", 11, 100, 120.0), // day 11 has no NAV: reported on day 12
        sellFor("s2", 12, 100, 130.0),
    };
    const Navs navs{{10, 1.0}, {12, 1.0}};
    EXPECT_EQ(DailyCycleProjector::project(cycle("c1"), txs, 10, kNone, false, {10, 11, 12}, navs, kNone),
              (Projections{day(10, 900, 900, 900.0, 900.0, kNone), day(12, 800, 700, 700.0, 700.0, 0.0, 50.0)}));
}

TEST(DailyCycleProjector, DaysWithoutAPositiveNavAreNotProjected)
{
    auto c = cycle("c1");
    c.openingShares = 100;
    c.openingCostAmount = 100.0;
    const std::vector<FundTransaction> txs{sellFor("s1", 11, 50, 60.0)};
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const Navs navs{{10, 1.0}, {11, bad}, {12, 1.1}};
        // No false loss of the whole position on day 11; its sell's profit reaches day 12.
        EXPECT_EQ(project(c, txs, navs),
                  (Projections{day(10, 100, 100, 100.0, 100.0, kNone), day(12, 50, 50, 50.0, 55.0, 5.0, 10.0)}))
            << bad;
    }
    // A NAV of 0 is no previous NAV either.
    EXPECT_EQ(project(c, {}, Navs{{10, 1.0}}, 0, kNone, false, 0.0)[0].todayProfit, kNone);
}

TEST(DailyCycleProjector, BaselineOfTheFirstDay)
{
    auto c = cycle("c1");
    c.openingShares = 100;
    c.openingCostAmount = 100.0;
    const Navs navs{{10, 1.0}, {11, 1.5}};
    EXPECT_EQ(project(c, {}, navs, 0, kNone, true, 0.5)[0].todayProfit, 0.0);
    EXPECT_EQ(project(c, {}, navs, 0, kNone, false, 0.5)[0].todayProfit, 50.0);
    const auto noAnchor = project(c, {}, navs);
    EXPECT_EQ(noAnchor[0].todayProfit, kNone);
    EXPECT_EQ(noAnchor[1].todayProfit, 50.0);
}

TEST(DailyCycleProjector, DividendsOfDaysWithoutProjectionAreCarried)
{
    auto c = cycle("c1");
    c.openingShares = 100;
    c.openingCostAmount = 100.0;
    auto zeroReinvest = reinvest("r0", "c1", 11, 11, 5.0);
    const std::vector<FundTransaction> txs{
        cashDividend("before", "c1", 9, 1.0), // before the window: never reported
        cashDividend("d1", "c1", 10, 2.0),    // start day has no NAV
        cashDividend("d2", "c1", 12, 3.0),    // on a projected day
        zeroReinvest,                         // amount 0: no adjustment, shares still count
        cashDividend("after", "c1", 20, 4.0), // after the window
    };
    const Navs navs{{11, 1.0}, {12, 1.0}, {20, 1.0}};
    const auto p = DailyCycleProjector::project(c, txs, 10, 19, false, {10, 11, 12, 20}, navs, kNone);
    EXPECT_EQ(p, (Projections{day(11, 100, 105, 100.0, 105.0, kNone, 0.0, 2.0, true, 2.0),
                              day(12, 105, 105, 100.0, 105.0, 3.0, 0.0, 3.0, false, 3.0)}));
}

TEST(DailyCycleProjector, OversoldFailsBeyondTheEpsilon)
{
    auto c = cycle("c1");
    c.openingShares = 100;
    EXPECT_NO_THROW(project(c, {sell("s", "c1", 10, 100.000000001)}, Navs{{10, 1.0}}));
    try {
        project(c, {sell("s", "c1", 9, 100.5)}, Navs{{10, 1.0}});
        FAIL() << "expected LEDGER_OVERSOLD";
    } catch (const LedgerError& e) {
        EXPECT_EQ(e.code(), "LEDGER_OVERSOLD");
        EXPECT_EQ(e.message(), "sell shares=100.5 exceeds available=100.0 (cycle=c1)");
    }
}

TEST(DailyCycleProjector, GroupedTransactionsGiveTheSameProjectionsAsTheFullList)
{
    std::mt19937 rng(7);
    std::vector<FundPositionCycle> cycles;
    std::vector<FundTransaction> txs;
    for (int c = 0; c < 5; ++c) {
        cycles.push_back(cycle("c" + std::to_string(c)));
        double held = 0;
        for (int t = 0; t < 60; ++t) {
            const std::int64_t navDay = 100 + static_cast<std::int64_t>(rng() % 40);
            const std::string id = "t" + std::to_string(c) + "-" + std::to_string(t);
            if (held > 10 && rng() % 3 == 0) {
                auto s = sell(id, cycles.back().id, 200 + t, 5);
                s.grossRedemptionAmount = 5.5;
                s.fee = 0.01;
                txs.push_back(s);
                held -= 5;
            } else if (rng() % 7 == 0) {
                txs.push_back(cashDividend(id, cycles.back().id, navDay, 1.25));
            } else {
                txs.push_back(buy(id, cycles.back().id, navDay, 10, 10.37));
                held += 10;
            }
            if (rng() % 11 == 0)
                txs.back().deletedAt = 1;
        }
    }
    std::shuffle(txs.begin(), txs.end(), rng);
    Navs navs;
    std::vector<std::int64_t> navDays;
    std::size_t inWindow = 0;
    for (std::int64_t d = 90; d < 270; ++d) {
        if (d % 7 == 3)
            continue;
        inWindow += d >= 95 && d <= 260 ? 1 : 0;
        navs[d] = 1.0 + 0.001 * static_cast<double>(d % 13);
        navDays.push_back(d);
        navDays.push_back(d);
    }
    const CycleTransactionIndex index(txs);
    for (const auto& c : cycles) {
        const auto full = DailyCycleProjector::project(c, txs, 95, 260, false, navDays, navs, 1.0);
        EXPECT_EQ(full.size(), inWindow);
        EXPECT_EQ(DailyCycleProjector::project(c, index.of(c.id), 95, 260, false, navDays, navs, 1.0), full);
    }
    EXPECT_TRUE(index.of("unknown").empty());
}

TEST(DailyCycleProjector, DailyRealisedProfitsAddUpToTheReplayWithSameDayTrades)
{
    // Several buys and sells a day, created in any order, each confirmed the day after its NAV
    // day: the days' realised profits must add up to what the replay books.
    std::mt19937 rng(21);
    int withSameDaySellAndBuy = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        auto c = cycle("c1");
        if (rng() % 2) {
            c.openingShares = 100;
            c.openingCostAmount = 103.37;
        }
        double held = c.openingShares;
        std::vector<FundTransaction> txs;
        std::int64_t navDay = 10;
        std::map<std::int64_t, int> sellsOn;
        std::map<std::int64_t, int> buysOn;
        for (int i = 0; i < 30; ++i) {
            navDay += rng() % 3 == 0 ? 1 : 0;
            const std::string id = "t" + std::to_string(100 + i);
            FundTransaction t;
            if (held >= 1 && rng() % 2 == 0) {
                const double shares = 1.0 + static_cast<double>(rng() % static_cast<unsigned>(held));
                t = sell(id, "c1", navDay, std::min(shares, held));
                t.confirmedNav = 1.0 + static_cast<double>(rng() % 40) * 0.01;
                t.fee = static_cast<double>(rng() % 30) * 0.01;
                if (rng() % 4 == 0)
                    t.netProceeds = static_cast<double>(rng() % 5000) * 0.01;
                held -= *t.shares;
                ++sellsOn[navDay];
            } else {
                const double shares = 1.0 + static_cast<double>(rng() % 50);
                t = buy(id, "c1", navDay, shares, LedgerRounding::money(shares * (1.0 + (rng() % 30) * 0.01)));
                held += shares;
                ++buysOn[navDay];
            }
            t.confirmationDate = navDay + 1;
            // Creation order within the day at random: the replay orders a day's trades by it.
            t.createdAt = navDay * 100 + static_cast<std::int64_t>(rng() % 100);
            txs.push_back(t);
        }
        // Listed in replay order, so each sell fits the shares held before it.
        std::stable_sort(txs.begin(), txs.end(), LedgerReplayEngine::replayOrderBefore);
        double running = c.openingShares;
        bool fits = true;
        for (const auto& t : txs) {
            running += t.type == LedgerTransactionType::SELL ? -*t.shares : *t.shares;
            fits = fits && running >= 0;
        }
        if (!fits)
            continue;
        for (const auto& [d, n] : sellsOn)
            withSameDaySellAndBuy += buysOn.count(d) ? 1 : 0;
        std::shuffle(txs.begin(), txs.end(), rng);

        Navs navs;
        for (std::int64_t d = 5; d <= navDay + 2; ++d)
            navs[d] = 1.0 + 0.01 * static_cast<double>(d % 7);
        const auto replayed = LedgerReplayEngine::replay(c, txs);
        const auto days = project(c, txs, navs);
        double sum = 0.0;
        for (const auto& p : days) {
            ASSERT_TRUE(p.realizedProfitDelta);
            sum += *p.realizedProfitDelta;
        }
        ASSERT_TRUE(replayed.realizedSellProfit);
        EXPECT_EQ(LedgerRounding::money(sum), *replayed.realizedSellProfit);
        EXPECT_EQ(days.back().endingShares, replayed.currentShares);
        EXPECT_EQ(days.back().endingCostAmount, replayed.currentCostAmount);
    }
    EXPECT_GT(withSameDaySellAndBuy, 100);
}

TEST(DailyCycleProjector, SeriesOfSortedNavsEqualsTheMapForm)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        auto c = cycle("c1");
        c.openingShares = static_cast<double>(rng() % 3) * 50;
        std::vector<FundTransaction> txs;
        double held = c.openingShares;
        for (int i = 0; i < 20; ++i) {
            const std::int64_t d = 100 + 3 * i + static_cast<std::int64_t>(rng() % 3);
            const std::string id = "t" + std::to_string(100 + i);
            if (held > 10 && rng() % 3 == 0) {
                auto s = sellFor(id, d, 5, 5.6);
                s.confirmationDate = d + 1;
                txs.push_back(s);
                held -= 5;
            } else if (rng() % 5 == 0) {
                txs.push_back(cashDividend(id, "c1", d, 1.5));
            } else if (rng() % 5 == 0) {
                txs.push_back(reinvest(id, "c1", d, d - 1, 2.0, 2.2));
                held += 2;
            } else {
                auto b = buy(id, "c1", d, 10, 10.5);
                b.confirmationDate = d + 1;
                txs.push_back(b);
                held += 10;
            }
        }
        std::stable_sort(txs.begin(), txs.end(), LedgerReplayEngine::replayOrderBefore);
        Navs navs;
        std::vector<std::pair<std::int64_t, double>> series;
        for (std::int64_t d = 90; d < 180; ++d) {
            if (rng() % 4 == 0)
                continue;
            // Now and then a day without a price, which neither form projects.
            const double nav = rng() % 15 == 0 ? 0.0 : 1.0 + 0.001 * static_cast<double>(rng() % 300);
            navs[d] = nav;
            series.emplace_back(d, nav);
        }
        const std::int64_t start = 95 + static_cast<std::int64_t>(rng() % 20);
        const std::optional<std::int64_t> end =
            rng() % 2 ? std::optional<std::int64_t>(150 + static_cast<std::int64_t>(rng() % 20)) : std::nullopt;
        const bool fresh = rng() % 2;
        const std::optional<double> anchor = rng() % 2 ? std::optional(1.1) : std::nullopt;
        const CycleTransactionIndex index(txs);
        const auto expected = project(c, txs, navs, start, end, fresh, anchor);
        const auto series1 = DailyCycleProjector::projectSeries(c, index.of("c1"), start, end, fresh, series, anchor);
        EXPECT_EQ(series1.cycleKey, "c1");
        EXPECT_EQ(series1.projections(), expected);
        EXPECT_EQ(LedgerReplayEngine::replayIndexed(c, index.of("c1")), LedgerReplayEngine::replay(c, txs));
    }
}
