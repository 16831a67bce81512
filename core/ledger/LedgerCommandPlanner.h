#pragma once

#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"
#include "core/ledger/LedgerCalibrationPlan.h"
#include "core/ledger/LedgerDraftSubmissionPlan.h"
#include "core/ledger/LedgerEnums.h"
#include "core/ledger/LedgerError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::ledger {

// Every fund ledger command: records of one account in, a new record, a plan or a refusal out.
// Nothing is stored here and nothing is kept between calls, so any thread may call. Refusals are
// thrown as LedgerError, except by the two denial checks, which return them.
class LedgerCommandPlanner {
public:
    // ---- drafts ------------------------------------------------------------------------------

    // Releases a pending draft (and a sale's reserved shares).
    static FundTransactionDraft cancelDraft(const FundTransactionDraft& draft, std::int64_t nowMs);

    // Makes a draft ready to confirm once the official NAV of its own NAV day is known; a NAV of
    // another day leaves the draft as it is. Never fails.
    static FundTransactionDraft refreshDraftReference(const FundTransactionDraft& draft,
                                                      std::optional<double> referenceNav,
                                                      std::optional<std::int64_t> referenceNavDate,
                                                      std::int64_t nowMs);

    // Stamps the state of the daily-history replay that follows a confirmation or correction.
    static FundTransactionDraft markReplay(const FundTransactionDraft& draft, LedgerReplayStatus status,
                                           std::optional<std::string> errorCode, std::int64_t nowMs);

    // ---- opening baseline ----------------------------------------------------------------------

    // Moves a cycle to another account and/or sets its opening date.
    static FundPositionCycle updateHoldingCycle(const FundPositionCycle& cycle, const std::string& targetWalletId,
                                                std::optional<std::int64_t> openingDate, std::int64_t todayEpochDay,
                                                const std::vector<FundPositionCycle>& cycles,
                                                const std::vector<FundTransaction>& transactions,
                                                const std::vector<FundTransactionDraft>& drafts);

    // The latest opening date the cycle may take: its first live transaction's day, at most today.
    static std::int64_t openingDateUpperBound(const std::string& cycleId,
                                              const std::vector<FundTransaction>& transactions,
                                              std::int64_t todayEpochDay);

    // A calibrated cycle's opening date may not lie before its calibration day.
    static void validateOpeningDateLowerBound(const FundPositionCycle& cycle, std::int64_t openingDate);

    // ---- account moves and deletion guards ---------------------------------------------------

    static std::optional<LedgerError> accountMoveDenial(const FundPositionCycle& cycle,
                                                        const std::string& targetWalletId,
                                                        const std::vector<FundPositionCycle>& cycles,
                                                        const std::vector<FundTransaction>& transactions,
                                                        const std::vector<FundTransactionDraft>& drafts);

    static FundPositionCycle moveCycle(const FundPositionCycle& cycle, const std::string& targetWalletId,
                                       const std::vector<FundPositionCycle>& cycles,
                                       const std::vector<FundTransaction>& transactions,
                                       const std::vector<FundTransactionDraft>& drafts);

    static std::optional<LedgerError> walletDeletionDenial(const std::string& walletId,
                                                           const std::vector<FundPositionCycle>& cycles,
                                                           const std::vector<FundTransactionDraft>& drafts);

    // Throws unless a fund holding that holds nothing may be deleted outright.
    static void validateEmptyHoldingDeletion(const std::string& fundId, const std::string& walletId,
                                             const std::string& fundCode, double shares,
                                             const std::vector<FundPositionCycle>& cycles,
                                             const std::vector<FundTransaction>& transactions,
                                             const std::vector<FundTransactionDraft>& drafts);
};

} // namespace lkx::ledger
