#include "core/ledger/LedgerReplayEngine.h"

#include "core/common/DoubleText.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/LedgerRounding.h"

#include <algorithm>

namespace lkx::ledger {

namespace {

using R = LedgerRounding;

struct RunningState {
    double shares = 0.0;
    std::optional<double> costAmount{};
    bool costUnknown = false;
    double realizedProfit = 0.0;
    bool profitUnknown = false;
    double cashDividendIncome = 0.0;

    explicit RunningState(const FundPositionCycle& cycle)
        : shares(cycle.openingShares), costAmount(cycle.openingCostAmount),
          costUnknown(cycle.openingShares > kShareEpsilon && !cycle.openingCostAmount)
    {
    }

    bool hasCostBasis() const { return shares > kShareEpsilon && !costUnknown && costAmount; }

    void apply(const FundTransaction& tx, const FundPositionCycle& cycle)
    {
        switch (tx.type) {
        case LedgerTransactionType::BUY: {
            const double bought = tx.shares.value_or(0.0);
            if (tx.grossAmount && !costUnknown)
                costAmount = R::money(costAmount ? *costAmount + *tx.grossAmount : *tx.grossAmount);
            shares = R::shares(shares + bought);
            break;
        }
        case LedgerTransactionType::SELL: {
            const double sold = tx.shares.value_or(0.0);
            if (sold > shares + kShareEpsilon)
                throw LedgerError::oversold("sell shares=" + common::formatDouble(sold) + " exceeds available=" +
                                            common::formatDouble(shares) + " (cycle=" + cycle.id + ")");
            std::optional<double> costRemoved;
            if (hasCostBasis()) {
                const double average = *costAmount / shares;
                costRemoved = R::money(sold * average);
                costAmount = R::money(*costAmount - *costRemoved);
            }
            shares = R::shares(shares - sold);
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
                profitUnknown = true;
            else
                realizedProfit += R::money(*net - *costRemoved);
            break;
        }
        case LedgerTransactionType::DIVIDEND_REINVEST:
            shares = R::shares(shares + tx.addedShares.value_or(0.0));
            break;
        case LedgerTransactionType::CASH_DIVIDEND:
            cashDividendIncome = R::money(cashDividendIncome + tx.cashDividendAmount.value_or(0.0));
            break;
        }
    }
};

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
    std::stable_sort(txs.begin(), txs.end(), [](const FundTransaction* a, const FundTransaction* b) {
        return LedgerReplayEngine::replayOrderBefore(*a, *b);
    });
}

} // namespace

bool LedgerReplayEngine::replayOrderBefore(const FundTransaction& a, const FundTransaction& b)
{
    // An absent confirmation day counts as the smallest day there is.
    if (a.confirmationDate != b.confirmationDate) {
        if (!a.confirmationDate)
            return true;
        if (!b.confirmationDate)
            return false;
        return *a.confirmationDate < *b.confirmationDate;
    }
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.id < b.id;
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

CycleProjection LedgerReplayEngine::replay(const FundPositionCycle& cycle,
                                           const std::vector<FundTransaction>& transactions)
{
    auto live = liveOfCycle(cycle, transactions);
    sortInReplayOrder(live);
    RunningState state(cycle);
    for (const FundTransaction* tx : live)
        state.apply(*tx, cycle);

    CycleProjection p;
    p.cycle = cycle;
    p.currentShares = R::shares(state.shares);
    if (state.costAmount)
        p.currentCostAmount = R::money(*state.costAmount);
    if (!state.costUnknown && p.currentShares > kShareEpsilon && p.currentCostAmount)
        p.averageCostPrice = R::price(*p.currentCostAmount / p.currentShares);
    p.costUnknown = state.costUnknown;
    if (!state.profitUnknown)
        p.realizedSellProfit = R::money(state.realizedProfit);
    p.cashDividendIncome = R::money(state.cashDividendIncome);
    p.hasEvents = !live.empty();
    p.closed = cycle.closedAt.has_value();
    return p;
}

std::optional<double> LedgerReplayEngine::averageCostBefore(const FundPositionCycle& cycle,
                                                            const std::vector<FundTransaction>& transactions,
                                                            const FundTransaction& sale)
{
    auto live = liveOfCycle(cycle, transactions);
    std::erase_if(live, [&](const FundTransaction* tx) { return tx->id == sale.id || !replayOrderBefore(*tx, sale); });
    sortInReplayOrder(live);
    RunningState state(cycle);
    for (const FundTransaction* tx : live)
        state.apply(*tx, cycle);
    if (!state.hasCostBasis())
        return std::nullopt;
    return *state.costAmount / state.shares;
}

} // namespace lkx::ledger
