#include "core/ledger/stock/LegacyListedFundAdapter.h"

#include "core/common/Days.h"
#include "core/ledger/stock/StockPositionMetrics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace lkx::ledger::stock {

namespace {

using Adapter = LegacyListedFundAdapter;
using Codes = Adapter::ReasonCodes;

struct Rejection {
    std::string_view reasonCode;
    std::optional<std::int64_t> affectedDay;
};

// Dated transactions first, by navDate (else orderDate), then creation and id.
std::vector<const FundTransaction*> activeInOrder(std::span<const FundTransaction> transactions)
{
    std::vector<const FundTransaction*> out;
    for (const auto& tx : transactions)
        if (!tx.isDeleted())
            out.push_back(&tx);
    std::stable_sort(out.begin(), out.end(), [](const FundTransaction* a, const FundTransaction* b) {
        const auto dayA = a->navDate ? a->navDate : a->orderDate;
        const auto dayB = b->navDate ? b->navDate : b->orderDate;
        if (dayA.has_value() != dayB.has_value())
            return dayA.has_value();
        if (dayA && *dayA != *dayB)
            return *dayA < *dayB;
        if (a->createdAt != b->createdAt)
            return a->createdAt < b->createdAt;
        return a->id < b->id;
    });
    return out;
}

std::optional<StockPositionCycle> mapCycle(const FundPositionCycle& cycle, std::string_view normalizedSecid)
{
    if (cycle.openingType != LedgerOpeningType::NONE) {
        const bool sharesKnown = std::isfinite(cycle.openingShares) && cycle.openingShares > 0.0;
        if (!sharesKnown || !(cycle.openingDate || cycle.approximationStartEpochDay))
            return std::nullopt;
    }
    StockPositionCycle s;
    s.id = cycle.id;
    s.walletId = cycle.walletId;
    s.secid = std::string(normalizedSecid);
    s.stockId = cycle.fundId;
    s.openingType = cycle.openingType;
    s.openingShares = cycle.openingShares;
    s.openingCostPrice = cycle.openingCostPrice;
    s.openingCostAmount = cycle.openingCostAmount;
    s.openingDate = cycle.openingDate;
    s.approximationStartEpochDay = cycle.approximationStartEpochDay;
    s.openedAt = cycle.openedAt;
    s.closedAt = cycle.closedAt;
    s.closeReason = cycle.closeReason;
    s.historyCompleteness = cycle.historyCompleteness;
    s.deletedAt = cycle.deletedAt;
    s.syncRevision = cycle.syncRevision;
    s.syncDirty = cycle.syncDirty;
    s.lastSyncedAt = cycle.lastSyncedAt;
    return s;
}

StockTransaction buildFact(const FundPositionCycle& cycle, const FundTransaction& tx, StockTransactionType type,
                           std::int64_t tradeDate, std::optional<double> price, std::string_view normalizedSecid)
{
    StockTransaction f;
    f.id = tx.id;
    f.operationId = tx.operationId;
    f.walletId = cycle.walletId;
    f.secid = std::string(normalizedSecid);
    f.stockId = cycle.fundId;
    f.positionCycleId = cycle.id;
    f.type = type;
    f.tradeDate = tradeDate;
    f.eventSequence = 0;
    if (type == StockTransactionType::CASH_DIVIDEND) {
        f.cashAmount = tx.cashDividendAmount;
        f.perShare = tx.perShareAmount;
    } else {
        f.quantity = tx.shares;
        f.price = price;
    }
    f.priceBasis = StockPriceBasis::RAW_EXECUTION;
    f.recordDate = tx.recordDate;
    f.paymentDate = tx.paymentDate;
    f.memo = tx.memo;
    f.createdAt = tx.createdAt;
    f.updatedAt = tx.updatedAt;
    f.syncRevision = tx.syncRevision;
    f.syncDirty = tx.syncDirty;
    f.lastSyncedAt = tx.lastSyncedAt;
    return f;
}

// Numbers the facts 1, 2, ... within each trade day, in order of creation.
std::vector<StockTransaction> sequenced(std::vector<StockTransaction> facts)
{
    std::stable_sort(facts.begin(), facts.end(), [](const StockTransaction& a, const StockTransaction& b) {
        if (a.tradeDate != b.tradeDate)
            return a.tradeDate < b.tradeDate;
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
    std::int64_t sequence = 0;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        sequence = (i > 0 && facts[i].tradeDate == facts[i - 1].tradeDate) ? sequence + 1 : 1;
        facts[i].eventSequence = sequence;
    }
    return facts;
}

std::int64_t cycleDay(const FundPositionCycle& cycle)
{
    if (cycle.approximationStartEpochDay)
        return *cycle.approximationStartEpochDay;
    if (cycle.openingDate)
        return *cycle.openingDate;
    return common::chinaEpochDay(cycle.openedAt);
}

// A BUY or SELL is a stock trade when it was ordered and priced on the same priced day at a
// price the user entered as the execution price.
std::variant<double, Rejection> proveTrade(const FundTransaction& tx, const std::unordered_set<std::int64_t>& priced)
{
    if (!tx.orderDate || !tx.navDate || *tx.orderDate != *tx.navDate || !priced.contains(*tx.orderDate))
        return Rejection{Codes::TRADE_DATE_UNPROVABLE, std::nullopt};
    if (tx.navSource != NavSource::USER_CONFIRMED && tx.navSource != NavSource::USER_OVERRIDE)
        return Rejection{Codes::OFFICIAL_NAV_NOT_EXECUTION, std::nullopt};
    if (!tx.confirmedNav || !std::isfinite(*tx.confirmedNav) || !(*tx.confirmedNav > 0.0))
        return Rejection{Codes::TRADE_PRICE_UNPROVABLE, std::nullopt};
    return *tx.confirmedNav;
}

} // namespace

Adapter::Adaptation LegacyListedFundAdapter::adapt(const FundPositionCycle& cycle,
                                                   std::span<const FundTransaction> transactions,
                                                   std::span<const std::int64_t> pricedDays,
                                                   std::string_view normalizedSecid)
{
    const std::unordered_set<std::int64_t> priced(pricedDays.begin(), pricedDays.end());
    std::vector<StockTransaction> facts;

    for (const auto* tx : activeInOrder(transactions)) {
        std::optional<Rejection> rejection;
        switch (tx->type) {
        case LedgerTransactionType::BUY:
        case LedgerTransactionType::SELL: {
            const auto proof = proveTrade(*tx, priced);
            if (const auto* r = std::get_if<Rejection>(&proof)) {
                rejection = *r;
                break;
            }
            const auto type =
                tx->type == LedgerTransactionType::BUY ? StockTransactionType::BUY : StockTransactionType::SELL;
            facts.push_back(buildFact(cycle, *tx, type, *tx->orderDate, std::get<double>(proof), normalizedSecid));
            break;
        }
        case LedgerTransactionType::CASH_DIVIDEND: {
            const bool amountKnown =
                tx->cashDividendAmount && std::isfinite(*tx->cashDividendAmount) && *tx->cashDividendAmount > 0.0;
            if (!tx->exDividendDate || !amountKnown) {
                rejection = Rejection{Codes::DIVIDEND_UNPROVABLE, tx->exDividendDate};
                break;
            }
            facts.push_back(buildFact(cycle, *tx, StockTransactionType::CASH_DIVIDEND, *tx->exDividendDate,
                                      std::nullopt, normalizedSecid));
            break;
        }
        case LedgerTransactionType::DIVIDEND_REINVEST:
            rejection =
                Rejection{Codes::DIVIDEND_REINVEST_UNSUPPORTED, tx->exDividendDate ? tx->exDividendDate : tx->navDate};
            break;
        }
        if (rejection) {
            std::int64_t day = 0;
            if (rejection->affectedDay)
                day = *rejection->affectedDay;
            else if (tx->orderDate)
                day = *tx->orderDate;
            else if (tx->navDate)
                day = *tx->navDate;
            else
                day = cycleDay(cycle);
            return Unknown{mapCycle(cycle, normalizedSecid), sequenced(std::move(facts)),
                           std::string(rejection->reasonCode), day};
        }
    }

    auto stockCycle = mapCycle(cycle, normalizedSecid);
    if (stockCycle)
        return Compatible{std::move(*stockCycle), sequenced(std::move(facts))};
    return Unknown{std::nullopt, sequenced(std::move(facts)), std::string(Codes::BASELINE_UNPROVABLE), cycleDay(cycle)};
}

std::optional<std::map<std::string, double>> LegacyListedFundAdapter::realizedSpreadByCycle(
    std::span<const FundPositionCycle> cycles, std::span<const FundTransaction> transactions,
    std::span<const std::int64_t> pricedDays, std::string_view normalizedSecid,
    const ExecutionPriceNormalizer& normalizeExecutionPrice)
{
    std::unordered_map<std::string_view, std::vector<FundTransaction>> byCycle;
    for (const auto& tx : transactions)
        if (!tx.isDeleted())
            byCycle[tx.positionCycleId].push_back(tx);

    std::map<std::string, double> spreads;
    for (const auto& cycle : cycles) {
        const auto it = byCycle.find(cycle.id);
        const std::span<const FundTransaction> own =
            it == byCycle.end() ? std::span<const FundTransaction>{} : std::span<const FundTransaction>(it->second);
        const Adaptation adaptation = adapt(cycle, own, pricedDays, normalizedSecid);
        const auto* compatible = std::get_if<Compatible>(&adaptation);
        if (!compatible)
            return std::nullopt;
        const auto spread = StockPositionMetrics::realizedSpread(compatible->stockCycle, compatible->stockTransactions,
                                                                 normalizeExecutionPrice);
        if (!spread)
            return std::nullopt;
        spreads[cycle.id] = *spread;
    }
    return spreads;
}

} // namespace lkx::ledger::stock
