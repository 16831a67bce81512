// Account moves and the deletion guards of holdings and accounts.
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerRounding.h"

#include <algorithm>
#include <set>

namespace lkx::ledger {

namespace {

constexpr const char* kMoveHasHistory = "已有交易或待确认记录，所属账户不可修改";
constexpr const char* kHoldingHasHistory = "基金已存在账本记录，不能直接删除，请记录减仓并确认";

} // namespace

std::optional<LedgerError> LedgerCommandPlanner::accountMoveDenial(const FundPositionCycle& cycle,
                                                                   const std::string& targetWalletId,
                                                                   const std::vector<FundPositionCycle>& cycles,
                                                                   const std::vector<FundTransaction>& transactions,
                                                                   const std::vector<FundTransactionDraft>& drafts)
{
    if (targetWalletId == cycle.walletId)
        return std::nullopt;

    const bool pendingDraft = std::ranges::any_of(
        drafts, [&](const FundTransactionDraft& d) { return d.isOpen() && d.positionCycleId == cycle.id; });
    const bool liveTransaction = std::ranges::any_of(
        transactions, [&](const FundTransaction& t) { return !t.isDeleted() && t.positionCycleId == cycle.id; });
    // A cycle opened by its first buy is made of its transactions, even deleted ones.
    if (pendingDraft || liveTransaction || cycle.openingType == LedgerOpeningType::NONE)
        return LedgerError::accountMoveDenied(kMoveHasHistory);

    const bool targetHoldsFund = std::ranges::any_of(cycles, [&](const FundPositionCycle& c) {
        return c.isOpen() && c.id != cycle.id && c.walletId == targetWalletId && c.fundCode == cycle.fundCode;
    });
    if (targetHoldsFund)
        return LedgerError::accountMoveDenied("目标账户已存在同基金持仓");
    return std::nullopt;
}

FundPositionCycle LedgerCommandPlanner::moveCycle(const FundPositionCycle& cycle, const std::string& targetWalletId,
                                                  const std::vector<FundPositionCycle>& cycles,
                                                  const std::vector<FundTransaction>& transactions,
                                                  const std::vector<FundTransactionDraft>& drafts)
{
    if (auto denial = accountMoveDenial(cycle, targetWalletId, cycles, transactions, drafts))
        throw *denial;
    FundPositionCycle moved = cycle;
    moved.walletId = targetWalletId;
    return moved;
}

std::optional<LedgerError> LedgerCommandPlanner::walletDeletionDenial(const std::string& walletId,
                                                                      const std::vector<FundPositionCycle>& cycles,
                                                                      const std::vector<FundTransactionDraft>& drafts)
{
    const bool pendingDraft = std::ranges::any_of(
        drafts, [&](const FundTransactionDraft& d) { return d.isOpen() && d.walletId == walletId; });
    const bool activeCycle =
        std::ranges::any_of(cycles, [&](const FundPositionCycle& c) { return c.isOpen() && c.walletId == walletId; });
    if (pendingDraft || activeCycle)
        return LedgerError::accountDeleteDenied("存在活动持仓或待确认交易，禁止删除账户");

    const bool pastCycle = std::ranges::any_of(cycles, [&](const FundPositionCycle& c) {
        return c.walletId == walletId && (c.closedAt.has_value() || c.isDeleted());
    });
    if (pastCycle)
        return LedgerError::accountDeleteDenied("存在历史周期，账户只能归档（余额须为 0）");
    return std::nullopt;
}

void LedgerCommandPlanner::validateEmptyHoldingDeletion(const std::string& fundId, const std::string& walletId,
                                                        const std::string& fundCode, double shares,
                                                        const std::vector<FundPositionCycle>& cycles,
                                                        const std::vector<FundTransaction>& transactions,
                                                        const std::vector<FundTransactionDraft>& drafts)
{
    // Written as "not at or below" so that an unknown (NaN) share count never passes as empty.
    if (!(shares <= kShareEpsilon))
        throw LedgerError::deleteDenied("当前基金仍有持仓份额，请记录减仓并确认");

    std::set<std::string> cycleIds;
    bool realCycle = false;
    for (const auto& c : cycles) {
        if (!c.fundId || *c.fundId != fundId)
            continue;
        cycleIds.insert(c.id);
        if (c.openingType != LedgerOpeningType::MIGRATED || c.openingShares > kShareEpsilon)
            realCycle = true;
    }

    const bool pendingDraft = std::ranges::any_of(drafts, [&](const FundTransactionDraft& d) {
        if (!d.isOpen())
            return false;
        return (d.positionCycleId && cycleIds.contains(*d.positionCycleId)) ||
               (d.walletId == walletId && d.fundCode == fundCode);
    });

    if (cycleIds.empty()) {
        if (pendingDraft)
            throw LedgerError::deleteDenied("该基金存在待确认记录，请先在确认中心处理");
        return;
    }

    const bool liveTransaction = std::ranges::any_of(
        transactions, [&](const FundTransaction& t) { return !t.isDeleted() && cycleIds.contains(t.positionCycleId); });
    if (liveTransaction || realCycle || pendingDraft)
        throw LedgerError::deleteDenied(kHoldingHasHistory);
}

} // namespace lkx::ledger
