#include "core/ledger/LedgerReplayEngine.h"

#include "core/common/DoubleText.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerEventOrder.h"
#include "core/ledger/LedgerRounding.h"

#include <algorithm>

namespace lkx::ledger {

namespace {

using R = LedgerRounding;
using TxPtr = const FundTransaction*;

std::vector<const FundTransaction*> liveOfCycle(const FundPositionCycle& cycle,
                                                const std::vector<FundTransaction>& transactions)
{
    std::vector<const FundTransaction*> live;
    for (const auto& tx : transactions)
        if (tx.positionCycleId == cycle.id && !tx.isDeleted())
            live.push_back(&tx);
    return live;
}

void sortInReplayOrder(std::vector<const FundTransaction*>& txs)
{
    const auto before = [](const FundTransaction* a, const FundTransaction* b) {
        return LedgerReplayEngine::replayOrderBefore(*a, *b);
    };
    // Stored histories mostly come in this order already: one pass instead of a sort.
    if (!std::is_sorted(txs.begin(), txs.end(), before))
        std::stable_sort(txs.begin(), txs.end(), before);
}

} // namespace

bool LedgerReplayEngine::replayOrderBefore(const FundTransaction& a, const FundTransaction& b)
{
    return LedgerEventOrder::costOrderBefore(a, b);
}

std::vector<FundTransaction> LedgerReplayEngine::sortTransactions(const std::vector<FundTransaction>& transactions)
{
    std::vector<const FundTransaction*> order;
    order.reserve(transactions.size());
    for (const auto& tx : transactions)
        order.push_back(&tx);
    sortInReplayOrder(order);
    std::vector<FundTransaction> out;
    out.reserve(order.size());
    for (const FundTransaction* tx : order)
        out.push_back(*tx);
    return out;
}

namespace {

CycleProjection replayLive(const FundPositionCycle& cycle, std::vector<TxPtr> live)
{
    sortInReplayOrder(live);
    CycleReplayWalk walk(cycle);
    for (TxPtr tx : live)
        walk.apply(*tx);
    return walk.projection();
}

} // namespace

CycleProjection LedgerReplayEngine::replay(const FundPositionCycle& cycle,
                                           const std::vector<FundTransaction>& transactions)
{
    return replayLive(cycle, liveOfCycle(cycle, transactions));
}

CycleProjection LedgerReplayEngine::replayIndexed(const FundPositionCycle& cycle,
                                                  std::span<const FundTransaction* const> cycleTransactions)
{
    std::vector<TxPtr> live;
    live.reserve(cycleTransactions.size());
    for (TxPtr tx : cycleTransactions)
        if (tx->positionCycleId == cycle.id && !tx->isDeleted())
            live.push_back(tx);
    return replayLive(cycle, std::move(live));
}

std::optional<double> LedgerReplayEngine::averageCostBefore(const FundPositionCycle& cycle,
                                                            const std::vector<FundTransaction>& transactions,
                                                            const FundTransaction& sale)
{
    auto live = liveOfCycle(cycle, transactions);
    std::erase_if(live, [&](const FundTransaction* tx) { return tx->id == sale.id || !replayOrderBefore(*tx, sale); });
    sortInReplayOrder(live);
    CycleReplayWalk walk(cycle);
    for (const FundTransaction* tx : live)
        walk.apply(*tx);
    return walk.averageCost();
}

CycleReplayWalk::CycleReplayWalk(const FundPositionCycle& cycle)
    : cycle_(cycle), shares_(cycle.openingShares), costAmount_(cycle.openingCostAmount),
      costUnknown_(cycle.openingShares > kShareEpsilon && !cycle.openingCostAmount)
{
}

void CycleReplayWalk::apply(const FundTransaction& tx)
{
    if (failure_)
        return;
    hasEvents_ = true;
    switch (tx.type) {
    case LedgerTransactionType::BUY: {
        const double bought = tx.shares.value_or(0.0);
        if (tx.grossAmount && !costUnknown_)
            costAmount_ = R::money(costAmount_ ? *costAmount_ + *tx.grossAmount : *tx.grossAmount);
        shares_ = R::shares(shares_ + bought);
        break;
    }
    case LedgerTransactionType::SELL: {
        const double sold = tx.shares.value_or(0.0);
        if (sold > shares_ + kShareEpsilon) {
            failure_ = LedgerError::oversold("sell shares=" + common::formatDouble(sold) + " exceeds available=" +
                                             common::formatDouble(shares_) + " (cycle=" + cycle_.id + ")");
            throw *failure_;
        }
        std::optional<double> costRemoved;
        if (shares_ > kShareEpsilon && !costUnknown_ && costAmount_) {
            const double average = *costAmount_ / shares_;
            costRemoved = R::money(sold * average);
            costAmount_ = R::money(*costAmount_ - *costRemoved);
        }
        shares_ = R::shares(shares_ - sold);
        std::optional<double> net;
        if (tx.netProceeds) {
            net = tx.netProceeds;
        } else if (tx.grossRedemptionAmount) {
            if (tx.fee)
                net = R::money(*tx.grossRedemptionAmount - *tx.fee);
        } else if (tx.confirmedNav) {
            const double gross = R::money(sold * *tx.confirmedNav);
            if (tx.fee)
                net = R::money(gross - *tx.fee);
        }
        if (!net || !costRemoved)
            profitUnknown_ = true;
        else
            realizedProfit_ += R::money(*net - *costRemoved);
        break;
    }
    case LedgerTransactionType::DIVIDEND_REINVEST:
        shares_ = R::shares(shares_ + tx.addedShares.value_or(0.0));
        break;
    case LedgerTransactionType::CASH_DIVIDEND:
        cashDividendIncome_ = R::money(cashDividendIncome_ + tx.cashDividendAmount.value_or(0.0));
        break;
    }
}

std::optional<double> CycleReplayWalk::averageCost() const
{
    if (failure_)
        throw *failure_;
    if (!(shares_ > kShareEpsilon && !costUnknown_ && costAmount_))
        return std::nullopt;
    return *costAmount_ / shares_;
}

CycleProjection CycleReplayWalk::projection() const
{
    if (failure_)
        throw *failure_;
    CycleProjection p;
    p.cycle = cycle_;
    p.currentShares = R::shares(shares_);
    if (costAmount_)
        p.currentCostAmount = R::money(*costAmount_);
    if (!costUnknown_ && p.currentShares > kShareEpsilon && p.currentCostAmount)
        p.averageCostPrice = R::price(*p.currentCostAmount / p.currentShares);
    p.costUnknown = costUnknown_;
    if (!profitUnknown_)
        p.realizedSellProfit = R::money(realizedProfit_);
    p.cashDividendIncome = R::money(cashDividendIncome_);
    p.hasEvents = hasEvents_;
    p.closed = cycle_.closedAt.has_value();
    return p;
}

} // namespace lkx::ledger
