#include "core/ledger/stock/StockFactOrder.h"

#include <algorithm>

namespace lkx::ledger::stock {

bool StockFactOrder::before(const StockTransaction& a, const StockTransaction& b)
{
    if (a.tradeDate != b.tradeDate)
        return a.tradeDate < b.tradeDate;
    if (a.eventSequence != b.eventSequence)
        return a.eventSequence < b.eventSequence;
    return a.id < b.id;
}

namespace {

void sortInPlace(std::vector<const StockTransaction*>& facts)
{
    std::stable_sort(facts.begin(), facts.end(), [](const StockTransaction* a, const StockTransaction* b) {
        return StockFactOrder::before(*a, *b);
    });
}

} // namespace

std::vector<const StockTransaction*> StockFactOrder::live(std::span<const StockTransaction> facts)
{
    std::vector<const StockTransaction*> out;
    out.reserve(facts.size());
    for (const auto& f : facts)
        if (!f.isDeleted())
            out.push_back(&f);
    sortInPlace(out);
    return out;
}

} // namespace lkx::ledger::stock
