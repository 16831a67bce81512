#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <memory>

class QQmlEngine;

namespace larkspur {

class AppAppearance;
class AppEvents;
class AppQuitCoordinator;
class DashboardPrivacy;
class Diagnostics;
class HolidayCalendar;
class NetworkService;
class Preferences;
class RebuildNoticeObserver;
class ShortcutCoordinator;
class StartupMaintenance;
class StatusBarController;
class TradingClock;
class UpdatePromptStore;
class WalletStore;

// The application object: builds the long-lived services in order, loads the main window, the
// tray panel and the quit dialog, and runs the start-up maintenance when the main window is first
// shown. The process lives on in the tray when the main window closes.
class LarkspurApp : public QObject {
    Q_OBJECT
  public:
    struct Options {
        // Log, crash reports and (later) the local store; default <XDG data>/Larkspur.
        QString dataRoot;
        // Default <XDG config>/Larkspur/preferences.json.
        QString preferencesPath;
        QString holidayServiceBaseUrl = QStringLiteral("https://holidays.larkspur.app");
        bool trayIcon = true;
        bool terminationSignals = true;
    };

    explicit LarkspurApp(Options options, QObject* parent = nullptr);
    ~LarkspurApp() override;

    // Builds everything and shows the main window.
    void start();
    // Shows the window of the scene id ("main"), loading it when it does not exist yet.
    void reopenWindow(const QString& id);

    QQuickWindow* mainWindow() const { return mainWindow_; }
    QQuickWindow* panelWindow() const { return panelWindow_; }
    QQuickWindow* quitWindow() const { return quitWindow_; }

    Preferences& preferences() { return *preferences_; }
    AppEvents& events() { return *events_; }
    ShortcutCoordinator& shortcuts() { return *shortcuts_; }
    AppQuitCoordinator& quitCoordinator() { return *quit_; }
    StatusBarController& statusBar() { return *statusBar_; }
    StartupMaintenance& maintenance() { return *maintenance_; }
    HolidayCalendar& holidays() { return *holidays_; }
    TradingClock& tradingClock() { return *clock_; }
    UpdatePromptStore& updates() { return *updates_; }
    Diagnostics& diagnostics() { return *diagnostics_; }

  signals:
    void mainWindowShown();

  private:
    QQuickWindow* load(const char* file);
    void onMainWindowVisible();

    Options options_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<AppEvents> events_;
    std::unique_ptr<NetworkService> network_;
    std::unique_ptr<HolidayCalendar> holidays_;
    std::unique_ptr<TradingClock> clock_;
    std::unique_ptr<ShortcutCoordinator> shortcuts_;
    std::unique_ptr<AppQuitCoordinator> quit_;
    std::unique_ptr<UpdatePromptStore> updates_;
    std::unique_ptr<AppAppearance> appearance_;
    std::unique_ptr<DashboardPrivacy> privacy_;
    std::unique_ptr<StatusBarController> statusBar_;
    std::unique_ptr<WalletStore> walletStore_;
    std::unique_ptr<StartupMaintenance> maintenance_;
    std::unique_ptr<RebuildNoticeObserver> rebuildObserver_;
    std::unique_ptr<Diagnostics> diagnostics_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickWindow> mainWindow_;
    QPointer<QQuickWindow> panelWindow_;
    QPointer<QQuickWindow> quitWindow_;
    bool announcedShown_ = false;
};

} // namespace larkspur
