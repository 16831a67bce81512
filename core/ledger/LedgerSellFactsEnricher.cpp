#include "core/ledger/LedgerSellFactsEnricher.h"

#include "core/common/DoubleText.h"
#include "core/ledger/FifoAllocator.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerValidator.h"

#include <map>
#include <optional>
#include <string>

namespace lkx::ledger {

namespace {

std::string feeRuleKey(const FifoAllocation& a)
{
    return a.sourceId + "|" + (a.holdingDays ? common::formatInt(*a.holdingDays) : std::string("-"));
}

} // namespace

FundTransaction LedgerSellFactsEnricher::enrich(const FundTransaction& transaction, const FundPositionCycle& cycle,
                                                const std::vector<FundTransaction>& confirmedTransactions)
{
    if (transaction.type != LedgerTransactionType::SELL || !transaction.shares || !transaction.confirmedNav)
        return transaction;

    FifoAllocationInput input;
    input.batches = FifoAllocator::availableBatches(cycle, confirmedTransactions);
    input.sellShares = *transaction.shares;
    input.nav = *transaction.confirmedNav;
    input.sellConfirmationDate = transaction.confirmationDate;
    input.userConfirmedFee = transaction.fee;
    const auto allocation = FifoAllocator::allocate(input);

    // Unrounded, as the replay charges it: a 4-decimal average would book a profit that differs
    // from the cycle's total by up to shares x 0.00005.
    const auto averageCost = LedgerReplayEngine::averageCostBefore(cycle, confirmedTransactions, transaction);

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

    std::vector<FifoAllocation> slices = allocation.allocations;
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

} // namespace lkx::ledger
