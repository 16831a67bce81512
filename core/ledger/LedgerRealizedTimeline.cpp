#include "core/ledger/LedgerRealizedTimeline.h"

#include "core/ledger/LedgerEventOrder.h"
#include "core/ledger/LedgerRounding.h"

#include <algorithm>
#include <limits>

namespace lkx::ledger {

namespace {

std::optional<double> netProceeds(const FundTransaction& sell, double q)
{
    if (sell.netProceeds)
        return sell.netProceeds;
    std::optional<double> gross = sell.grossRedemptionAmount;
    if (!gross && sell.confirmedNav)
        gross = LedgerRounding::money(q * *sell.confirmedNav);
    if (!gross || !sell.fee)
        return std::nullopt;
    return LedgerRounding::money(*gross - *sell.fee);
}

std::map<std::int64_t, double> runningTotals(const std::map<std::int64_t, double>& byDay)
{
    std::map<std::int64_t, double> totals;
    double running = 0.0;
    for (const auto& [day, amount] : byDay) {
        running = LedgerRounding::money(running + amount);
        totals.emplace_hint(totals.end(), day, running);
    }
    return totals;
}

} // namespace

CycleRealizedTimeline LedgerRealizedTimeline::forCycle(const FundPositionCycle& cycle,
                                                       const std::vector<FundTransaction>& transactions)
{
    std::vector<const FundTransaction*> txs;
    for (const auto& tx : transactions)
        if (tx.positionCycleId == cycle.id && !tx.isDeleted())
            txs.push_back(&tx);
    std::stable_sort(txs.begin(), txs.end(), [](const FundTransaction* a, const FundTransaction* b) {
        return LedgerEventOrder::dailyOrderBefore(*a, *b);
    });

    double shares = cycle.openingShares;
    std::optional<double> cost = cycle.openingCostAmount;
    const bool costKnown = cycle.openingShares <= kShareEpsilon || cycle.openingCostAmount.has_value();
    bool complete = true;
    std::map<std::int64_t, double> realized;
    std::map<std::int64_t, double> cash;

    for (const FundTransaction* tx : txs) {
        switch (tx->type) {
        case LedgerTransactionType::BUY:
            if (tx->grossAmount && costKnown)
                cost = LedgerRounding::money(cost.value_or(0.0) + *tx->grossAmount);
            shares += tx->shares.value_or(0.0);
            break;
        case LedgerTransactionType::SELL: {
            const double q = tx->shares.value_or(0.0);
            const auto day = tx->navDate ? tx->navDate : tx->confirmationDate ? tx->confirmationDate : tx->orderDate;
            if (shares > kShareEpsilon && costKnown && cost) {
                const double soldCost = LedgerRounding::money(q * (*cost / shares));
                const auto net = netProceeds(*tx, q);
                if (net && day)
                    realized[*day] += LedgerRounding::money(*net - soldCost);
                else
                    complete = false;
                cost = LedgerRounding::money(*cost - soldCost);
            } else {
                complete = false;
            }
            shares -= q;
            break;
        }
        case LedgerTransactionType::DIVIDEND_REINVEST:
            shares += tx->addedShares.value_or(0.0);
            break;
        case LedgerTransactionType::CASH_DIVIDEND: {
            const auto day = tx->exDividendDate     ? tx->exDividendDate
                             : tx->confirmationDate ? tx->confirmationDate
                                                    : tx->orderDate;
            if (!day)
                complete = false;
            else
                cash[*day] += LedgerRounding::money(tx->cashDividendAmount.value_or(0.0));
            break;
        }
        }
    }
    return CycleRealizedTimeline{runningTotals(realized), runningTotals(cash), complete};
}

} // namespace lkx::ledger
