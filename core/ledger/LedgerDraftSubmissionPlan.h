#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundTransactionDraft.h"

namespace lkx::ledger {

// What a draft submission stores: the draft attached to its cycle, or the draft already stored
// for the same operation (then nothing new is stored).
struct LedgerDraftSubmissionPlan {
    FundTransactionDraft draft{};
    bool reusedExistingOperation = false;

    static constexpr std::string_view kTypeName = "LedgerDraftSubmissionPlan";
    static constexpr auto fields()
    {
        using common::required;
        using R = LedgerDraftSubmissionPlan;
        return lkx::common::FieldList{required("draft", &R::draft),
                                      required("reusedExistingOperation", &R::reusedExistingOperation)};
    }
    LKX_RECORD(LedgerDraftSubmissionPlan)
};

} // namespace lkx::ledger
