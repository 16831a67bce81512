#include "app/viewmodels/MenuBarViewModel.h"

#include "app/models/FundTransactionDraft.h"
#include "app/models/StoreContext.h"
#include "app/services/AppEvents.h"
#include "app/services/AppLog.h"
#include "app/services/Preferences.h"
#include "app/services/QuoteStore.h"
#include "app/services/TradingClock.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/ledger/WatchedFundService.h"
#include "core/common/Clock.h"
#include "core/refresh/RefreshPolicy.h"

#include <algorithm>

namespace larkspur {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QVariant optionalValue(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalText(const std::optional<std::string>& value)
{
    return value ? QVariant(text(*value)) : QVariant();
}

bool sameId(const std::optional<std::string>& a, const std::string& b)
{
    return a && domain::lowerUuidText(*a) == domain::lowerUuidText(b);
}

QString autoRefreshKey()
{
    return QString::fromUtf8(lkx::refresh::RefreshPolicy::AUTO_REFRESH_ENABLED_KEY.data(),
                             static_cast<qsizetype>(lkx::refresh::RefreshPolicy::AUTO_REFRESH_ENABLED_KEY.size()));
}

} // namespace

MenuBarViewModel::MenuBarViewModel(models::StoreContext* context, Preferences& preferences, AppEvents& events,
                                   QuoteStore& quotes, const lkx::ledger::stock::TradingCalendar* calendar,
                                   EpochMillis nowMs, QObject* parent)
    : QObject(parent), context_(nullptr), preferences_(preferences), quotes_(quotes),
      calendar_(calendar ? *calendar : services::sharedTradingCalendar()),
      nowMs_(nowMs ? std::move(nowMs) : EpochMillis(lkx::common::systemEpochMillis)),
      funds_(new RowListModel<models::Fund>(
          {{"id", [](const models::Fund& f) { return QVariant(text(f.id)); }},
           {"code", [](const models::Fund& f) { return QVariant(text(f.code)); }},
           {"name", [](const models::Fund& f) { return QVariant(text(f.name)); }},
           {"shares", [](const models::Fund& f) { return QVariant(f.shares); }},
           {"costPrice", [](const models::Fund& f) { return optionalValue(f.costPrice); }},
           {"walletId", [](const models::Fund& f) { return optionalText(f.walletId); }}},
          this)),
      stocks_(new RowListModel<models::Stock>(
          {{"id", [](const models::Stock& s) { return QVariant(text(s.id)); }},
           {"secid", [](const models::Stock& s) { return QVariant(text(s.secid)); }},
           {"name", [](const models::Stock& s) { return QVariant(text(s.name)); }},
           {"shares", [](const models::Stock& s) { return QVariant(s.shares); }},
           {"costPrice", [](const models::Stock& s) { return optionalValue(s.costPrice); }},
           {"walletId", [](const models::Stock& s) { return optionalText(s.walletId); }}},
          this))
{
    const std::vector<RowListModel<models::WatchedFund>::Column> watchColumns{
        {"code", [](const models::WatchedFund& w) { return QVariant(text(w.code)); }},
        {"name", [](const models::WatchedFund& w) { return QVariant(text(w.name)); }},
        {"kind", [](const models::WatchedFund& w) { return QVariant(text(w.kind)); }}};
    watchedFunds_ = new RowListModel<models::WatchedFund>(watchColumns, this);
    watchedStocks_ = new RowListModel<models::WatchedFund>(watchColumns, this);

    // The first read writes nothing back.
    autoRefreshEnabled_ = RefreshPreferencesContract::current(preferences_).autoRefreshEnabled;

    if (context) {
        context_ = context;
        fetchData();
    }

    // Each reaction runs from the event loop, after whatever posted it has finished.
    connect(
        &preferences_, &Preferences::changed, this, [this] { followStoredAutoRefresh(); }, Qt::QueuedConnection);
    for (auto signal : {&QuoteStore::isLoadingChanged, &QuoteStore::lastUpdateTimeChanged,
                        &QuoteStore::refreshErrorChanged, &QuoteStore::quotesChanged})
        connect(&quotes_, signal, this, &MenuBarViewModel::quoteStateChanged);
    connect(&quotes_, &QuoteStore::trustedValuationSnapshotChanged, this, &MenuBarViewModel::valuationChanged);
    connect(
        &events, &AppEvents::dataChanged, this, [this] { fetchData(); }, Qt::QueuedConnection);
    // Holds nothing of this view model: the store may outlive it.
    QuoteStore* store = &quotes_;
    connect(
        &events, &AppEvents::dataChanged, store, [store] { store->refreshMissing(); }, Qt::QueuedConnection);
    connect(
        &events, &AppEvents::draftReferenceUpdated, this, [this] { fetchData(); }, Qt::QueuedConnection);
}

void MenuBarViewModel::fetchData()
{
    if (!context_) {
        LKX_LOG_ERROR(QStringLiteral("❌ MenuBarViewModel: modelContext 为空"));
        return;
    }
    LKX_LOG_INFO(QStringLiteral("📊 MenuBarViewModel: 开始获取数据..."));
    loadDraftCounts();
    loadWallets();
    loadHoldings();
}

void MenuBarViewModel::loadDraftCounts()
{
    std::vector<models::FundTransactionDraft> drafts;
    try {
        drafts = services::LedgerStoreAdapter(*context_).drafts();
    } catch (const std::exception&) {
        // An unreadable draft list counts as none.
    }
    int pending = 0;
    int ready = 0;
    int waiting = 0;
    for (const auto& draft : drafts) {
        if (draft.deletedAt || draft.statusRaw == "CANCELLED")
            continue;
        ++pending;
        ready += draft.statusRaw == "READY_TO_CONFIRM" ? 1 : 0;
        waiting += draft.statusRaw == "PENDING_NAV" ? 1 : 0;
    }
    if (pending == pendingConfirmationCount_ && ready == readyConfirmationCount_ &&
        waiting == waitingNavConfirmationCount_)
        return;
    pendingConfirmationCount_ = pending;
    readyConfirmationCount_ = ready;
    waitingNavConfirmationCount_ = waiting;
    emit draftCountsChanged();
}

void MenuBarViewModel::loadWallets()
{
    std::vector<models::Wallet> fetched;
    try {
        fetched = context_->fetch<models::Wallet>({.orderBy = "rowid"});
    } catch (const std::exception& e) {
        LKX_LOG_ERROR(QStringLiteral("❌ MenuBarViewModel: 获取账户失败: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (fetched != wallets_) {
        wallets_ = std::move(fetched);
        emit walletsChanged();
        emit valuationChanged();
    }
    LKX_LOG_INFO(QStringLiteral("📊 MenuBarViewModel: 找到 %1 个账户").arg(wallets_.size()));

    auto selection = selectedWalletId_;
    const auto known = [this](const std::string& id) {
        return std::any_of(wallets_.begin(), wallets_.end(),
                           [&id](const models::Wallet& w) { return sameId(id, w.id); });
    };
    if (!selection) {
        selection = kAllWalletsId;
    } else if (*selection != kAllWalletsId && !known(*selection)) {
        // The selected account is gone: the default account, else the first, else none.
        const auto preferred =
            std::find_if(wallets_.begin(), wallets_.end(), [](const models::Wallet& w) { return w.isDefault; });
        if (preferred != wallets_.end())
            selection = preferred->id;
        else if (!wallets_.empty())
            selection = wallets_.front().id;
        else
            selection.reset();
    }
    setSelection(std::move(selection));

    if (const auto current = wallet())
        LKX_LOG_INFO(QStringLiteral("📊 MenuBarViewModel: 当前账户: ") + text(current->name));
    else if (isAllWalletsMode())
        LKX_LOG_INFO(QStringLiteral("📊 MenuBarViewModel: 当前模式: 全部账户"));
}

void MenuBarViewModel::loadHoldings()
{
    std::vector<models::Fund> funds;
    std::vector<models::Stock> stocks;
    try {
        funds = context_->fetch<models::Fund>({.orderBy = "rowid"});
        stocks = context_->fetch<models::Stock>({.orderBy = "rowid"});
    } catch (const std::exception& e) {
        LKX_LOG_ERROR(QStringLiteral("❌ MenuBarViewModel: 获取数据失败: ") + QString::fromUtf8(e.what()));
        return;
    }
    services::WatchedFundService watchList(*context_);
    watchedFunds_->setRows(watchList.all(services::HoldingKind::fund));
    watchedStocks_->setRows(watchList.all(services::HoldingKind::stock));

    if (selectedWalletId_ && !isAllWalletsMode()) {
        // A holding without an account belongs to no single account.
        const auto& selected = *selectedWalletId_;
        std::erase_if(funds, [&selected](const models::Fund& f) { return !sameId(f.walletId, selected); });
        std::erase_if(stocks, [&selected](const models::Stock& s) { return !sameId(s.walletId, selected); });
    }
    funds_->setRows(std::move(funds));
    stocks_->setRows(std::move(stocks));
    LKX_LOG_INFO(QStringLiteral("📊 MenuBarViewModel: 当前显示 %1 个基金, %2 个股票；自选 %3 基金, %4 股票")
                     .arg(funds_->rows().size())
                     .arg(stocks_->rows().size())
                     .arg(watchedFunds_->rows().size())
                     .arg(watchedStocks_->rows().size()));
}

void MenuBarViewModel::selectWallet(const QString& walletId)
{
    selectWallet(walletId.isEmpty() ? std::nullopt : std::optional(walletId.toStdString()));
}

void MenuBarViewModel::selectWallet(const std::optional<std::string>& walletId)
{
    setSelection(walletId);
    fetchData();
}

void MenuBarViewModel::setSelection(std::optional<std::string> walletId)
{
    if (walletId)
        walletId = domain::lowerUuidText(*walletId);
    if (walletId == selectedWalletId_)
        return;
    selectedWalletId_ = std::move(walletId);
    emit selectionChanged();
    emit valuationChanged();
}

bool MenuBarViewModel::isAllWalletsMode() const
{
    return selectedWalletId_ == kAllWalletsId;
}

std::optional<models::Wallet> MenuBarViewModel::wallet() const
{
    if (!selectedWalletId_ || isAllWalletsMode() || wallets_.empty())
        return std::nullopt;
    const auto it = std::find_if(wallets_.begin(), wallets_.end(),
                                 [this](const models::Wallet& w) { return sameId(selectedWalletId_, w.id); });
    return it != wallets_.end() ? *it : wallets_.front();
}

void MenuBarViewModel::setAutoRefreshEnabled(bool enabled)
{
    if (enabled != autoRefreshEnabled_) {
        autoRefreshEnabled_ = enabled;
        emit autoRefreshEnabledChanged();
    }
    preferences_.setBool(autoRefreshKey(), enabled);
}

void MenuBarViewModel::followStoredAutoRefresh()
{
    const bool stored = RefreshPreferencesContract::current(preferences_).autoRefreshEnabled;
    if (stored != autoRefreshEnabled_)
        setAutoRefreshEnabled(stored);
}

std::optional<domain::MacTrustedValuation> MenuBarViewModel::trustedValuation() const
{
    const auto& snapshot = quotes_.trustedValuationSnapshot();
    if (!snapshot)
        return std::nullopt;
    if (!selectedWalletId_ || isAllWalletsMode())
        return snapshot->allAccounts;
    if (const auto current = wallet())
        return snapshot->valuation(current->id);
    return std::nullopt;
}

std::optional<domain::AccountValuationHeadline> MenuBarViewModel::headline() const
{
    const auto valuation = trustedValuation();
    if (!valuation)
        return std::nullopt;
    return domain::AccountValuationHeadline::make(*valuation, domain::currentSessionPhase(nowMs_(), calendar_));
}

const std::map<std::string, domain::ZuzuroVaroDar::FundQuote>& MenuBarViewModel::fundDatas() const
{
    return quotes_.fundDatas();
}

const std::map<std::string, domain::ZuzuroVaroDar::StockQuote>& MenuBarViewModel::stockDatas() const
{
    return quotes_.stockDatas();
}

bool MenuBarViewModel::isLoading() const
{
    return quotes_.isLoading();
}

std::optional<std::string> MenuBarViewModel::refreshError() const
{
    return quotes_.refreshError();
}

std::optional<std::int64_t> MenuBarViewModel::lastUpdateTime() const
{
    return quotes_.lastUpdateTime();
}

QVariantList MenuBarViewModel::walletList() const
{
    QVariantList list;
    for (const auto& w : wallets_)
        list.append(QVariantMap{{"id", text(w.id)}, {"name", text(w.name)}, {"isDefault", w.isDefault}});
    return list;
}

QString MenuBarViewModel::selectedWalletIdText() const
{
    return selectedWalletId_ ? text(*selectedWalletId_) : QString();
}

QVariantMap MenuBarViewModel::walletMap() const
{
    const auto current = wallet();
    if (!current)
        return {};
    return {{"id", text(current->id)}, {"name", text(current->name)}, {"isDefault", current->isDefault}};
}

QVariantMap MenuBarViewModel::headlineMap() const
{
    const auto h = headline();
    if (!h)
        return {};
    return {{"isToday", h->isToday},
            {"title", text(h->title)},
            {"profit", optionalValue(h->profit)},
            {"returnRate", optionalValue(h->returnRate)},
            {"totalAssets", h->totalAssets},
            {"totalProfit", optionalValue(h->totalProfit)},
            {"totalProfitRate", optionalValue(h->totalProfitRate)},
            {"coverageText", optionalText(h->coverageText())},
            {"stateNote", optionalText(h->stateNote())},
            {"dateText", optionalText(h->dateText())}};
}

QString MenuBarViewModel::refreshErrorText() const
{
    return quotes_.refreshErrorText();
}

QDateTime MenuBarViewModel::lastUpdateDateTime() const
{
    return quotes_.lastUpdateDateTime();
}

} // namespace larkspur
