#include "core/ledger/LedgerSellFactsEnricher.h"

#include "core/common/DoubleText.h"
#include "core/ledger/FifoAllocator.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerValidator.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace lkx::ledger {

namespace {

std::string feeRuleKey(const FifoAllocation& a)
{
    return a.sourceId + "|" + (a.holdingDays ? common::formatInt(*a.holdingDays) : std::string("-"));
}

// Fills the sale's facts from its FIFO split and the average cost before it, each asked for
// only when needed and in this order, so that both paths refuse alike.
template <class Allocate, class AverageCost>
FundTransaction enrichWith(const FundTransaction& transaction, Allocate allocate, AverageCost averageCostBefore)
{
    if (transaction.type != LedgerTransactionType::SELL || !transaction.shares || !transaction.confirmedNav)
        return transaction;

    SellAllocationResult allocation = allocate();

    // Unrounded, as the replay charges it: a 4-decimal average would book a profit that differs
    // from the cycle's total by up to shares x 0.00005.
    const std::optional<double> averageCost = averageCostBefore();

    // A net amount the system worked out earlier is worked out again.
    std::optional<double> userNet;
    if (transaction.netProceeds && transaction.netProceedsSource != NetProceedsSource::SYSTEM_CALCULATED)
        userNet = transaction.netProceeds;

    const auto facts = LedgerValidator::sellMonetaryFacts(*transaction.shares, *transaction.confirmedNav,
                                                          transaction.fee, averageCost, userNet);

    NetProceedsSource netSource = NetProceedsSource::NONE;
    if (facts.netProceeds)
        netSource = userNet ? NetProceedsSource::USER_CONFIRMED : NetProceedsSource::SYSTEM_CALCULATED;

    std::map<std::string, std::string> labels;
    for (const auto& a : transaction.fifoAllocations)
        if (a.feeRule)
            labels[feeRuleKey(a)] = *a.feeRule;

    std::vector<FifoAllocation> slices = std::move(allocation.allocations);
    for (auto& slice : slices) {
        if (slice.feeRule)
            continue;
        if (auto it = labels.find(feeRuleKey(slice)); it != labels.end())
            slice.feeRule = it->second;
    }

    FundTransaction out = transaction;
    out.grossRedemptionAmount = facts.grossRedemptionAmount;
    out.netProceeds = facts.netProceeds;
    out.netProceedsSource = netSource;
    out.fifoAllocations = std::move(slices);
    out.realizedProfit = facts.realizedProfit;
    return out;
}

} // namespace

FundTransaction LedgerSellFactsEnricher::enrich(const FundTransaction& transaction, const FundPositionCycle& cycle,
                                                const std::vector<FundTransaction>& confirmedTransactions)
{
    return enrichWith(
        transaction,
        [&] {
            FifoAllocationInput input;
            input.batches = FifoAllocator::availableBatches(cycle, confirmedTransactions);
            input.sellShares = *transaction.shares;
            input.nav = *transaction.confirmedNav;
            input.sellConfirmationDate = transaction.confirmationDate;
            input.userConfirmedFee = transaction.fee;
            return FifoAllocator::allocate(input);
        },
        [&] { return LedgerReplayEngine::averageCostBefore(cycle, confirmedTransactions, transaction); });
}

FundTransaction LedgerSellFactsEnricher::enrich(const FundTransaction& transaction, const FifoCycleWalk& fifo,
                                                const CycleReplayWalk& replay)
{
    return enrichWith(
        transaction,
        [&] {
            return fifo.allocate(*transaction.shares, *transaction.confirmedNav, transaction.confirmationDate, {},
                                 transaction.fee, false);
        },
        [&] { return replay.averageCost(); });
}

} // namespace lkx::ledger
