#include "app/services/snapshots/SnapshotDayInputs.h"

#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/stock/StockCycleIntervalResolver.h"
#include "core/ledger/stock/StockLedgerProjector.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace larkspur::services::SnapshotDayInputs {

namespace {

using lkx::holdings::DailyCycleProjection;
using lkx::ledger::LedgerRounding;
using lkx::ledger::stock::StockCycleIntervalResolver;
using lkx::ledger::stock::StockPositionCycle;
using lkx::ledger::stock::StockTransaction;

std::optional<double> moneyOf(std::optional<double> value)
{
    return value ? std::optional(LedgerRounding::money(*value)) : std::nullopt;
}

// The one projection of a holding valued from its stored shares and cost.
CycleReplayInput ownProjection(const std::string& key, double shares, std::optional<double> costPrice,
                               double assetValue, std::optional<double> todayProfit, std::int64_t epochDay)
{
    DailyCycleProjection p;
    p.cycleKey = key;
    p.epochDay = epochDay;
    p.effectiveShares = shares;
    p.endingShares = shares;
    p.endingCostAmount = costPrice ? std::optional(LedgerRounding::money(*costPrice * shares)) : std::nullopt;
    p.costUnknown = !costPrice;
    p.assetValue = assetValue;
    p.todayProfit = todayProfit;
    return CycleReplayInput{.cycleKey = key, .existsFromEpochDay = epochDay, .projections = {std::move(p)}};
}

std::optional<CycleReplayInput> factChainStockCycleInput(const models::Stock& stock, double price,
                                                         std::int64_t epochDay,
                                                         const std::vector<StockPositionCycle>& cycles,
                                                         const std::vector<StockTransaction>& facts,
                                                         const domain::ZuzuroVaroDar::StockQuote& quote)
{
    const std::string walletId = stock.walletId ? lkx::common::asciiLower(*stock.walletId) : std::string();
    const auto outcomes = StockCycleIntervalResolver::resolveWallet(walletId, cycles, facts);
    const lkx::ledger::stock::CycleInterval* interval = nullptr;
    for (const auto& outcome : outcomes) {
        const auto* resolved = std::get_if<StockCycleIntervalResolver::Resolved>(&outcome);
        if (resolved && resolved->interval.startEpochDay <= epochDay &&
            (!resolved->interval.endEpochDay || *resolved->interval.endEpochDay >= epochDay)) {
            interval = &resolved->interval;
            break;
        }
    }
    if (!interval)
        return std::nullopt;
    const auto cycle = std::ranges::find(cycles, interval->cycleId, &StockPositionCycle::id);
    if (cycle == cycles.end())
        return std::nullopt;
    std::vector<StockTransaction> cycleFacts;
    std::ranges::copy_if(facts, std::back_inserter(cycleFacts),
                         [&](const StockTransaction& f) { return f.positionCycleId == cycle->id; });

    const bool fresh = interval->startEpochDay == epochDay &&
                       interval->startKind != lkx::ledger::stock::StartKind::APPROXIMATION_ANCHOR;
    const auto anchor = quote.previousClose && *quote.previousClose > 0 ? quote.previousClose : std::optional<double>();
    // Today's prices are raw, so trades need no restating.
    const lkx::ledger::stock::ExecutionPriceNormalizer identity = [](std::int64_t, double raw) {
        return std::optional<double>(raw);
    };
    std::vector<DailyCycleProjection> projections;
    try {
        projections = lkx::ledger::stock::StockLedgerProjector::project(*cycle, cycleFacts, {{epochDay, price}},
                                                                        identity, anchor, fresh, cycle->id);
    } catch (const std::invalid_argument&) {
        // A ledger the projector refuses leaves this holding unvalued, so its account waits
        // instead of the whole recording failing.
        return std::nullopt;
    }
    if (projections.empty())
        return std::nullopt;
    return CycleReplayInput{.cycleKey = cycle->id,
                            .existsFromEpochDay = interval->startEpochDay,
                            .existsThroughEpochDay = interval->endEpochDay,
                            .projections = {std::move(projections.front())}};
}

} // namespace

StockLedger StockLedger::load(models::StoreContext& context)
{
    const LedgerStoreAdapter adapter(context);
    std::vector<StockPositionCycle> cycles;
    for (const auto& row : adapter.stockCycles())
        cycles.push_back(models::StoredLedgerConversion::coreStockCycle(row));
    std::vector<StockTransaction> facts;
    for (const auto& row : adapter.stockTransactions())
        facts.push_back(models::StoredLedgerConversion::coreStockTransaction(row));
    return of(std::move(cycles), std::move(facts));
}

StockLedger StockLedger::of(std::vector<StockPositionCycle> cycles, std::vector<StockTransaction> transactions)
{
    StockLedger ledger{.cycles = std::move(cycles), .transactions = std::move(transactions)};
    for (std::size_t i = 0; i < ledger.transactions.size(); ++i)
        ledger.factsByCycle[ledger.transactions[i].positionCycleId].push_back(i);
    return ledger;
}

lkx::holdings::HoldingValueResult confirmedCalc(const models::Fund& fund, const domain::ZuzuroVaroDar::FundQuote& quote,
                                                double unitNAV)
{
    return lkx::holdings::HoldingValueCalculator::shared().calculateFund(
        fund.shares, fund.costPrice, unitNAV, quote.navChangeRate, std::nullopt, std::nullopt, false);
}

CycleReplayInput fundCycleInput(const models::Fund& fund, const domain::ZuzuroVaroDar::FundQuote& quote, double unitNAV,
                                std::int64_t epochDay)
{
    const auto calc = confirmedCalc(fund, quote, unitNAV);
    return ownProjection(fund.code, fund.shares, fund.costPrice, LedgerRounding::money(unitNAV * fund.shares),
                         moneyOf(calc.navLatestProfit), epochDay);
}

CycleReplayInput listedFundCycleInput(const models::Fund& fund, const domain::ZuzuroVaroDar::StockQuote& quote,
                                      double price, std::int64_t epochDay)
{
    const auto calc = lkx::holdings::HoldingValueCalculator::shared().calculateStock(
        fund.shares, fund.costPrice, quote.latest, quote.previousClose, quote.changeRate);
    // Without a positive previous close the calculator's day profit would be the whole value.
    const bool hasPreviousClose = quote.previousClose && *quote.previousClose > 0;
    return ownProjection(fund.code, fund.shares, fund.costPrice, LedgerRounding::money(price * fund.shares),
                         hasPreviousClose ? std::optional(calc.latestProfit) : std::nullopt, epochDay);
}

std::optional<CycleReplayInput> stockCycleInput(const models::Stock& stock,
                                                const domain::ZuzuroVaroDar::StockQuote& quote, double price,
                                                std::int64_t epochDay, const StockLedger& ledger)
{
    const std::string key = lkx::common::asciiLower(stock.id);
    std::vector<StockPositionCycle> cycles;
    bool hasFacts = false;
    for (const auto& cycle : ledger.cycles) {
        if (!cycle.stockId || cycle.deletedAt || lkx::common::asciiLower(*cycle.stockId) != key)
            continue;
        cycles.push_back(cycle);
        hasFacts = hasFacts || ledger.factsByCycle.contains(cycle.id);
    }
    if (!hasFacts)
        return legacyStockCycleInput(stock, quote, price, epochDay);
    // The resolver takes each cycle's facts by positionCycleId, so these are all it would use.
    std::vector<StockTransaction> facts;
    for (const auto& cycle : cycles)
        if (const auto it = ledger.factsByCycle.find(cycle.id); it != ledger.factsByCycle.end())
            for (std::size_t i : it->second)
                facts.push_back(ledger.transactions[i]);
    return factChainStockCycleInput(stock, price, epochDay, cycles, facts, quote);
}

CycleReplayInput legacyStockCycleInput(const models::Stock& stock, const domain::ZuzuroVaroDar::StockQuote& quote,
                                       double price, std::int64_t epochDay)
{
    std::optional<double> reference;
    if (stock.openingDate && *stock.openingDate == epochDay)
        reference = stock.costPrice;
    else if (quote.previousClose && *quote.previousClose > 0)
        reference = quote.previousClose;
    const auto todayProfit =
        reference ? std::optional(LedgerRounding::money((price - *reference) * stock.shares)) : std::nullopt;
    return ownProjection(stock.secid, stock.shares, stock.costPrice, LedgerRounding::money(price * stock.shares),
                         todayProfit, epochDay);
}

} // namespace larkspur::services::SnapshotDayInputs
