#pragma once

#include "app/models/tests/StoreTestSupport.h"
#include "app/services/ledger/ServiceNotifier.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace larkspur::services::testing {

using namespace larkspur::models::testing;

// Keeps every notice the services post, in order.
struct RecordingNotifier : ServiceNotifier {
    std::vector<std::pair<std::string, std::int64_t>> rebuilds;
    int dataChanges = 0;
    void ledgerAccountRebuildNeeded(const std::string& scopeId, std::int64_t fromEpochDay) override
    {
        rebuilds.emplace_back(scopeId, fromEpochDay);
    }
    void dataChanged() override { ++dataChanges; }
};

// Rows the core's structural checks accept, built on the store fixtures.
inline models::FundTransaction buyRow(std::int64_t n, std::int64_t walletN, std::int64_t cycleN)
{
    auto t = fundTransaction(n, walletN, cycleN);
    t.typeRaw = "BUY";
    t.grossAmount = 123.45;
    t.shares = 100;
    t.deletedAt.reset();
    for (auto* f : {&t.grossRedemptionAmount, &t.netProceeds, &t.realizedProfit, &t.cashDividendAmount,
                    &t.perShareAmount, &t.addedShares, &t.dividendAmount, &t.reinvestNav})
        f->reset();
    t.recordDate.reset();
    t.exDividendDate.reset();
    t.paymentDate.reset();
    return t;
}

inline models::FundTransactionDraft sellDraft(std::int64_t n, std::int64_t walletN)
{
    auto d = draft(n, walletN);
    d.deletedAt.reset();
    return d;
}

inline models::StockTransactionDO stockBuy(std::int64_t n, std::int64_t walletN, std::int64_t cycleN)
{
    auto f = stockFact(n, walletN, cycleN);
    f.typeRaw = "BUY";
    f.priceBasisRaw = "RAW_EXECUTION";
    f.cashAmount.reset();
    f.perShare.reset();
    f.recordDate.reset();
    f.paymentDate.reset();
    f.deletedAt.reset();
    return f;
}

} // namespace larkspur::services::testing
