#pragma once

#include "app/services/UpdatePromptStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWindow;

namespace larkspur {

class AppQuitCoordinator;
class Preferences;
class ShortcutCoordinator;
class TradingClock;

// The figures of one scope that the tray shows (today's and total profit and their rates).
struct StatusHeadline {
    QString title;
    std::optional<double> profit;
    std::optional<double> returnRate;
    std::optional<double> totalProfit;
    std::optional<double> totalProfitRate;
};

struct WalletRow {
    QUuid id;
    QString name;
    QDateTime createdAt;
};

struct UpdateCheckResult {
    enum class Kind { UpdateAvailable, UpToDate, Failed };
    Kind kind = Kind::Failed;
    UpdateInfo info;
};

// The tray icon with its context menu and the panel window it opens. Linux tray hosts show no text
// beside the icon, so the chosen figure ("menuBarDisplay") goes into the tooltip and into a
// disabled first entry of the menu. The panel is a frameless window placed by the cursor inside the
// screen's available area and closed when it loses the focus. GUI thread only.
class StatusBarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(QString title READ statusTitle NOTIFY titleChanged)

  public:
    static constexpr const char* kAllWalletsId = "00000000-0000-0000-0000-000000000001";

    StatusBarController(Preferences& preferences, ShortcutCoordinator& shortcuts, AppQuitCoordinator& quit,
                        const TradingClock& clock, UpdatePromptStore& updates, QObject* parent = nullptr);
    ~StatusBarController() override;

    // Shows the tray icon (when `withTrayIcon`) and starts the title updates: every 5 seconds and at
    // every preference change.
    void install(bool withTrayIcon = true);
    void setPanelWindow(QWindow* panel);

    QString statusTitle() const;
    QString toolTip() const;
    // Whether a tray icon is on screen to bring the app back after its window closes.
    Q_INVOKABLE bool isTrayAvailable() const;
    // A new context menu reflecting this moment; the caller owns it.
    std::unique_ptr<QMenu> makeContextMenu();
    QMenu* contextMenu() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return tray_; }

    Q_INVOKABLE void togglePanel();
    void togglePopoverFromShortcut();
    Q_INVOKABLE void closePanel();
    // The panel lost the focus (a click elsewhere): it closes. A tray click that caused it must not
    // open the panel again right away.
    Q_INVOKABLE void panelDeactivated();

    std::optional<QUuid> selectedWalletId() const { return selectedWallet_; }
    void selectWallet(const QUuid& id);

    // Commands of the menu.
    Q_INVOKABLE void refreshQuotes();
    void toggleAutoRefresh();
    Q_INVOKABLE void openMainWindow();
    void addHolding();
    void openSettings();
    void setMenuBarMode(const QString& mode);
    void setHoldingSort(const QString& sort);
    void setWatchSort(const QString& sort);
    void checkForUpdates();
    void quitApp();

    static QString truncatedAccountName(const QString& name);
    static QString formatProfit(std::optional<double> value);
    static QString formatRate(std::optional<double> value);
    static QString accountProfitTitle(const QString& name, const std::optional<StatusHeadline>& headline);
    // Centred on the cursor, 8 px inside the available area; at the top when the cursor is in the
    // upper half of the screen (a panel at the top), else at the bottom.
    static QPoint panelPosition(QPoint cursor, QRect available, QSize size);

    // What other subsystems provide; each is empty until its subsystem lands.
    std::function<std::optional<StatusHeadline>(const std::optional<QUuid>& scope)> headline;
    std::function<std::optional<std::vector<WalletRow>>()> wallets;
    std::function<void()> manualRefresh;
    std::function<void(std::function<void(UpdateCheckResult)>)> runUpdateCheck;
    std::function<QString()> skippedVersion;
    std::function<void(const QString& message)> showAlert;

  signals:
    void titleChanged();

  private:
    void updateStatus();
    void rebuildMenu(QMenu& menu);
    void rebuildAccountProfitMenu(QMenu& menu);
    QAction* addCheck(QMenu& menu, const QString& title, const QString& value, bool checked,
                      void (StatusBarController::*action)(const QString&));
    bool autoRefreshEnabled() const;
    QString menuBarModeRaw() const;

    Preferences& preferences_;
    ShortcutCoordinator& shortcuts_;
    AppQuitCoordinator& quit_;
    const TradingClock& clock_;
    UpdatePromptStore& updates_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QTimer* refreshTimer_ = nullptr;
    QPointer<QWindow> panel_;
    QElapsedTimer sinceAutoClose_;
    std::optional<QUuid> selectedWallet_;
    QString lastTitle_;
};

} // namespace larkspur
