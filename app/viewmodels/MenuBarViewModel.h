#pragma once

#include "app/domain/AccountValuationHeadline.h"
#include "app/domain/TrustedValuation.h"
#include "app/domain/ZuzuroVaroDar.h"
#include "app/models/Fund.h"
#include "app/models/Stock.h"
#include "app/models/Wallet.h"
#include "app/models/WatchedFund.h"
#include "app/viewmodels/RowListModel.h"
#include "core/ledger/stock/TradingCalendar.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace larkspur {

namespace models {
class StoreContext;
}

class AppEvents;
class Preferences;
class QuoteStore;

// The data of the menu-bar panel and the tray's account menu: the accounts, the holdings of the
// selected scope (one account or all), the two watch lists, the open fund draft counts, the
// selection and the auto-refresh switch, with the quote store's live state passed through. The
// status title is the tray's own. One per process; GUI thread only.
class MenuBarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(QAbstractListModel* funds READ fundsModel CONSTANT)
    Q_PROPERTY(QAbstractListModel* stocks READ stocksModel CONSTANT)
    Q_PROPERTY(QAbstractListModel* watchedFunds READ watchedFundsModel CONSTANT)
    Q_PROPERTY(QAbstractListModel* watchedStocks READ watchedStocksModel CONSTANT)
    Q_PROPERTY(QVariantList wallets READ walletList NOTIFY walletsChanged)
    Q_PROPERTY(QString selectedWalletId READ selectedWalletIdText NOTIFY selectionChanged)
    Q_PROPERTY(bool isAllWalletsMode READ isAllWalletsMode NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap wallet READ walletMap NOTIFY selectionChanged)
    Q_PROPERTY(int pendingConfirmationCount READ pendingConfirmationCount NOTIFY draftCountsChanged)
    Q_PROPERTY(int readyConfirmationCount READ readyConfirmationCount NOTIFY draftCountsChanged)
    Q_PROPERTY(int waitingNavConfirmationCount READ waitingNavConfirmationCount NOTIFY draftCountsChanged)
    Q_PROPERTY(
        bool autoRefreshEnabled READ autoRefreshEnabled WRITE setAutoRefreshEnabled NOTIFY autoRefreshEnabledChanged)
    Q_PROPERTY(QVariantMap headline READ headlineMap NOTIFY valuationChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY quoteStateChanged)
    Q_PROPERTY(QString refreshError READ refreshErrorText NOTIFY quoteStateChanged)
    Q_PROPERTY(QDateTime lastUpdateTime READ lastUpdateDateTime NOTIFY quoteStateChanged)

  public:
    // Stands for all accounts; never the id of a wallet.
    static constexpr const char* kAllWalletsId = "00000000-0000-0000-0000-000000000001";

    using EpochMillis = std::function<std::int64_t()>;

    // `context` may be null (no store yet): every load then only logs. `calendar` and `nowMs` pick
    // the session phase of the headline; by default the process's calendar and the system clock.
    MenuBarViewModel(models::StoreContext* context, Preferences& preferences, AppEvents& events, QuoteStore& quotes,
                     const lkx::ledger::stock::TradingCalendar* calendar = nullptr, EpochMillis nowMs = {},
                     QObject* parent = nullptr);

    // Reloads the draft counts, the accounts and the selection, the holdings of the selected scope
    // and the watch lists. Failures are logged and keep what could not be read.
    Q_INVOKABLE void fetchData();
    // A wallet id or kAllWalletsId (empty: no selection), then a reload, which corrects an id that
    // matches no wallet.
    Q_INVOKABLE void selectWallet(const QString& walletId);
    void selectWallet(const std::optional<std::string>& walletId);

    const std::vector<models::Fund>& funds() const { return funds_->rows(); }
    const std::vector<models::Stock>& stocks() const { return stocks_->rows(); }
    const std::vector<models::WatchedFund>& watchedFunds() const { return watchedFunds_->rows(); }
    const std::vector<models::WatchedFund>& watchedStocks() const { return watchedStocks_->rows(); }
    const std::vector<models::Wallet>& wallets() const { return wallets_; }
    const std::optional<std::string>& selectedWalletId() const { return selectedWalletId_; }
    bool isAllWalletsMode() const;
    // The selected account; the first account when the selection matches none.
    std::optional<models::Wallet> wallet() const;

    int pendingConfirmationCount() const { return pendingConfirmationCount_; }
    int readyConfirmationCount() const { return readyConfirmationCount_; }
    int waitingNavConfirmationCount() const { return waitingNavConfirmationCount_; }

    bool autoRefreshEnabled() const { return autoRefreshEnabled_; }
    // Also writes the preference, which the quote store follows on its own.
    void setAutoRefreshEnabled(bool enabled);

    // The selected scope's valuation of the last published refresh.
    std::optional<domain::MacTrustedValuation> trustedValuation() const;
    // Recomputed on every read with the session phase of now.
    std::optional<domain::AccountValuationHeadline> headline() const;
    const std::map<std::string, domain::ZuzuroVaroDar::FundQuote>& fundDatas() const;
    const std::map<std::string, domain::ZuzuroVaroDar::StockQuote>& stockDatas() const;
    bool isLoading() const;
    std::optional<std::string> refreshError() const;
    // Epoch milliseconds.
    std::optional<std::int64_t> lastUpdateTime() const;

    QAbstractListModel* fundsModel() const { return funds_; }
    QAbstractListModel* stocksModel() const { return stocks_; }
    QAbstractListModel* watchedFundsModel() const { return watchedFunds_; }
    QAbstractListModel* watchedStocksModel() const { return watchedStocks_; }
    QVariantList walletList() const;
    QString selectedWalletIdText() const;
    QVariantMap walletMap() const;
    QVariantMap headlineMap() const;
    QString refreshErrorText() const;
    QDateTime lastUpdateDateTime() const;

  signals:
    void walletsChanged();
    void selectionChanged();
    void draftCountsChanged();
    void autoRefreshEnabledChanged();
    // The selected scope's valuation may read differently.
    void valuationChanged();
    void quoteStateChanged();

  private:
    void loadDraftCounts();
    void loadWallets();
    void loadHoldings();
    void setSelection(std::optional<std::string> walletId);
    void followStoredAutoRefresh();

    models::StoreContext* context_;
    Preferences& preferences_;
    QuoteStore& quotes_;
    const lkx::ledger::stock::TradingCalendar& calendar_;
    EpochMillis nowMs_;

    RowListModel<models::Fund>* funds_;
    RowListModel<models::Stock>* stocks_;
    RowListModel<models::WatchedFund>* watchedFunds_;
    RowListModel<models::WatchedFund>* watchedStocks_;
    std::vector<models::Wallet> wallets_;
    std::optional<std::string> selectedWalletId_;
    int pendingConfirmationCount_ = 0;
    int readyConfirmationCount_ = 0;
    int waitingNavConfirmationCount_ = 0;
    bool autoRefreshEnabled_ = true;
};

} // namespace larkspur
