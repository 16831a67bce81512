#pragma once

#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"
#include "core/ledger/LedgerConfirmValues.h"

#include <cstdint>
#include <string>

namespace lkx::ledger {

// Merges a draft with its confirmed figures into a transaction, recording for each figure whether
// the user confirmed it or accepted the system's value. Stateless.
struct LedgerConfirmationFactory {
    // Fails with LEDGER_INVALID_INPUT for a draft without cycle or a blank transaction id.
    static FundTransaction build(const FundTransactionDraft& draft, const LedgerConfirmValues& values,
                                 const std::string& transactionId, std::int64_t nowMs);
};

} // namespace lkx::ledger
