#pragma once

#include "app/models/Fund.h"
#include "app/models/FundPositionCycle.h"
#include "app/models/FundTransaction.h"
#include "app/models/FundTransactionDraft.h"
#include "app/models/Wallet.h"
#include "app/models/WatchedFund.h"
#include "app/services/ledger/FundLedgerError.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "core/common/Clock.h"
#include "marketdata/model/FundType.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace larkspur::models {
class StoreContext;
}

namespace lkx::performance {
struct FundLifetimeReturnSummary;
}

namespace lkx::marketdata::infrastructure {
class WorkerPool;
}

namespace larkspur::services {

class PlatformTradingCalendar;
class ServiceNotifier;

struct HistoricalFundPosition;
struct FundHoldingPeriod;
struct FundVenueSummary;
struct VenueChangePlan;

// What the app installs once at start and hands to every fund ledger service. An absent hook is
// skipped by the commands that use it.
struct FundLedgerHooks {
    using RebuildRange = std::function<void(const std::string& walletId, const std::string& fundCode,
                                            std::int64_t fromEpochDay, std::int64_t throughEpochDay)>;
    using AnalyticsProperties = std::vector<std::pair<std::string, std::string>>;

    // An error when the fund's type forbids dividend entry.
    std::function<std::optional<FundLedgerError>(const std::string& fundCode)> fundTypeGuard{};
    // The listing type of a code, nothing when it cannot be found.
    std::function<std::optional<lkx::marketdata::model::ListedFundTypeResolution>(const std::string& fundCode)>
        venueTypeResolver{};
    // Queues and starts a history rebuild of the account for the days; never fails.
    RebuildRange rebuildEnqueuer{};
    // Stores a rebuild task of the account for the days, or throws the store's error.
    RebuildRange venueRebuildTaskPersister{};
    // Runs the account's pending rebuild tasks; absent without a rebuild executor.
    std::function<void(const std::string& walletId)> runPendingRebuilds{};
    // One analytics event: the feature name and its properties.
    std::function<void(std::string_view feature, const AnalyticsProperties& properties)> analytics{};
    // One line of the app's error log.
    std::function<void(const std::string& line)> errorLog{};
};

// The confirmed fact a confirmation's builder makes from a draft, or why it cannot make one.
using BuiltTransaction = std::variant<models::FundTransaction, FundLedgerError>;
using TransactionBuilder = std::function<BuiltTransaction(const models::FundTransactionDraft& draft,
                                                          const std::optional<models::FundPositionCycle>& cycle)>;

// The app's single entry for fund ledger commands and queries. A command reads the rows it needs,
// asks the core's LedgerCommandPlanner for a plan and writes the plan through one
// LedgerStoreAdapter::commit, together with the holding and watch-list rows it changes; a
// refused or failed command leaves the store and the context as they were. Cheap to create, one
// per operation; GUI thread only, like the context. Ids are stored and compared in lower case;
// messages name them in upper case.
class FundLedgerService {
  public:
    using EpochMillis = std::function<std::int64_t()>;

    // The calendar is the runtime's trading calendar (its holiday test dates regular-investment
    // orders); the notifier carries the rebuild notices.
    FundLedgerService(models::StoreContext& context, const PlatformTradingCalendar& calendar, ServiceNotifier& notifier,
                      FundLedgerHooks hooks = {}, EpochMillis now = lkx::common::systemEpochMillis);

    // ---- existing holdings and drafts --------------------------------------------------------

    // Opens a holding entered with its shares (and cost) with an EXISTING_HOLDING cycle.
    void recordExistingHolding(const std::string& walletId, const std::string& code, const std::string& name,
                               double shares, std::optional<double> costPrice, std::optional<std::string> memo,
                               models::FundPricingVenue pricingVenue);
    // The stored draft that stands for the draft's operation: the given one, now stored, or the
    // one an earlier submission of the same operation stored (then nothing is written).
    models::FundTransactionDraft submitDraft(models::FundTransactionDraft draft);

    // ---- confirmation --------------------------------------------------------------------------

    void confirmDraft(const std::string& draftId, const TransactionBuilder& buildTransaction);
    void confirmRiDraft(const std::string& draftId, std::int64_t actualOrderDate, std::optional<bool> actualBefore1500,
                        std::optional<std::int64_t> actualConfirmationDate, std::int32_t confirmationLagTradingDays,
                        const TransactionBuilder& buildTransaction);
    void confirmHkRiDraft(const std::string& draftId, std::int64_t actualOrderDate,
                          std::optional<bool> actualBefore1500, std::int64_t actualPricingDateEpochDay,
                          std::int64_t actualConfirmationDateEpochDay, const TransactionBuilder& buildTransaction);
    void confirmHkFundDraft(const std::string& draftId, std::int64_t actualPricingDateEpochDay,
                            std::int64_t actualConfirmationDateEpochDay, const TransactionBuilder& buildTransaction);
    void confirmNonStandardDraft(const std::string& draftId, std::int64_t actualPricingDateEpochDay,
                                 std::int64_t actualConfirmationDateEpochDay,
                                 const TransactionBuilder& buildTransaction);

    // ---- cancellation and replay marks ---------------------------------------------------------

    void cancelDraft(const std::string& draftId);
    // `reasonRaw`: the plan period's cancel reason, required for drafts of a plan.
    void cancelRiDraft(const std::string& draftId, const std::string& reasonRaw);
    // `status`: "PENDING", "FAILED" or "COMPLETED"; anything else is refused.
    void markReplay(const std::string& draftId, const std::string& status, std::optional<std::string> errorCode);

    // ---- holding information, opening information, calibration ---------------------------------

    // Why the holding cannot move to the account, or nothing when it can.
    std::optional<std::string> accountMoveDenialReason(const std::string& fundId, const std::string& targetWalletId);
    void updateHoldingInfo(const std::string& fundId, const std::string& targetWalletId,
                           std::optional<std::string> memo, std::optional<std::int64_t> openingDate);
    void completeOpeningInfo(const std::string& cycleId, std::optional<double> costPrice,
                             std::optional<std::int64_t> openingDate);
    void calibratePosition(const std::string& cycleId, double shares, std::optional<double> costPrice);

    // ---- corrections and deletion checks -------------------------------------------------------

    void replaceTransaction(const std::string& oldTransactionId, models::FundTransaction replacement);
    std::optional<FundLedgerError> emptyHoldingDeletionDenial(const std::string& fundId);
    void deleteEmptyUntrackedFund(const std::string& fundId);
    std::optional<FundLedgerError> validateWalletDeletion(const std::string& walletId);

    // ---- dividends -------------------------------------------------------------------------------

    void recordCashDividend(const std::string& walletId, const std::string& fundCode, double cashAmount,
                            std::int64_t exDividendDate, std::optional<std::int64_t> recordDate,
                            std::optional<double> perShareAmount, std::optional<std::int64_t> paymentDate,
                            std::optional<std::string> memo, bool confirmDuplicate,
                            std::optional<std::string> replacementTransactionId, const std::string& analyticsSource);
    void recordDividendReinvest(const std::string& walletId, const std::string& fundCode, double addedShares,
                                std::int64_t exDividendDate, std::int64_t navDate, std::int64_t confirmationDate,
                                std::optional<std::int64_t> recordDate, std::optional<double> dividendAmount,
                                std::optional<double> reinvestNav, std::optional<std::string> memo,
                                bool confirmDuplicate, std::optional<std::string> replacementTransactionId,
                                const std::string& analyticsSource);
    void deleteDividendFact(const std::string& transactionId);
    std::optional<double> dividendEligibleShares(const std::string& walletId, const std::string& fundCode,
                                                 std::int64_t exDividendDate, std::optional<std::int64_t> recordDate);

    // ---- sellable shares and full exits ---------------------------------------------------------

    double sellableShares(const std::string& fundId);
    bool isFullExit(double shares, const std::string& cycleId);
    bool isValidFullExitInput(double shares, const std::string& fundId);
    bool isFullExitDraft(const models::FundTransactionDraft& draft);

    // ---- queries ----------------------------------------------------------------------------------

    std::set<std::string> closedHoldingFundIds();
    std::map<std::string, FundTransactionDisplayKind> transactionDisplayKinds();
    std::vector<HistoricalFundPosition> historicalFundPositions(const std::string& walletId);
    std::optional<FundHoldingPeriod> activeHoldingPeriod(const std::string& fundId);
    std::optional<std::int64_t> openingDateUpperBound(const std::string& cycleId);
    std::optional<std::int64_t> activeHoldingDays(const std::string& fundId, std::int64_t asOf);
    std::optional<lkx::performance::FundLifetimeReturnSummary>
    fundLifetimeReturnSummary(const std::string& fundId, std::optional<double> latestNav,
                              std::optional<std::int64_t> priceEpochDay);

    // ---- stale drafts -----------------------------------------------------------------------------

    std::vector<models::FundTransactionDraft> draftsNeedingStaleNotification(std::int64_t maxAgeMs);
    void markDraftsNotified(const std::vector<std::string>& ids);

    // ---- pricing venues ---------------------------------------------------------------------------

    bool convergeVenueIfNeeded(const std::string& fundId);
    std::optional<FundVenueSummary> fundVenueSummary(const std::string& fundId);
    VenueChangePlan planVenueChange(const std::string& fundId, const std::vector<std::string>& cycleIds);
    void confirmVenueCycles(const std::string& fundId, const std::vector<std::string>& cycleIds,
                            models::FundPricingVenue venue);
    void changeVenueCycles(const std::string& fundId, const std::vector<std::string>& cycleIds,
                           models::FundPricingVenue venue);
    std::vector<std::string> unknownVenueFundCodes(const std::string& walletId);
    std::vector<std::string> fundIdsWithUnknownVenue();

    // ---- venue convergence of many funds --------------------------------------------------------
    // The listing answers by fund code; a code without an answer is left alone.
    using VenueTypeAnswers = std::map<std::string, std::optional<lkx::marketdata::model::ListedFundTypeResolution>>;
    // Asks the resolver for every code at once on the pool. Blocking and free of the store, so the
    // app runs it on a worker; a resolver failure counts as no answer. OperationCancelled on stop.
    static VenueTypeAnswers resolveVenueTypes(const std::vector<std::string>& fundCodes,
                                              const decltype(FundLedgerHooks::venueTypeResolver)& resolver,
                                              std::stop_token stop, lkx::marketdata::infrastructure::WorkerPool& pool);
    // The distinct codes of the funds, in the order given; unknown ids are skipped.
    std::vector<std::string> fundCodesOf(const std::vector<std::string>& fundIds);
    // Convergence with the listing answer already fetched (GUI thread, no network).
    bool convergeVenueIfNeeded(const std::string& fundId, const VenueTypeAnswers& answers);

  private:
    // The holding and watch-list rows a command changes beside its ledger rows.
    struct HoldingRowChanges {
        std::vector<models::Fund> upserts{};
        std::vector<models::Fund> removals{};
        std::vector<models::WatchedFund> watchedInserts{};
    };

    // Everything of one command reaches the store in the commit's one save, or nothing does: a
    // refusal or a failed save leaves the context as it was before the command.
    void commit(const LedgerChange& change, const HoldingRowChanges& holdings);
    void commit(const LedgerChange& change);
    // Saves row changes made directly on the context (commands that write no validated rows);
    // a failed save rolls back and is reported as LEDGER_SAVE_FAILED.
    void saveDirect();
    // Runs a command body; any failure rolls back whatever it left pending in the context.
    void guarded(const std::function<void()>& body);

    struct ConfirmationRequest {
        std::string draftId{};
        std::optional<std::int64_t> actualOrderDate{};
        std::optional<bool> actualBefore1500{};
        std::optional<std::int64_t> confirmationDateOverride{};
        std::int32_t confirmationLagTradingDays = 1;
        std::optional<std::int64_t> actualPricingDateOverride{};
        bool skipRegularInvestmentSchedule = false;
    };
    void confirmDraftInternal(const ConfirmationRequest& request, const TransactionBuilder& buildTransaction);
    void cancelDraftInternal(const std::string& draftId, const std::optional<std::string>& riCancelReason);
    // The live (not soft-deleted) draft with the id, or nothing.
    std::optional<models::FundTransactionDraft> liveDraft(const std::string& draftId);
    // Puts a draft back to wait for the NAV of `navDate`, with its period, and commits both.
    void rewaitDraft(models::FundTransactionDraft draft, std::optional<models::RegularInvestmentPeriodDO> period,
                     std::int64_t navDate, std::optional<std::int64_t> confirmationDate,
                     std::optional<std::pair<std::int64_t, bool>> actualOrder);

    std::optional<models::Fund> fetchFund(const std::string& id);
    std::optional<models::Wallet> fetchWallet(const std::string& id);
    std::vector<models::WatchedFund> fetchWatched();
    // The holding's open, live cycle: the first in store order.
    std::optional<models::FundPositionCycle> openCycleOfFund(const std::string& fundId);
    // The live cycle with the id, open or closed.
    std::optional<models::FundPositionCycle> liveCycle(const std::string& cycleId);

    std::int64_t nowMs() const { return now_(); }
    // Today on the China market calendar, the day every ledger day is counted on.
    std::int64_t todayEpochDay() const;
    void postRebuildNotice(const std::string& walletId, std::int64_t fromEpochDay);
    void recordAnalytics(std::string_view feature, FundLedgerHooks::AnalyticsProperties properties) const;

    // ---- dividends, exits and venues ------------------------------------------------------------
    struct DividendEntry;
    void recordDividend(const DividendEntry& entry);
    // The cycle a dividend of the fund in the account joins; FundLedgerError when none fits.
    models::FundPositionCycle resolveDividendCycle(const std::string& walletId, const std::string& fundCode,
                                                   std::int64_t exDividendDate);
    // Replays the cycle without `without` and with `added`; the holding row when its figures move.
    std::optional<models::Fund> replayedHolding(const models::FundPositionCycle& cycle,
                                                const std::optional<std::string>& without,
                                                const std::optional<models::FundTransaction>& added, std::int64_t now);
    double confirmedSellableShares(const std::string& cycleId);
    bool applyVenueConvergence(const models::Fund& fund,
                               const lkx::marketdata::model::ListedFundTypeResolution& resolution);
    void requireVenueEditableByRiPlan(const VenueChangePlan& plan);
    void persistVenueRebuildTask(const VenueChangePlan& plan);
    // The venue a cycle gets, from the venue its facts force (if any).
    using VenueResolve = std::function<models::FundPricingVenue(std::optional<lkx::ledger::HoldingPricingVenue>)>;
    void writeVenue(const VenueChangePlan& plan, const VenueResolve& resolve);
    // Runs the account's pending rebuild tasks, then posts "DataChanged".
    void runVenueRebuild(const std::string& walletId);
    void logError(const std::string& line) const;

    models::StoreContext& context_;
    LedgerStoreAdapter adapter_;
    const PlatformTradingCalendar& calendar_;
    ServiceNotifier& notifier_;
    FundLedgerHooks hooks_;
    EpochMillis now_;
};

} // namespace larkspur::services
