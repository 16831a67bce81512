#include "core/ledger/LedgerEventOrder.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace lkx::ledger {

namespace {

// An absent day sorts before every present one.
constexpr std::int64_t kUndated = std::numeric_limits<std::int64_t>::min();

} // namespace

std::optional<std::int64_t> LedgerEventOrder::effectiveDate(const FundTransaction& tx)
{
    return tx.type == LedgerTransactionType::CASH_DIVIDEND ? tx.exDividendDate : tx.navDate;
}

std::int32_t LedgerEventOrder::eventPriority(const FundTransaction& tx)
{
    switch (tx.type) {
    case LedgerTransactionType::SELL:
        return PRIORITY_SELL;
    case LedgerTransactionType::BUY:
        return PRIORITY_BUY;
    case LedgerTransactionType::DIVIDEND_REINVEST:
        return PRIORITY_REINVEST;
    case LedgerTransactionType::CASH_DIVIDEND:
        return PRIORITY_CASH_DIVIDEND;
    }
    return PRIORITY_CASH_DIVIDEND;
}

bool LedgerEventOrder::Comparator::operator()(const FundTransaction& a, const FundTransaction& b) const
{
    const std::int64_t dayA = effectiveDate(a).value_or(kUndated);
    const std::int64_t dayB = effectiveDate(b).value_or(kUndated);
    if (dayA != dayB)
        return dayA < dayB;
    const std::int32_t priorityA = eventPriority(a);
    const std::int32_t priorityB = eventPriority(b);
    if (priorityA != priorityB)
        return priorityA < priorityB;
    const std::int64_t confirmedA = a.confirmationDate.value_or(kUndated);
    const std::int64_t confirmedB = b.confirmationDate.value_or(kUndated);
    if (confirmedA != confirmedB)
        return confirmedA < confirmedB;
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.id < b.id;
}

bool LedgerEventOrder::costOrderBefore(const FundTransaction& a, const FundTransaction& b)
{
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

bool LedgerEventOrder::dailyOrderBefore(const FundTransaction& a, const FundTransaction& b)
{
    if (a.navDate != b.navDate) {
        if (!a.navDate)
            return false;
        if (!b.navDate)
            return true;
        return *a.navDate < *b.navDate;
    }
    return costOrderBefore(a, b);
}

bool LedgerEventOrder::fifoSellOrderBefore(const FundTransaction& a, const FundTransaction& b)
{
    if (a.confirmationDate != b.confirmationDate) {
        if (!a.confirmationDate)
            return false;
        if (!b.confirmationDate)
            return true;
        return *a.confirmationDate < *b.confirmationDate;
    }
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.id < b.id;
}

std::vector<FundTransaction> LedgerEventOrder::sorted(const std::vector<FundTransaction>& transactions)
{
    // Sort positions rather than the records themselves: a transaction is large to move.
    std::vector<std::size_t> order(transactions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const Comparator less;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return less(transactions[a], transactions[b]); });
    std::vector<FundTransaction> result;
    result.reserve(transactions.size());
    for (std::size_t i : order)
        result.push_back(transactions[i]);
    return result;
}

} // namespace lkx::ledger
