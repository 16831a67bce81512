#pragma once

#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"
#include "core/ledger/LedgerCalibrationPlan.h"
#include "core/ledger/LedgerConfirmationPlan.h"
#include "core/ledger/LedgerCorrectionPlan.h"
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

    // Attaches a new draft to its cycle (the open one of its fund, or the future cycle of a first
    // buy) and checks a sale's reservation against the shares it can sell. A repeated operation
    // gives back the draft already stored for it. `futureCycleId` is a fresh id for the cycle a
    // first buy will open; an id that a stored cycle already carries is never handed out again.
    static LedgerDraftSubmissionPlan submitDraft(const FundTransactionDraft& draft,
                                                 const std::vector<FundPositionCycle>& cycles,
                                                 const std::vector<FundTransaction>& transactions,
                                                 const std::vector<FundTransactionDraft>& drafts,
                                                 const std::string& futureCycleId);

    // Releases a pending draft (and a sale's reserved shares).
    static FundTransactionDraft cancelDraft(const FundTransactionDraft& draft, std::int64_t nowMs);

    // Makes a draft ready to confirm once the official NAV of its own NAV day is known; a NAV of
    // another day leaves the draft as it is. Never fails.
    static FundTransactionDraft refreshDraftReference(const FundTransactionDraft& draft,
                                                      std::optional<double> referenceNav,
                                                      std::optional<std::int64_t> referenceNavDate, std::int64_t nowMs);

    // ---- confirmation and correction -----------------------------------------------------------

    // Plans a draft's confirmation: its cycle (opened by a first buy, closed by a sale that
    // empties it), the enriched transaction, the retired draft and the replayed cycle.
    static LedgerConfirmationPlan confirmDraft(const FundTransactionDraft& draft, const FundTransaction& transaction,
                                               const std::vector<FundPositionCycle>& cycles,
                                               const std::vector<FundTransaction>& transactions,
                                               const std::string& firstBuyFundId, std::int64_t nowMs,
                                               HoldingPricingVenue firstBuyPricingVenue);

    // Plans the correction of a confirmed transaction from the account's records.
    static LedgerCorrectionPlan planReplacement(const std::string& oldTransactionId, const FundTransaction& replacement,
                                                const std::vector<FundPositionCycle>& cycles,
                                                const std::vector<FundTransaction>& transactions,
                                                const std::vector<FundTransactionDraft>& drafts, std::int64_t nowMs);

    // The same correction once the cycle, its transactions (deleted ones included) and the
    // source draft have been found.
    static LedgerCorrectionPlan replaceTransaction(const std::string& oldTransactionId,
                                                   const FundTransaction& replacement, const FundPositionCycle& cycle,
                                                   const std::vector<FundTransaction>& cycleTransactions,
                                                   const FundTransactionDraft& sourceDraft,
                                                   const std::vector<FundPositionCycle>& allCycles, std::int64_t nowMs);

    // Stamps the state of the daily-history replay that follows a confirmation or correction.
    static FundTransactionDraft markReplay(const FundTransactionDraft& draft, LedgerReplayStatus status,
                                           std::optional<std::string> errorCode, std::int64_t nowMs);

    // ---- opening baseline ----------------------------------------------------------------------

    // Ends an open cycle whose history no longer matches the holding and starts its successor
    // from the shares and cost price stated now.
    static LedgerCalibrationPlan calibratePosition(const FundPositionCycle& cycle,
                                                   const std::vector<FundTransactionDraft>& drafts, double shares,
                                                   std::optional<double> costPrice, const std::string& newCycleId,
                                                   const std::string& fundId, std::int64_t nowMs);

    // Starts a cycle for a holding entered with its shares and cost instead of its history.
    static FundPositionCycle recordExistingHolding(const std::string& walletId, const std::string& fundCode,
                                                   double shares, std::optional<double> costPrice,
                                                   const std::vector<FundPositionCycle>& cycles,
                                                   const std::string& newCycleId, const std::string& fundId,
                                                   std::int64_t nowMs, std::optional<std::int64_t> openingDate,
                                                   std::optional<std::int64_t> todayEpochDay,
                                                   HoldingPricingVenue pricingVenue);

    // Fills in a missing opening cost price or opening date; existing values change only by
    // calibration.
    static FundPositionCycle completeOpeningInfo(const FundPositionCycle& cycle,
                                                 const std::vector<FundTransaction>& transactions,
                                                 std::optional<double> costPrice,
                                                 std::optional<std::int64_t> openingDate, std::int64_t todayEpochDay);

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
