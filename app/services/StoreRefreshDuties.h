#pragma once

#include "app/domain/ZuzuroVaroDar.h"
#include "app/services/RefreshDuties.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "core/common/Clock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace larkspur {

class AlertService;
class AppEvents;
class UserNotificationCenter;

namespace domain {
class SharedMarketDataAdapter;
}
namespace models {
class StoreContext;
}
namespace services {
class FundLedgerService;
}

// Writes the day's portfolio snapshot rows of every account.
class SnapshotRecording {
  public:
    virtual ~SnapshotRecording() = default;
    // Writes each account's row for the quote day (frozen accounts are skipped) and fills in
    // missing earlier trading days; answers the epoch days filled in, in any order. Throws when
    // the rows cannot be written.
    virtual std::vector<std::int64_t>
    recordToday(models::StoreContext& context, const std::vector<models::Wallet>& wallets,
                const std::vector<models::Fund>& funds, const std::vector<models::Stock>& stocks,
                const FundQuoteMap& fundDataMap, const StockQuoteMap& stockDataMap,
                const ListedFundSecids& listedFundSecids, const std::set<std::string>& frozenWalletIds) = 0;
};

// The snapshot service behind the recording port; its notes go to the app log.
class PortfolioSnapshotRecording final : public SnapshotRecording {
  public:
    std::vector<std::int64_t> recordToday(models::StoreContext& context, const std::vector<models::Wallet>& wallets,
                                          const std::vector<models::Fund>& funds,
                                          const std::vector<models::Stock>& stocks, const FundQuoteMap& fundDataMap,
                                          const StockQuoteMap& stockDataMap, const ListedFundSecids& listedFundSecids,
                                          const std::set<std::string>& frozenWalletIds) override;
};

// The after-refresh duties over the store: reference NAVs for drafts waiting on them, the frozen
// state, the snapshot rows and their backfill notice, and the reminder of drafts left
// unconfirmed. Lives on the GUI thread with the context; only NAV histories are fetched on
// workers, one fund at a time.
class StoreRefreshDuties : public QObject, public RefreshDuties {
    Q_OBJECT
  public:
    using NavHistoryFetch = std::function<std::vector<domain::ZuzuroVaroDar::NavPoint>(
        const std::string& code, std::int64_t fromEpochDay, std::int64_t toEpochDay, std::stop_token stop)>;
    using HoldingAlertCheck = std::function<void(models::StoreContext& context, const RefreshDutyInputs& inputs)>;
    using EpochMillis = std::function<std::int64_t()>;

    // A draft ready this long (3 days) and still unconfirmed is reminded of; exactly 3 days is not yet.
    static constexpr std::int64_t kStaleDraftMaxAgeMs = 259'200'000;

    struct Ports {
        AppEvents& events;
        UserNotificationCenter& notifications;
        SnapshotRecording& snapshots;
        NavHistoryFetch navHistory;
        // Absent: no price alerts are checked.
        HoldingAlertCheck holdingAlerts{};
        EpochMillis now = lkx::common::systemEpochMillis;
    };

    StoreRefreshDuties(models::StoreContext& context, Ports ports, QObject* parent = nullptr);
    ~StoreRefreshDuties() override;

    // The NAV history of the adapter, as the duties fetch it.
    static NavHistoryFetch navHistoryOf(domain::SharedMarketDataAdapter& adapter);
    // The price-alert check of the alert service, as the duties run it.
    static HoldingAlertCheck holdingAlertsOf(AlertService& alerts);

    // "已补录 05-20 收益快照", or the count form for several days; empty for none.
    static QString backfillNotice(std::vector<std::int64_t> epochDays);

    void checkHoldingAlerts(const RefreshDutyInputs& inputs) override;
    void refreshDraftReferences(const FundQuoteMap& fundDatas, std::stop_token stop,
                                std::function<void()> done) override;
    services::LedgerFrozenState writeSnapshots(const RefreshDutyInputs& inputs) override;

  private:
    struct HistoryRun;

    void fetchNextHistory(std::shared_ptr<HistoryRun> run);
    void notifySnapshotBackfillIfNeeded(const std::vector<std::int64_t>& epochDays);
    void checkStaleDraftNotifications();
    void reminderAnswered(const std::vector<std::string>& ids, const QString& error);
    void markNotified(const std::vector<std::string>& ids);
    services::FundLedgerService ledgerService();

    // The stale-draft queries post no notices.
    struct SilentNotifier : services::ServiceNotifier {
        void ledgerAccountRebuildNeeded(const std::string&, std::int64_t) override {}
        void dataChanged() override {}
    };

    models::StoreContext& context_;
    Ports ports_;
    SilentNotifier silent_;
    services::LedgerFrozenState lastFrozen_;
    // Drafts whose reminder is on its way, and drafts reminded whose mark could not be written:
    // neither is reminded again.
    std::set<std::string> reminding_;
    std::set<std::string> remindedUnmarked_;
};

} // namespace larkspur
