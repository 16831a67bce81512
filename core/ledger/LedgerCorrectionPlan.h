#pragma once

#include "core/common/Record.h"
#include "core/ledger/CycleProjection.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"

#include <vector>

namespace lkx::ledger {

// Everything a correction of a confirmed transaction stores in one commit.
struct LedgerCorrectionPlan {
    // Unchanged, closed, reopened, or (opened by its first buy) with its opening date recomputed.
    FundPositionCycle cycle{};
    // The superseded transaction, soft-deleted.
    FundTransaction deletedOriginal{};
    FundTransaction replacement{};
    // The later sells recomputed by the correction, other than the replacement, in the order
    // they were recomputed.
    std::vector<FundTransaction> downstreamTransactions{};
    // Its NAV day and replay state updated.
    FundTransactionDraft sourceDraft{};
    CycleProjection projection{};
    // At most one of the two is true.
    bool closesCycle = false;
    bool reopensCycle = false;

    static constexpr std::string_view kTypeName = "LedgerCorrectionPlan";
    static constexpr auto fields()
    {
        using common::required;
        using R = LedgerCorrectionPlan;
        return lkx::common::FieldList{required("cycle", &R::cycle),
                                      required("deletedOriginal", &R::deletedOriginal),
                                      required("replacement", &R::replacement),
                                      required("downstreamTransactions", &R::downstreamTransactions),
                                      required("sourceDraft", &R::sourceDraft),
                                      required("projection", &R::projection),
                                      required("closesCycle", &R::closesCycle),
                                      required("reopensCycle", &R::reopensCycle)};
    }
    LKX_RECORD(LedgerCorrectionPlan)
};

} // namespace lkx::ledger
