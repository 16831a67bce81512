#include "core/performance/FundLifetimeReturnCalculator.h"

#include "core/common/Text.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"
#include "core/performance/OrdinaryFailure.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace lkx::performance {

namespace {

using ledger::FundPositionCycle;
using ledger::FundTransaction;
using ledger::kShareEpsilon;
using ledger::LedgerOpeningType;
using ledger::LedgerRounding;
using ledger::LedgerTransactionType;

// Milliseconds to a day with the remainder dropped, as the ordering of cycles by start reads them.
std::int64_t startDay(const FundPositionCycle& c)
{
    if (c.openingDate)
        return *c.openingDate;
    if (c.approximationStartEpochDay)
        return *c.approximationStartEpochDay;
    return c.openedAt / 86'400'000;
}

bool hasOpeningBaseline(const FundPositionCycle& c)
{
    return c.openingShares > kShareEpsilon || c.openingType != LedgerOpeningType::NONE;
}

std::optional<double> baselineCost(const FundPositionCycle& c)
{
    if (c.openingCostAmount)
        return c.openingCostAmount;
    if (c.openingCostPrice)
        return LedgerRounding::money(*c.openingCostPrice * c.openingShares);
    return std::nullopt;
}

} // namespace

const FundLifetimeReturnCalculator& FundLifetimeReturnCalculator::shared()
{
    static const FundLifetimeReturnCalculator instance;
    return instance;
}

FundLifetimeReturnSummary FundLifetimeReturnCalculator::forNavFund(const std::string& walletId,
                                                                   const std::string& fundCode,
                                                                   const std::vector<FundPositionCycle>& cycles,
                                                                   const std::vector<FundTransaction>& transactions,
                                                                   std::optional<double> latestNav,
                                                                   std::optional<std::int64_t> priceEpochDay) const
{
    std::vector<FundPositionCycle> fundCycles;
    std::set<std::string> cycleIds;
    for (const auto& c : cycles) {
        if (!c.isDeleted() && c.walletId == walletId && c.fundCode == fundCode) {
            fundCycles.push_back(c);
            cycleIds.insert(c.id);
        }
    }
    std::vector<FundTransaction> fundTransactions;
    for (const auto& t : transactions)
        if (!t.isDeleted() && t.walletId == walletId && t.fundCode == fundCode && cycleIds.contains(t.positionCycleId))
            fundTransactions.push_back(t);

    FundLifetimeReturnSummary out = dividendFacts(fundTransactions);
    out.priceEpochDay = priceEpochDay;
    if (fundCycles.empty())
        return out;

    // A flag and a value: GCC cannot see through an optional here (-Wmaybe-uninitialized).
    const bool hasNav = latestNav && *latestNav > 0.0 && std::isfinite(*latestNav);
    const double nav = hasNav ? *latestNav : 0.0;
    double realized = 0.0;
    double marketValue = 0.0;
    double unrealized = 0.0;
    bool complete = true;
    for (const auto& cycle : fundCycles) {
        const auto replay = runOrdinary([&] { return ledger::LedgerReplayEngine::replay(cycle, fundTransactions); });
        if (!replay) {
            complete = false;
            continue;
        }
        if (replay->realizedSellProfit)
            realized += *replay->realizedSellProfit;
        else
            complete = false;
        if (!cycle.closedAt && replay->currentShares > kShareEpsilon) {
            if (replay->currentCostAmount && hasNav) {
                const double value = replay->currentShares * nav;
                marketValue += value;
                unrealized += value - *replay->currentCostAmount;
            } else {
                complete = false;
            }
        }
    }
    realized = LedgerRounding::money(realized);
    marketValue = LedgerRounding::money(marketValue);
    unrealized = LedgerRounding::money(unrealized);

    out.lifetimeComplete = complete;
    if (complete) {
        out.positionMarketValue = marketValue;
        out.unrealizedPositionProfit = unrealized;
        out.realizedSellProfit = realized;
        out.lifetimeTotalProfit = LedgerRounding::money(realized + unrealized + out.cumulativeCashDividend);
    }
    out.cumulativeInvestedCost = cumulativeInvestedCost(fundCycles, fundTransactions);
    return out;
}

FundLifetimeReturnSummary
FundLifetimeReturnCalculator::dividendFacts(const std::vector<FundTransaction>& transactions) const
{
    FundLifetimeReturnSummary out;
    double cash = 0.0;
    for (const auto& t : transactions) {
        if (t.isDeleted())
            continue;
        if (t.type == LedgerTransactionType::CASH_DIVIDEND) {
            cash += t.cashDividendAmount.value_or(0.0);
            ++out.cashDividendCount;
        } else if (t.type == LedgerTransactionType::DIVIDEND_REINVEST) {
            ++out.reinvestDividendCount;
        }
    }
    out.cumulativeCashDividend = LedgerRounding::money(cash);
    return out;
}

std::optional<double>
FundLifetimeReturnCalculator::cumulativeInvestedCost(const std::vector<FundPositionCycle>& cycles,
                                                     const std::vector<FundTransaction>& transactions) const
{
    std::vector<const FundPositionCycle*> ordered;
    ordered.reserve(cycles.size());
    for (const auto& c : cycles)
        ordered.push_back(&c);
    std::stable_sort(ordered.begin(), ordered.end(), [](const FundPositionCycle* a, const FundPositionCycle* b) {
        const auto da = startDay(*a);
        const auto db = startDay(*b);
        if (da != db)
            return da < db;
        if (a->openedAt != b->openedAt)
            return a->openedAt < b->openedAt;
        return common::utf16Less(a->id, b->id);
    });

    double base = 0.0;
    std::size_t firstCounted = 0;
    const auto costed = std::find_if(ordered.begin(), ordered.end(), [](const FundPositionCycle* c) {
        return hasOpeningBaseline(*c) && baselineCost(*c).has_value();
    });
    if (costed != ordered.end()) {
        base = *baselineCost(**costed);
        firstCounted = static_cast<std::size_t>(costed - ordered.begin());
    } else if (std::any_of(ordered.begin(), ordered.end(),
                           [](const FundPositionCycle* c) { return hasOpeningBaseline(*c); })) {
        return std::nullopt;
    }
    std::set<std::string> counted;
    for (std::size_t i = firstCounted; i < ordered.size(); ++i)
        counted.insert(ordered[i]->id);

    double purchases = 0.0;
    for (const auto& t : transactions) {
        if (t.isDeleted() || t.type != LedgerTransactionType::BUY || !counted.contains(t.positionCycleId))
            continue;
        if (!t.grossAmount)
            return std::nullopt;
        purchases += *t.grossAmount;
    }
    return LedgerRounding::money(base + purchases);
}

} // namespace lkx::performance
