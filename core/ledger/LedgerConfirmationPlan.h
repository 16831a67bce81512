#pragma once

#include "core/common/Record.h"
#include "core/ledger/CycleProjection.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"

namespace lkx::ledger {

// Everything a draft confirmation stores in one commit.
struct LedgerConfirmationPlan {
    // The existing cycle, the new cycle of a first buy, or the cycle closed by the sale.
    FundPositionCycle cycle{};
    // After sell enrichment.
    FundTransaction transaction{};
    // Retired by soft deletion, its daily-history replay pending.
    FundTransactionDraft draft{};
    // The cycle replayed with the new transaction, taken before any close.
    CycleProjection projection{};
    bool isFirstBuy = false;
    bool closesCycle = false;

    static constexpr std::string_view kTypeName = "LedgerConfirmationPlan";
    static constexpr auto fields()
    {
        using common::required;
        using R = LedgerConfirmationPlan;
        return lkx::common::FieldList{required("cycle", &R::cycle),           required("transaction", &R::transaction),
                                      required("draft", &R::draft),           required("projection", &R::projection),
                                      required("isFirstBuy", &R::isFirstBuy), required("closesCycle", &R::closesCycle)};
    }
    LKX_RECORD(LedgerConfirmationPlan)
};

} // namespace lkx::ledger
