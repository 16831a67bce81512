#include "app/services/LarkspurApp.h"

#include "app/domain/SharedMarketDataAdapter.h"
#include "app/helpers/AppAppearance.h"
#include "app/helpers/GlobalHotkeyManager.h"
#include "app/helpers/WindowHelper.h"
#include "app/services/AppEvents.h"
#include "app/services/AppLog.h"
#include "app/services/AppQuitCoordinator.h"
#include "app/services/BootstrapService.h"
#include "app/services/Diagnostics.h"
#include "app/services/HolidayCalendar.h"
#include "app/services/LedgerRebuildHooks.h"
#include "app/services/MarketDataAdapterHooks.h"
#include "app/services/NetworkService.h"
#include "app/services/Preferences.h"
#include "app/services/ShortcutCoordinator.h"
#include "app/services/StartupMaintenance.h"
#include "app/services/StatusBarController.h"
#include "app/services/TradingClock.h"
#include "app/services/UpdatePromptStore.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/stockledger/StockLedgerService.h"
#include "app/viewmodels/DashboardPrivacy.h"

#include <QApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace larkspur {

namespace {

// Until the local store lands the accounts cannot be counted, so the bootstrap leaves them alone.
class UnwiredWalletStore final : public WalletStore {
  public:
    std::optional<long long> countWallets() override { return std::nullopt; }
    void insertDefaultWallet(const DefaultWallet&) override { throw std::runtime_error("本地存储尚未接入"); }
};

// The analytics install id: the stored one, or a new upper-case UUID stored for next time.
QString analyticsInstallId(Preferences& preferences)
{
    const QString key = QStringLiteral("analytics.installId");
    if (auto stored = preferences.stringValue(key); stored && !stored->isEmpty())
        return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    preferences.setString(key, id);
    return id;
}

} // namespace

LarkspurApp::LarkspurApp(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    if (options_.dataRoot.isEmpty())
        options_.dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Larkspur";
    if (options_.preferencesPath.isEmpty())
        options_.preferencesPath = Preferences::defaultFilePath();
}

LarkspurApp::~LarkspurApp()
{
    // Windows first: their bindings read the services below.
    delete mainWindow_;
    delete panelWindow_;
    delete quitWindow_;
    engine_.reset();
    // The shared calendar outlives this app object and its holiday data.
    larkspur::services::sharedTradingCalendar().setOffDayPredicate(
        lkx::marketdata::time::TradingSessionClock::noOffDays);
}

void LarkspurApp::start()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppLog::setVersion(Diagnostics::version(), Diagnostics::build());
    AppLog::install(options_.dataRoot);

    preferences_ = std::make_unique<Preferences>(options_.preferencesPath);
    events_ = std::make_unique<AppEvents>();

    shortcuts_ = std::make_unique<ShortcutCoordinator>(*preferences_, std::make_unique<X11GlobalHotkeyManager>(1),
                                                       std::make_unique<X11GlobalHotkeyManager>(2));
    shortcuts_->reopenWindow = [this](const QString& id) { reopenWindow(id); };

    WindowDockCoordinator::migrateDefaultsIfNeeded(*preferences_);
    RefreshPreferencesContract::migrateRefreshIntervalIfNeeded(*preferences_);
    installMarketDataAdapterHooks(*preferences_);
    // The stock ledger asks for a security's adjusted closes only from a worker: the fetch blocks.
    // Its rebuild hook is installed with the rebuild queue, which comes with the store, and its
    // change notice stays empty while the app has no analytics.
    services::StockLedgerService::stockRangeFetcher = [](const std::string& normalizedSecid, std::int64_t from,
                                                         std::int64_t to, std::stop_token stop) {
        return domain::SharedMarketDataAdapter::shared().fetchStockDailyHistoryRange(normalizedSecid, from, to, true,
                                                                                     std::move(stop));
    };
    AppAppearance::migrateDefaultsIfNeeded(*preferences_);
    appearance_ = std::make_unique<AppAppearance>(*preferences_);
    appearance_->applyCurrent();

    network_ = std::make_unique<NetworkService>();
    holidays_ = std::make_unique<HolidayCalendar>(*preferences_, *network_, options_.holidayServiceBaseUrl);
    HolidayCalendar* holidays = holidays_.get();
    clock_ =
        std::make_unique<TradingClock>([holidays](std::int64_t day) { return holidays->isOffDay(day); }, *preferences_);
    // The ledger's trading days follow the same holiday data as the clock.
    larkspur::services::sharedTradingCalendar().setOffDayPredicate(
        [holidays](std::int64_t day) { return holidays->isOffDay(day); });

    quit_ = std::make_unique<AppQuitCoordinator>(*events_);
    updates_ = std::make_unique<UpdatePromptStore>();
    privacy_ = std::make_unique<DashboardPrivacy>(*preferences_);
    diagnostics_ = std::make_unique<Diagnostics>(*preferences_, [this] { return analyticsInstallId(*preferences_); });

    statusBar_ = std::make_unique<StatusBarController>(*preferences_, *shortcuts_, *quit_, *clock_, *updates_);
    QPointer<StatusBarController> statusBar(statusBar_.get());
    shortcuts_->toggleMenuBar = [statusBar] {
        if (statusBar)
            statusBar->togglePopoverFromShortcut();
    };

    // The history rebuild of an account lands with the backfill; until then notices are only read.
    rebuildObserver_ = std::make_unique<RebuildNoticeObserver>(*events_, RebuildNoticeObserver::RebuildAccount{});

    walletStore_ = std::make_unique<UnwiredWalletStore>();
    StartupSteps steps;
    steps.bootstrap = [this] { BootstrapService(*walletStore_, *preferences_).bootstrap(); };
    steps.refreshHolidays = [holidays](const QSet<int>& years, std::function<void()> done) {
        holidays->refreshIfNeeded(years, std::move(done));
    };
    maintenance_ = std::make_unique<StartupMaintenance>(*events_, std::move(steps));

    if (options_.terminationSignals)
        installTerminationSignals(*quit_);
    // The session ends: never veto it; take the confirmed path so nothing is lost.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { AppLog::flush(); });
        connect(gui, &QGuiApplication::aboutToQuit, this, [] { AppLog::flush(); });
    }

    engine_ = std::make_unique<QQmlEngine>();
    LKX_LOG_INFO(QStringLiteral("栖岚启动"));
    // The main window first; the panel, the quit dialog, the tray and the hot keys right after.
    reopenWindow(QStringLiteral("main"));
    panelWindow_ = load("views/menubar/MenuBarPanel.qml");
    quitWindow_ = load("views/shared/QuitConfirmWindow.qml");
    statusBar_->setPanelWindow(panelWindow_);
    statusBar_->install(options_.trayIcon);
    shortcuts_->start();
}

QQuickWindow* LarkspurApp::load(const char* file)
{
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/qt/qml/Larkspur/") + QLatin1String(file)));
    const QVariantMap properties = {
        {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts_.get())},
        {QStringLiteral("quitFlow"), QVariant::fromValue(quit_.get())},
        {QStringLiteral("updates"), QVariant::fromValue(updates_.get())},
        {QStringLiteral("appearance"), QVariant::fromValue(appearance_.get())},
        {QStringLiteral("statusBar"), QVariant::fromValue(statusBar_.get())},
        {QStringLiteral("privacy"), QVariant::fromValue(privacy_.get())},
    };
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        LKX_LOG_ERROR(QStringLiteral("界面加载失败：") + component.errorString());
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        delete object;
        return nullptr;
    }
    return window;
}

void LarkspurApp::reopenWindow(const QString& id)
{
    if (id != QLatin1String("main"))
        return;
    if (!mainWindow_) {
        mainWindow_ = load("views/main/Main.qml");
        if (!mainWindow_)
            return;
        connect(mainWindow_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                onMainWindowVisible();
        });
        // Shown means its first frame is on screen.
        connect(mainWindow_, &QQuickWindow::frameSwapped, this, [this] {
            if (announcedShown_)
                return;
            announcedShown_ = true;
            LKX_LOG_INFO(QStringLiteral("主窗口已显示"));
            emit mainWindowShown();
        });
    }
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->requestActivate();
}

void LarkspurApp::onMainWindowVisible()
{
    // Once per launch, after the window is on screen; later showings find it done.
    QTimer::singleShot(0, maintenance_.get(), [this] { maintenance_->run(); });
}

} // namespace larkspur
