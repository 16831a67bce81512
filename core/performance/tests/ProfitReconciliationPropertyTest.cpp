// Reconciliation of the profit figures on random ledgers: what the daily rows add up to, what the
// lifetime figures say, and how the two ledgers of a listed fund combine.
#include "ReportFixtures.h"
#include "core/ledger/stock/StockPositionMetrics.h"
#include "core/performance/LifetimeTimelineAggregator.h"
#include "core/performance/PortfolioLifetimeReturnCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace lkx::performance;
using namespace lkx::performance::fixtures;
using lkx::ledger::FundPositionCycle;
using lkx::ledger::FundTransaction;
using lkx::ledger::HoldingPricingVenue;
using lkx::ledger::LedgerCloseReason;
using lkx::ledger::LedgerRounding;
using lkx::ledger::NavSource;
using lkx::ledger::stock::StockPositionMetrics;

namespace {

double money(double v)
{
    return LedgerRounding::money(v);
}

double round4(double v)
{
    return LedgerRounding::shares(v);
}

// A random fund history priced at its NAV: cycles opened by a purchase, added to, partly and
// fully sold (with fees), paid cash or reinvested dividends, closed and reopened. Beside the
// ledger it keeps what the holding was worth against its cost at the end of every NAV day, and
// the trading costs (fees and share rounding) of every day, which a day's market profit does not
// contain.
struct NavHistory {
    std::string fundCode = "000001";
    std::vector<std::int64_t> navDays{};
    std::map<std::int64_t, double> navByDay{};
    std::vector<FundPositionCycle> cycles{};
    std::vector<FundTransaction> transactions{};
    std::map<std::int64_t, double> holdingProfitAt{};
    std::map<std::int64_t, double> holdingCostAt{};
    std::map<std::int64_t, double> tradingCostOn{};
    double investedCost = 0.0;
    int trades = 0;

    static NavHistory random(std::mt19937& rng, std::int64_t firstDay, int calendarDays, std::string fundCode,
                             std::string idPrefix, bool sameDayReopen = false, bool closeAtEnd = false)
    {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        NavHistory h;
        h.fundCode = std::move(fundCode);
        double nav = 1.0 + unit(rng);
        std::optional<std::size_t> open;
        double shares = 0.0;
        double cost = 0.0;
        std::optional<std::int64_t> lastClose;
        int sequence = 0;
        const auto newId = [&](const char* kind) { return idPrefix + kind + std::to_string(++sequence); };

        for (std::int64_t d = firstDay; d < firstDay + calendarDays; ++d) {
            const bool lastDay = d == firstDay + calendarDays - 1;
            if (d != firstDay && !lastDay && unit(rng) < 0.2)
                continue; // no NAV on this day
            nav = round4(std::max(0.3, nav * (1.0 + (unit(rng) - 0.5) * 0.04)));
            const double action = unit(rng);
            double tradingCost = 0.0;

            const auto buyNow = [&](std::size_t cycleIndex) {
                const double gross = money(1000.0 + 4000.0 * unit(rng));
                const double fee = unit(rng) < 0.5 ? money(gross * 0.0015) : 0.0;
                const double q = round4((gross - fee) / nav);
                auto t = buy(newId("b"), h.cycles[cycleIndex].id, d, q, gross);
                t.fundCode = h.fundCode;
                t.confirmedNav = nav;
                t.fee = fee;
                t.createdAt = sequence;
                // Over the counter a purchase is mostly confirmed the next day.
                t.confirmationDate = unit(rng) < 0.5 ? d + 1 : d;
                h.transactions.push_back(t);
                cost = money(cost + gross);
                shares += q;
                tradingCost += gross - q * nav;
                h.investedCost += gross;
                ++h.trades;
            };
            const auto sellNow = [&](double q) {
                const double gross = money(q * nav);
                const double fee = unit(rng) < 0.5 ? money(gross * 0.005) : 0.0;
                auto t = pricedSell(newId("s"), h.cycles[*open].id, d, q, nav, fee);
                t.fundCode = h.fundCode;
                t.confirmationDate = d + 1;
                t.createdAt = sequence;
                h.transactions.push_back(t);
                const double soldCost = money(q * (cost / shares));
                cost = money(cost - soldCost);
                shares -= q;
                tradingCost += q * nav - *t.netProceeds;
                ++h.trades;
            };

            if (!open) {
                const bool mayReopen = !lastClose || *lastClose < d || sameDayReopen;
                if (mayReopen && h.cycles.size() < 4 && (action < 0.25 || d == firstDay) && !(closeAtEnd && lastDay)) {
                    auto c = cycle(newId("c"), h.fundCode);
                    c.openedAt = beijingMs(d, 9) + static_cast<std::int64_t>(h.cycles.size());
                    h.cycles.push_back(c);
                    open = h.cycles.size() - 1;
                    shares = 0.0;
                    cost = 0.0;
                    buyNow(*open);
                }
            } else if (action < 0.15 && !(closeAtEnd && lastDay)) {
                buyNow(*open);
            } else if (action < 0.27 && !(closeAtEnd && lastDay)) {
                sellNow(round4(shares * (0.1 + 0.5 * unit(rng))));
            } else if (action < 0.33 || (closeAtEnd && lastDay)) {
                sellNow(shares);
                h.cycles[*open].closedAt = beijingMs(d, 20);
                h.cycles[*open].closeReason = LedgerCloseReason::CLEARED;
                open.reset();
                lastClose = d;
                shares = 0.0;
                cost = 0.0;
            } else if (action < 0.41) {
                const double perShare = 0.01 + 0.04 * unit(rng);
                nav = round4(std::max(0.3, nav - perShare));
                auto t = cashDividend(newId("d"), h.cycles[*open].id, d, money(shares * perShare));
                t.fundCode = h.fundCode;
                t.createdAt = sequence;
                h.transactions.push_back(t);
            } else if (action < 0.45) {
                // A dividend reinvested at the ex-day NAV: more shares at no cost.
                const double perShare = 0.01 + 0.04 * unit(rng);
                nav = round4(std::max(0.3, nav - perShare));
                const double amount = money(shares * perShare);
                const double added = round4(amount / nav);
                auto t = reinvest(newId("r"), h.cycles[*open].id, d, d, added, amount);
                t.fundCode = h.fundCode;
                t.reinvestNav = nav;
                t.confirmationDate = d + 1;
                t.createdAt = sequence;
                h.transactions.push_back(t);
                shares += added;
                tradingCost += amount - added * nav;
            }
            if (sameDayReopen && !open && lastClose == d && h.cycles.size() < 4) {
                auto c = cycle(newId("c"), h.fundCode);
                c.openedAt = beijingMs(d, 9) + static_cast<std::int64_t>(h.cycles.size());
                h.cycles.push_back(c);
                open = h.cycles.size() - 1;
                buyNow(*open);
            }
            h.navDays.push_back(d);
            h.navByDay[d] = nav;
            h.holdingProfitAt[d] = open ? shares * nav - cost : 0.0;
            h.holdingCostAt[d] = open ? cost : 0.0;
            h.tradingCostOn[d] = tradingCost;
        }
        return h;
    }

    double holdingProfitBefore(std::int64_t day) const
    {
        const auto it = holdingProfitAt.lower_bound(day);
        return it == holdingProfitAt.begin() ? 0.0 : std::prev(it)->second;
    }

    std::optional<double> navBefore(std::int64_t day) const
    {
        const auto it = navByDay.lower_bound(day);
        if (it == navByDay.begin())
            return std::nullopt;
        return std::prev(it)->second;
    }

    FundDailyProfitReport::NavFundInput input(std::int64_t from, std::int64_t to) const
    {
        FundDailyProfitReport::NavFundInput in;
        in.walletId = "w1";
        in.fundCode = fundCode;
        in.windowFromEpochDay = from;
        in.windowToEpochDay = to;
        in.cycles = cycles;
        in.transactions = transactions;
        in.navDays = navDays;
        in.navByDay = navByDay;
        in.leadingAnchorNav = navBefore(from);
        return in;
    }
};

double knownProfitOf(const Report& report)
{
    double total = 0.0;
    for (const auto& row : report.rows) {
        EXPECT_TRUE(row.todayProfit) << row;
        total += row.todayProfit.value_or(0.0);
    }
    return total;
}

} // namespace

TEST(ProfitReconciliation, DailyProfitsOfAWindowAddUpToHoldingRealisedAndDividendChanges)
{
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        // Every third history reopens a cycle on the day the previous one was cleared.
        const auto h = NavHistory::random(rng, 20000, 120, "000001", "n", seed % 3 == 0);
        const auto timeline = LifetimeTimelineAggregator::shared().build(h.cycles, h.transactions, false);
        ASSERT_TRUE(timeline.complete) << seed;

        std::uniform_int_distribution<std::size_t> pick(0, h.navDays.size() - 1);
        for (int window = 0; window < 4; ++window) {
            std::size_t a = pick(rng);
            std::size_t b = pick(rng);
            if (window == 0) {
                a = 0;
                b = h.navDays.size() - 1;
            }
            const std::int64_t from = h.navDays[std::min(a, b)];
            const std::int64_t to = h.navDays[std::max(a, b)];
            const auto report = FundDailyProfitReport::shared().forNavFund(h.input(from, to));
            ASSERT_TRUE(report.summary.isProfitComplete) << seed << " " << from << ".." << to;

            const double daily = knownProfitOf(report);
            EXPECT_NEAR(report.summary.knownProfit, daily, 1e-6);
            const double holdingChange = h.holdingProfitAt.at(to) - h.holdingProfitBefore(from);
            const double realized = timeline.realizedAsOf(to) - timeline.realizedAsOf(from - 1);
            const double dividends = timeline.cashDividendAsOf(to) - timeline.cashDividendAsOf(from - 1);
            double tradingCosts = 0.0;
            for (auto it = h.tradingCostOn.lower_bound(from); it != h.tradingCostOn.upper_bound(to); ++it)
                tradingCosts += it->second;
            // Each day's profit and each cost relief is rounded to the cent on its own.
            const double tolerance = 0.006 * static_cast<double>(report.rows.size()) * 2 + 0.01 * h.trades + 0.01;
            EXPECT_NEAR(daily, holdingChange + realized + dividends + tradingCosts, tolerance)
                << "seed " << seed << " window " << from << ".." << to;
        }
    }
}

TEST(ProfitReconciliation, LifetimeReturnIsRealisedPlusHoldingPlusDividendsOverTheInvestedCost)
{
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed * 7919);
        const auto h = NavHistory::random(rng, 20000, 150, "000001", "l");
        const std::int64_t last = h.navDays.back();
        const auto summary = FundLifetimeReturnCalculator::shared().forNavFund(
            "w1", h.fundCode, h.cycles, h.transactions, h.navByDay.at(last), last);
        ASSERT_TRUE(summary.lifetimeComplete) << seed;
        const auto timeline = LifetimeTimelineAggregator::shared().build(h.cycles, h.transactions, false);

        const double realized = timeline.realizedAsOf(last);
        const double dividends = timeline.cashDividendAsOf(last);
        EXPECT_NEAR(*summary.realizedSellProfit, realized, 0.01 * h.trades + 0.01) << seed;
        EXPECT_EQ(summary.cumulativeCashDividend, money(dividends)) << seed;
        EXPECT_NEAR(*summary.unrealizedPositionProfit, h.holdingProfitAt.at(last), 0.01) << seed;
        EXPECT_NEAR(*summary.lifetimeTotalProfit, h.holdingProfitAt.at(last) + realized + dividends,
                    0.01 * h.trades + 0.02)
            << seed;
        EXPECT_EQ(summary.cumulativeInvestedCost, money(h.investedCost)) << seed;

        // The whole history's daily profits less its trading costs are the lifetime profit.
        const auto report = FundDailyProfitReport::shared().forNavFund(h.input(h.navDays.front(), last));
        EXPECT_EQ(report.lifetimeProfit, summary.lifetimeTotalProfit);
        double tradingCosts = 0.0;
        for (const auto& [day, c] : h.tradingCostOn)
            tradingCosts += c;
        EXPECT_NEAR(report.summary.knownProfit - tradingCosts, *summary.lifetimeTotalProfit,
                    0.012 * static_cast<double>(report.rows.size()) + 0.01 * h.trades + 0.02)
            << seed;

        // The account's lifetime return of this one fund: the same total over the cash invested.
        const auto portfolio = PortfolioLifetimeReturnCalculator::shared().summarize(
            *summary.unrealizedPositionProfit, h.holdingCostAt.at(last), 0,
            {LifetimePositionContribution::fromFund(summary)});
        EXPECT_EQ(portfolio.lifetimeTotalProfit, *summary.lifetimeTotalProfit) << seed;
        ASSERT_TRUE(portfolio.lifetimeReturnRate) << seed;
        EXPECT_DOUBLE_EQ(*portfolio.lifetimeReturnRate,
                         *summary.lifetimeTotalProfit / *summary.cumulativeInvestedCost * 100.0);
        EXPECT_TRUE(portfolio.complete);
    }
}

namespace {

// A listed fund held in both ledgers: over-the-counter fund-ledger cycles priced by NAV in the
// first half, a stock-ledger cycle over the same days, then an exchange-priced fund-ledger cycle
// and another stock-ledger cycle after it, traded at prices near the forward-adjusted closes.
// (Cycles of one ledger may not overlap: the interval resolvers refuse that.)
struct ListedHistory {
    using ListedFundInput = FundDailyProfitReport::ListedFundInput;
    ListedFundInput both{};
    // What the over-the-counter trades cost beyond the NAV (fees, share rounding); the close-priced
    // trades carry their price difference in the day's profit already.
    double otcTradingCosts = 0.0;
    int otcTrades = 0;

    struct Trade {
        std::int64_t day = 0;
        bool isBuy = true;
        double quantity = 0.0;
        double price = 0.0;
    };

    // Trades on close days [first, last]: opened by a buy, cleared on the last day when asked.
    static std::vector<Trade> trades(std::mt19937& rng, const ListedFundInput& in, std::size_t first, std::size_t last,
                                     bool clear)
    {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Trade> out;
        double held = 0.0;
        for (std::size_t i = first; i <= last; ++i) {
            const std::int64_t d = in.closeDays[i];
            const double price = std::round(in.closeByDay.at(d) * (1.0 + (unit(rng) - 0.5) * 0.01) * 1000.0) / 1000.0;
            if (clear && i == last) {
                out.push_back({d, false, held, price});
                break;
            }
            if (i != first && unit(rng) > 0.35)
                continue;
            const bool isBuy = i == first || unit(rng) < 0.55;
            const double q = isBuy ? 100.0 * std::floor(1.0 + 10.0 * unit(rng)) : std::floor(held * 0.5);
            if (q <= 0.0)
                continue;
            out.push_back({d, isBuy, q, price});
            held += isBuy ? q : -q;
        }
        return out;
    }

    static ListedHistory random(std::mt19937& rng)
    {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        ListedHistory h;
        auto& in = h.both;
        in.walletId = "w1";
        in.normalizedInstrumentId = "510300";
        const std::int64_t first = 21000;
        const int length = 90;
        const auto otc = NavHistory::random(rng, first, 40, "510300", "o", false, true);
        for (auto c : otc.cycles) {
            c.pricingVenue = HoldingPricingVenue::OTC;
            in.fundCycles.push_back(c);
        }
        in.fundTransactions = otc.transactions;
        in.navDays = otc.navDays;
        in.navByDay = otc.navByDay;
        for (const auto& [day, cost] : otc.tradingCostOn)
            h.otcTradingCosts += cost;
        h.otcTrades = otc.trades;

        double close = 2.0 + unit(rng);
        for (std::int64_t d = first; d < first + length; ++d) {
            if (d != first && unit(rng) < 0.15)
                continue;
            close = std::round(std::max(0.5, close * (1.0 + (unit(rng) - 0.5) * 0.05)) * 1000.0) / 1000.0;
            in.closeDays.push_back(d);
            in.closeByDay[d] = close;
        }
        in.normalizeExecutionPrice = [](std::int64_t, double raw) { return std::optional<double>(raw); };
        const std::size_t n = in.closeDays.size();
        // The exchange-priced cycle starts after the last over-the-counter day.
        std::size_t half = 0;
        while (in.closeDays[half] <= first + 41)
            ++half;
        --half;

        // Stock-ledger cycle s1 over the first half, beside the over-the-counter cycles.
        auto s1 = stockCycle("s1", "1.510300");
        int sequence = 0;
        for (const auto& t : trades(rng, in, 1, half - 1, true)) {
            in.stockTransactions.push_back(stockTrade("f" + std::to_string(++sequence), "s1", "1.510300",
                                                      t.isBuy ? StockTransactionType::BUY : StockTransactionType::SELL,
                                                      t.day, t.quantity, t.price));
        }
        s1.closedAt = beijingMs(in.closeDays[half - 1], 20);
        s1.closeReason = LedgerCloseReason::CLEARED;

        // The exchange-priced fund cycle after it, cleared, written at raw execution prices.
        auto exchange = cycle("e1", "510300");
        exchange.pricingVenue = HoldingPricingVenue::EXCHANGE;
        const std::size_t exchangeLast = half + (n - half) / 3;
        for (const auto& t : trades(rng, in, half + 1, exchangeLast, true)) {
            auto tx = t.isBuy ? buy("e" + std::to_string(++sequence), "e1", t.day, t.quantity)
                              : sell("e" + std::to_string(++sequence), "e1", t.day, t.quantity);
            tx.fundCode = "510300";
            tx.orderDate = t.day;
            tx.navSource = NavSource::USER_CONFIRMED;
            tx.confirmedNav = t.price;
            tx.createdAt = sequence;
            if (t.isBuy) {
                tx.grossAmount = money(t.quantity * t.price);
            } else {
                tx.grossRedemptionAmount = money(t.quantity * t.price);
                tx.fee = 0.0;
                tx.netProceeds = tx.grossRedemptionAmount;
            }
            in.fundTransactions.push_back(tx);
        }
        exchange.closedAt = beijingMs(in.closeDays[exchangeLast], 20);
        exchange.closeReason = LedgerCloseReason::CLEARED;
        in.fundCycles.push_back(exchange);

        // Stock-ledger cycle s2 to the end, still open.
        auto s2 = stockCycle("s2", "1.510300");
        for (const auto& t : trades(rng, in, exchangeLast + 2, n - 1, false))
            in.stockTransactions.push_back(stockTrade("f" + std::to_string(++sequence), "s2", "1.510300",
                                                      t.isBuy ? StockTransactionType::BUY : StockTransactionType::SELL,
                                                      t.day, t.quantity, t.price));
        in.stockCycles = {s1, s2};
        in.windowFromEpochDay = first;
        in.windowToEpochDay = first + length;
        return h;
    }

    ListedFundInput fundLedgerOnly() const
    {
        auto in = both;
        in.stockCycles.clear();
        in.stockTransactions.clear();
        return in;
    }

    ListedFundInput stockLedgerOnly() const
    {
        auto in = both;
        in.fundCycles.clear();
        in.fundTransactions.clear();
        return in;
    }
};

std::map<std::int64_t, double> profitByDay(const Report& report)
{
    std::map<std::int64_t, double> out;
    for (const auto& row : report.rows) {
        EXPECT_TRUE(row.todayProfit) << row;
        out[row.epochDay] = row.todayProfit.value_or(0.0);
    }
    return out;
}

} // namespace

TEST(ProfitReconciliation, AListedFundInBothLedgersIsTheSumOfItsParts)
{
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 rng(seed * 104729);
        const auto h = ListedHistory::random(rng);
        const auto& report = FundDailyProfitReport::shared();
        const auto whole = report.forListedFund(h.both);
        const auto fundPart = report.forListedFund(h.fundLedgerOnly());
        const auto stockPart = report.forListedFund(h.stockLedgerOnly());
        ASSERT_TRUE(whole.summary.isProfitComplete) << seed;
        ASSERT_TRUE(fundPart.summary.isProfitComplete) << seed;
        ASSERT_TRUE(stockPart.summary.isProfitComplete) << seed;

        const auto wholeByDay = profitByDay(whole);
        auto partsByDay = profitByDay(fundPart);
        for (const auto& [day, profit] : profitByDay(stockPart))
            partsByDay[day] += profit;
        ASSERT_EQ(wholeByDay.size(), partsByDay.size()) << seed;
        for (const auto& [day, profit] : wholeByDay)
            EXPECT_NEAR(profit, partsByDay.at(day), 1e-9) << seed << " day " << day;
        EXPECT_NEAR(whole.summary.knownProfit, fundPart.summary.knownProfit + stockPart.summary.knownProfit, 1e-6);
        EXPECT_EQ(whole.summary.knownDayCount, static_cast<std::int32_t>(wholeByDay.size()));

        ASSERT_TRUE(whole.lifetimeComplete) << seed;
        ASSERT_TRUE(fundPart.lifetimeComplete && stockPart.lifetimeComplete) << seed;
        EXPECT_NEAR(*whole.lifetimeProfit, *fundPart.lifetimeProfit + *stockPart.lifetimeProfit, 0.0101) << seed;
        EXPECT_EQ(whole.pricingKind, DailyProfitPricingKind::CLOSE);
        EXPECT_EQ(fundPart.instrumentId, "1.510300");

        // Every cycle of either ledger starts inside the window, so the window's daily profits are
        // the whole lifetime profit, less what the over-the-counter trades cost.
        EXPECT_NEAR(whole.summary.knownProfit - h.otcTradingCosts, *whole.lifetimeProfit,
                    0.012 * static_cast<double>(whole.rows.size()) + 0.01 * (h.otcTrades + 40))
            << seed;
    }
}

// A listed fund's cash dividend is counted exactly once on either basis. Bought 1,000 at 2.00,
// paid 0.10 a share on day 105, 400 sold at 2.05 on day 107, the last close 2.02:
// - the daily-profit report works on forward-adjusted closes, where the days before the ex-day are
//   lowered by the dividend: the buy is restated at 1.90, and the price change already holds the
//   dividend, so none is added: (2.05 - 1.90) x 400 + (2.02 - 1.90) x 600 = 60 + 72 = 132;
// - the portfolio lifetime works on the cash basis: realised (2.05 - 2.00) x 400 = 20, holding
//   600 x 2.02 - 1,200 = 12, plus the 100 of cash dividend = 132.
// Mixing the bases (the adjusted realised profit with the cash dividend) would count it twice (172).
TEST(ProfitReconciliation, AListedFundsCashDividendIsCountedOnceOnEitherBasis)
{
    FundDailyProfitReport::ListedFundInput in;
    in.walletId = "w1";
    in.normalizedInstrumentId = "1.510300";
    in.windowFromEpochDay = 100;
    in.windowToEpochDay = 110;
    const std::map<std::int64_t, double> raw = {{100, 2.00}, {101, 2.00}, {102, 2.01}, {103, 2.02},
                                                {104, 2.04}, {105, 1.95}, {106, 2.00}, {107, 2.05},
                                                {108, 2.03}, {109, 2.01}, {110, 2.02}};
    const auto adjustment = [](std::int64_t day) { return day < 105 ? 0.10 : 0.0; };
    for (const auto& [day, close] : raw) {
        in.closeDays.push_back(day);
        in.closeByDay[day] = close - adjustment(day);
    }
    in.normalizeExecutionPrice = [&](std::int64_t day, double price) {
        return std::optional<double>(price - adjustment(day));
    };
    in.stockCycles = {stockCycle("s1", "1.510300")};
    using lkx::ledger::stock::StockPriceBasis;
    auto dividend = stockFact("d1", "s1", "1.510300", StockTransactionType::CASH_DIVIDEND, 105);
    dividend.cashAmount = 100.0;
    dividend.perShare = 0.10;
    in.stockTransactions = {
        stockTrade("f1", "s1", "1.510300", StockTransactionType::BUY, 101, 1000, 2.00, StockPriceBasis::RAW_EXECUTION),
        dividend,
        stockTrade("f2", "s1", "1.510300", StockTransactionType::SELL, 107, 400, 2.05, StockPriceBasis::RAW_EXECUTION)};

    const auto report = FundDailyProfitReport::shared().forListedFund(in);
    EXPECT_EQ(report.lifetimeProfit, 132.0);
    EXPECT_NEAR(report.summary.knownProfit, 132.0, 1e-9);
    EXPECT_DOUBLE_EQ(*rowOf(report, 105)->todayProfit, 10.0); // 1.94 -> 1.95 on the adjusted basis

    const auto identity = [](std::int64_t, double price) { return std::optional<double>(price); };
    const auto& cycle = in.stockCycles[0];
    const auto cash = StockPositionMetrics::financialTerminal(cycle, in.stockTransactions, identity);
    ASSERT_TRUE(cash);
    const double holdingProfit = 2.02 * cash->remainingShares - cash->remainingCostAmount;
    const auto& calc = PortfolioLifetimeReturnCalculator::shared();
    const auto summary = calc.summarize(
        holdingProfit, cash->remainingCostAmount, 0,
        {calc.exchangeContribution(cash->realizedSpread, StockPositionMetrics::cumulativeDividend(in.stockTransactions),
                                   StockPositionMetrics::cashInvestedCost(cycle, in.stockTransactions))});
    EXPECT_EQ(summary.realizedProfit, 20.0);
    EXPECT_EQ(summary.cashDividend, 100.0);
    EXPECT_EQ(summary.lifetimeTotalProfit, *report.lifetimeProfit);
    EXPECT_EQ(summary.lifetimeReturnRate, 132.0 / 2000.0 * 100.0);
}
