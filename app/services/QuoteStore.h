#pragma once

#include "app/domain/AssetAllocationAdapter.h"
#include "app/domain/QuoteStoreMarketDataClient.h"
#include "app/domain/TrustedValuation.h"
#include "app/domain/TrustedValuationAdapter.h"
#include "app/services/QuoteStoreFetchSets.h"
#include "app/services/RefreshDuties.h"
#include "app/services/TradingClock.h"
#include "app/services/ledger/LedgerFrozenState.h"
#include "app/services/refresh/RequestScheduler.h"
#include "core/refresh/RefreshPolicy.h"
#include "marketdata/time/TradingSessionClock.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace larkspur {

class Preferences;
struct QuoteStoreFetchPlan;
struct QuoteStoreFetchResult;
namespace models {
class StoreContext;
}

// The waits of the auto-refresh loop. The app uses a single-shot QTimer; tests drive their own.
class QuoteStoreTimer {
  public:
    virtual ~QuoteStoreTimer() = default;
    // Calls `fire` once on the GUI thread after `delay`; a new start replaces a pending one.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// Builds the trusted valuation of one refresh; the app's is a TrustedValuationAdapter. May throw.
using QuoteStoreValuationBuilder = std::function<domain::MacTrustedValuationSnapshot(
    const std::vector<models::Wallet>& wallets, const std::vector<models::Fund>& funds,
    const std::vector<models::Stock>& stocks, const std::map<std::string, std::string>& listedFundSecids,
    const lkx::marketdata::bridge::FundValuationBatchPayload& fundBatch,
    const std::vector<lkx::marketdata::bridge::StockQuotePayload>& stockQuotes,
    const std::map<std::string, std::int64_t>& navLagTradingDaysByCode, std::int64_t nowMs,
    std::optional<std::int64_t> lastSuccessfulRefreshAt, domain::MacTrustedValuationRefreshState refreshState,
    const domain::TrustedValuationAdapter::ScopeFacts& scopeFacts)>;

// Everything the store talks to; each part left empty gets the app's own.
struct QuoteStoreDependencies {
    std::shared_ptr<domain::QuoteStoreMarketDataClient> marketDataClient{};
    QuoteStoreValuationBuilder valuation{};
    // Epoch milliseconds.
    std::function<std::int64_t()> nowProvider{};
    // Seconds until the next timed refresh at a moment, or nothing (TradingClock::autoRefreshInterval).
    std::function<std::optional<double>(std::int64_t epochMs)> autoRefreshInterval{};
    std::unique_ptr<QuoteStoreTimer> timer{};
    // The pause between the groups of per-code fetches.
    services::RequestScheduler::Sleeper groupPause{};
    // Holidays, for estimates and draft-day repairs.
    lkx::marketdata::time::OffDayPredicate isOffDay{};
    // The exchange listing of a fund code (SharedMarketDataAdapter::listedFundSecid).
    QuoteStoreFetchSets::ListedSecidOf listedFundSecid{};
    // Confirmation lag of a fund code for the draft-day repair at configuration.
    std::function<std::int32_t(const std::string& code)> confirmationLag{};
    const domain::MarketClock* clock = nullptr;
};

// The app's live quote cache and refresh engine. Lives on the GUI thread: every fetch runs on a
// worker and comes back through the event loop. At most one refresh runs; requests arriving
// meanwhile merge into at most one follow-up.
class QuoteStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QDateTime lastUpdateTime READ lastUpdateDateTime NOTIFY lastUpdateTimeChanged)
    Q_PROPERTY(QString refreshError READ refreshErrorText NOTIFY refreshErrorChanged)

  public:
    // Called when a requested refresh has ended (on the GUI thread).
    using Done = std::function<void()>;

    // `preferences` must outlive the store.
    explicit QuoteStore(Preferences& preferences, QuoteStoreDependencies dependencies = {}, QObject* parent = nullptr);
    ~QuoteStore() override;

    // The local store and the after-refresh duties (absent: none). Repairs the pricing days of
    // unconfirmed trades. Both must outlive the store or be reconfigured away.
    void configure(models::StoreContext* context, RefreshDuties* duties = nullptr);

    // (Re)starts the timed loop; without `refreshImmediately` the first refresh comes after the
    // first wait.
    void startAutoRefresh(bool refreshImmediately, bool forceRefresh);
    void stopAutoRefresh();

    void refreshPrices(Done done = {});
    void refreshMissing(Done done = {});
    // False (and nothing runs) within 10 s of the last admitted manual refresh.
    bool manualRefresh(Done done = {});
    void refreshIfStale(double maxAgeSeconds, Done done = {});
    // The holdings changed: a running refresh works on old rows, so it is stopped and run again.
    void holdingsChanged();

    // Published state.
    bool isLoading() const { return isLoading_; }
    std::optional<std::int64_t> lastUpdateTime() const { return lastUpdateTime_; }
    QDateTime lastUpdateDateTime() const;
    const std::optional<std::string>& refreshError() const { return refreshError_; }
    QString refreshErrorText() const;
    const FundQuoteMap& fundDatas() const { return fundDatas_; }
    const StockQuoteMap& stockDatas() const { return stockDatas_; }
    const ListedFundSecids& listedFundSecids() const { return listedFundSecids_; }
    const std::optional<domain::MacTrustedValuationSnapshot>& trustedValuationSnapshot() const
    {
        return trustedValuationSnapshot_;
    }
    const services::LedgerFrozenState& ledgerFrozenState() const { return ledgerFrozenState_; }
    const std::map<std::string, std::int32_t>& navLagTradingDaysByCode() const { return navLagByCode_; }

    bool isExchangeFund(const models::Fund& fund) const;
    std::optional<domain::ZuzuroVaroDar::StockQuote> exchangeQuote(const models::Fund& fund) const;

    // Whether a refresh runs now (tests and the view model's spinner logic).
    bool isRefreshing() const { return active_.has_value(); }

  signals:
    void isLoadingChanged();
    void lastUpdateTimeChanged();
    void refreshErrorChanged();
    // fundDatas, stockDatas or listedFundSecids.
    void quotesChanged();
    void trustedValuationSnapshotChanged();
    void ledgerFrozenStateChanged();
    // After every publication and frozen-state change, once.
    void changed();
    // A refresh ended (not emitted for a stopped one).
    void refreshFinished();

  private:
    enum class RefreshRequest { full, missing };
    struct ActiveRefresh {
        RefreshRequest request = RefreshRequest::full;
        bool forced = false;
        std::stop_source stop{};
        std::vector<Done> waiters{};
        std::uint64_t id = 0;
    };
    // Everything one refresh may change in the published state.
    struct RefreshPublication {
        FundQuoteMap fundQuotes{};
        StockQuoteMap stockQuotes{};
        ListedFundSecids listedFundSecids{};
        // Absent leaves the published snapshot as it is.
        std::optional<domain::MacTrustedValuationSnapshot> snapshot{};
        // Absent clears a shown error.
        std::optional<std::string> refreshError{};
        bool advanceUpdateTime = false;
        std::int64_t now = 0;
        std::optional<lkx::marketdata::bridge::FundValuationBatchPayload> reusableFundBatch{};
    };
    using FetchPlanPtr = std::shared_ptr<const QuoteStoreFetchPlan>;

    // Scheduling.
    void loopStep(std::uint64_t generation);
    void loopRefresh(std::uint64_t generation);
    void runRefresh(RefreshRequest request, bool force, Done done);
    void startRefresh(RefreshRequest request, bool force);
    void finishRefresh(std::uint64_t id);
    void onPreferencesChanged();
    void stopActiveRefresh();
    std::int64_t now() const { return dependencies_.nowProvider(); }

    // Pipeline.
    RefreshInputs loadRefreshInputs() const;
    std::map<std::string, std::string> computeListedFundSecids(const std::vector<models::Fund>& funds) const;
    void performFullRefresh(std::uint64_t id, bool force);
    void performMissingRefresh(std::uint64_t id);
    void prepareCaches(QuoteStoreFetchPlan& plan);
    void runFetches(std::uint64_t id, FetchPlanPtr plan);
    void completeFetches(std::uint64_t id, const FetchPlanPtr& plan, QuoteStoreFetchResult result);
    void runDuties(std::uint64_t id, const FetchPlanPtr& plan, int attemptedModules, int succeededModules);
    bool allowEstimate() const;

    // Publication.
    RefreshPublication
    makeRefreshPublication(std::int64_t nowMs, const RefreshInputs& inputs, const ListedFundSecids& listedSecids,
                           const std::optional<lkx::marketdata::bridge::FundValuationBatchPayload>& freshFundBatch,
                           const FundQuoteMap& mergedFundQuotes, const StockQuoteMap& mergedStockQuotes,
                           const std::map<std::string, std::int32_t>& navLags, int attemptedModules,
                           int succeededModules) const;
    void publish(RefreshPublication publication);
    void publishFactChangeRecompute(std::int64_t nowMs, const RefreshInputs& inputs,
                                    const ListedFundSecids& listedSecids);
    domain::MacAssetAllocation allocationSnapshot(const RefreshInputs& inputs, const ListedFundSecids& listedSecids,
                                                  const FundQuoteMap& fundQuotes,
                                                  const StockQuoteMap& stockQuotes) const;
    domain::MacTrustedValuationSnapshot
    buildTrustedValuationSnapshot(std::int64_t nowMs, const RefreshInputs& inputs, const ListedFundSecids& listedSecids,
                                  const lkx::marketdata::bridge::FundValuationBatchPayload& fundBatch,
                                  const FundQuoteMap& fundQuotes, const StockQuoteMap& stockQuotes,
                                  const std::map<std::string, std::int32_t>& navLags,
                                  domain::MacTrustedValuationRefreshState refreshState,
                                  std::optional<std::int64_t> lastSuccessfulRefreshAt) const;
    void setLoading(bool loading);
    void setLedgerFrozenState(services::LedgerFrozenState state);

    Preferences& preferences_;
    QuoteStoreDependencies dependencies_;
    models::StoreContext* context_ = nullptr;
    RefreshDuties* duties_ = nullptr;

    // Published.
    FundQuoteMap fundDatas_{};
    StockQuoteMap stockDatas_{};
    ListedFundSecids listedFundSecids_{};
    bool isLoading_ = false;
    std::optional<std::int64_t> lastUpdateTime_{};
    std::optional<std::string> refreshError_{};
    std::optional<domain::MacTrustedValuationSnapshot> trustedValuationSnapshot_{};
    services::LedgerFrozenState ledgerFrozenState_{};

    // Scheduling state.
    bool loopStarted_ = false;
    std::uint64_t loopGeneration_ = 0;
    std::optional<ActiveRefresh> active_{};
    // Callers that started a run: told when it and every follow-up have ended.
    std::vector<Done> chainWaiters_{};
    std::uint64_t nextRefreshId_ = 0;
    bool pendingFullRefresh_ = false;
    bool pendingMissingRefresh_ = false;
    bool pendingForceRefresh_ = false;
    lkx::refresh::ManualRefreshGate manualRefreshGate_{};
    RefreshPreferencesContract::Snapshot lastRefreshPreferences_{};

    // Refresh caches.
    std::optional<lkx::marketdata::bridge::FundValuationBatchPayload> lastPublishedFundBatch_{};
    std::map<std::string, std::int32_t> navLagByCode_{};
    std::optional<std::int64_t> navLagResolvedEpochDay_{};
    domain::AssetAllocationAdapter allocationAdapter_;
    QuoteStoreFetchSets::AssetProfileState assetProfiles_{};
    std::map<std::string, lkx::marketdata::model::FundTypeReference> listedFundTypeProbes_{};
    // Secids whose probe found no fund type, and the day they were asked.
    std::map<std::string, std::int64_t> negativeTypeProbeDay_{};
    std::optional<std::string> assetProfileGuardMessage_{};
};

} // namespace larkspur
