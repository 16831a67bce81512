#include "core/ledger/stock/StockLedgerProjector.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockFactOrder.h"
#include "core/ledger/stock/StockFactValidator.h"
#include "core/ledger/stock/StockLedgerLifecycle.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lkx::ledger::stock {

namespace {

using common::formatDouble;
using common::formatInt;
using holdings::DailyCycleProjection;

double round2(double v)
{
    return LedgerRounding::money(v);
}
double round4(double v)
{
    return LedgerRounding::shares(v);
}

[[noreturn]] void fail(const std::string& message)
{
    throw std::invalid_argument(message);
}

double executionPrice(const StockTransaction& fact, const ExecutionPriceNormalizer& normalize)
{
    if (!fact.price)
        fail("事实缺少成交价: " + fact.id);
    double price = *fact.price;
    if (fact.priceBasis == StockPriceBasis::RAW_EXECUTION) {
        const std::optional<double> normalized = normalize ? normalize(fact.tradeDate, *fact.price) : std::nullopt;
        if (!normalized)
            fail("成交价无法归一化（因子缺失）: " + fact.id + " @" + formatInt(fact.tradeDate));
        price = *normalized;
    }
    if (!std::isfinite(price) || !(price > 0.0))
        fail("非法成交价: " + fact.id);
    return price;
}

// Shares and cost of the cycle while its facts are replayed.
struct Holding {
    double shares = 0.0;
    double cost = 0.0;
    bool costUnknown = false;

    void buy(double price, double quantity)
    {
        if (!costUnknown)
            cost = round2(cost + price * quantity);
        shares = round4(shares + quantity);
    }

    void checkSellable(const StockTransaction& fact, double quantity) const
    {
        if (quantity > shares + kShareEpsilon)
            fail("回放超卖: " + formatInt(fact.tradeDate) + " 卖 " + formatDouble(quantity) + " > 持有 " +
                 formatDouble(shares));
    }

    // Relieves cost at the running average; the realised profit, or nothing when it is unknown.
    std::optional<double> sell(double price, double quantity)
    {
        std::optional<double> realized;
        if (shares > kShareEpsilon && !costUnknown) {
            realized = (price - cost / shares) * quantity;
            cost = round2(cost * (shares - quantity) / shares);
        }
        shares = round4(shares - quantity);
        return realized;
    }
};

// Applies a fact dated before the first priced day: no profit is counted for it.
void fold(Holding& holding, const StockTransaction& fact, const ExecutionPriceNormalizer& normalize)
{
    if (fact.type == StockTransactionType::CASH_DIVIDEND)
        return;
    const double price = executionPrice(fact, normalize);
    const double quantity = round4(*fact.quantity);
    if (fact.type == StockTransactionType::BUY) {
        holding.buy(price, quantity);
    } else {
        holding.checkSellable(fact, quantity);
        (void)holding.sell(price, quantity);
    }
}

} // namespace

std::vector<DailyCycleProjection> StockLedgerProjector::project(const StockPositionCycle& cycle,
                                                                std::span<const StockTransaction> facts,
                                                                const std::map<std::int64_t, double>& priceByDay,
                                                                const ExecutionPriceNormalizer& normalizeExecutionPrice,
                                                                std::optional<double> leadingAnchorClose,
                                                                bool freshBaselineAtStart, std::string_view cycleKey)
{
    if (common::isLedgerBlank(cycleKey))
        fail("cycleKey must not be blank");
    if (auto error = StockFactValidator::validateCycleBaseline(cycle))
        fail("stock cycle baseline invalid: " + error->message());
    for (const auto& fact : facts)
        if (auto error = StockFactValidator::validateStructure(fact))
            fail("stock fact invalid: " + error->message());

    const std::vector<const StockTransaction*> active = StockFactOrder::live(facts);
    const std::optional<std::int64_t> start = StockLedgerLifecycle::cycleStartEpochDay(cycle, facts);
    if (!start)
        return {};
    if (!active.empty() && active.front()->tradeDate < *start)
        fail("fact tradeDate(" + formatInt(active.front()->tradeDate) + ") before cycle start(" + formatInt(*start) +
             ")");

    Holding holding;
    holding.shares = round4(cycle.openingShares);
    holding.cost = cycle.openingCostAmount.value_or(0.0);
    holding.costUnknown = cycle.openingType != LedgerOpeningType::NONE && !cycle.openingCostPrice;
    std::optional<double> previousClose;
    if (leadingAnchorClose && *leadingAnchorClose > 0.0)
        previousClose = leadingAnchorClose;

    std::size_t next = 0;
    const auto firstPriced = priceByDay.lower_bound(*start);
    if (firstPriced != priceByDay.end())
        for (; next < active.size() && active[next]->tradeDate < firstPriced->first; ++next)
            fold(holding, *active[next], normalizeExecutionPrice);

    std::vector<DailyCycleProjection> out;
    if (firstPriced != priceByDay.end())
        out.reserve(static_cast<std::size_t>(std::distance(firstPriced, priceByDay.end())));
    const std::string key(cycleKey);
    bool firstProjected = true;

    for (const auto& [day, close] : priceByDay) {
        if (!std::isfinite(close) || !(close > 0.0))
            fail("非法收盘价: " + formatInt(day) + " " + formatDouble(close));
        if (day < *start) {
            previousClose = close;
            continue;
        }
        // Sold out with nothing left to replay. A cycle that sells out and buys again goes on,
        // as the interval resolver lets such a cycle run until its last clearing.
        if (holding.shares <= kShareEpsilon && next == active.size())
            break;

        const bool baselineReference =
            freshBaselineAtStart && firstProjected && cycle.openingType != LedgerOpeningType::NONE;
        const std::optional<double> reference = baselineReference ? cycle.openingCostPrice : previousClose;
        const double startShares = holding.shares;
        double profit = 0.0;
        bool profitKnown = true;
        double realized = 0.0;
        bool realizedKnown = !holding.costUnknown;
        double sold = 0.0;
        // Sells draw on the shares held at the start of the day first; a share bought and sold
        // on the same day earns sell price - buy price, whatever the reference.
        double soldFromStart = 0.0;

        // A fact on a day without a close is applied on the next priced day.
        for (; next < active.size() && active[next]->tradeDate <= day; ++next) {
            const StockTransaction& fact = *active[next];
            if (fact.type == StockTransactionType::CASH_DIVIDEND)
                continue;
            const double price = executionPrice(fact, normalizeExecutionPrice);
            const double quantity = round4(*fact.quantity);
            if (fact.type == StockTransactionType::BUY) {
                profit += (close - price) * quantity;
                holding.buy(price, quantity);
                continue;
            }
            holding.checkSellable(fact, quantity);
            const double startLeft = startShares - soldFromStart;
            const double fromStart = quantity <= startLeft + kShareEpsilon ? quantity : std::max(startLeft, 0.0);
            const double fromToday = quantity - fromStart;
            if (fromStart > kShareEpsilon) {
                if (reference)
                    profit += fromStart * (price - *reference);
                else
                    profitKnown = false;
            }
            if (fromToday > kShareEpsilon)
                profit += fromToday * (price - close);
            soldFromStart += fromStart;
            if (const auto r = holding.sell(price, quantity))
                realized += *r;
            else
                realizedKnown = false;
            sold += quantity;
        }

        const double carried = std::max(startShares - soldFromStart, 0.0);
        if (carried > kShareEpsilon) {
            if (reference)
                profit += carried * (close - *reference);
            else
                profitKnown = false;
        }

        DailyCycleProjection p;
        p.cycleKey = key;
        p.epochDay = day;
        p.effectiveShares = round4(startShares);
        p.endingShares = round4(holding.shares);
        if (!holding.costUnknown)
            p.endingCostAmount = round2(holding.cost);
        p.costUnknown = holding.costUnknown;
        p.assetValue = round2(close * p.endingShares);
        if (profitKnown)
            p.todayProfit = round2(profit);
        if (sold <= kShareEpsilon)
            p.realizedProfitDelta = 0.0;
        else if (realizedKnown)
            p.realizedProfitDelta = round2(realized);
        out.push_back(std::move(p));

        previousClose = close;
        firstProjected = false;
    }
    return out;
}

std::vector<DailyCycleProjection>
StockLedgerProjector::projectStocks(std::span<const StockPositionCycle> cycles,
                                    const std::map<std::string, std::vector<StockTransaction>>& factsByCycle,
                                    const std::map<std::int64_t, double>& priceByDay,
                                    const ExecutionPriceNormalizer& normalizeExecutionPrice,
                                    std::optional<double> leadingAnchorClose, bool freshBaselineAtStart,
                                    const std::function<std::string(const StockPositionCycle&)>& cycleKeyOf)
{
    std::vector<const StockPositionCycle*> ordered;
    ordered.reserve(cycles.size());
    for (const auto& c : cycles)
        ordered.push_back(&c);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const StockPositionCycle* a, const StockPositionCycle* b) { return a->id < b->id; });

    std::vector<std::vector<DailyCycleProjection>> perCycle;
    perCycle.reserve(ordered.size());
    std::size_t total = 0;
    for (const auto* cycle : ordered) {
        const auto it = factsByCycle.find(cycle->id);
        const std::span<const StockTransaction> facts = it == factsByCycle.end()
                                                            ? std::span<const StockTransaction>{}
                                                            : std::span<const StockTransaction>(it->second);
        perCycle.push_back(project(*cycle, facts, priceByDay, normalizeExecutionPrice, leadingAnchorClose,
                                   freshBaselineAtStart, cycleKeyOf(*cycle)));
        total += perCycle.back().size();
    }
    // One allocation for the joined list: a long window over many cycles is tens of megabytes.
    std::vector<DailyCycleProjection> out;
    out.reserve(total);
    for (auto& days : perCycle)
        out.insert(out.end(), std::make_move_iterator(days.begin()), std::make_move_iterator(days.end()));
    return out;
}

} // namespace lkx::ledger::stock
