#include "app/services/StatusBarController.h"

#include "app/services/AppQuitCoordinator.h"
#include "app/services/Preferences.h"
#include "app/services/ShortcutCoordinator.h"
#include "app/services/TradingClock.h"
#include "core/common/DoubleText.h"
#include "core/refresh/RefreshPolicy.h"

#include <QActionGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace larkspur {

namespace {

const QString kDisplayKey = QStringLiteral("menuBarDisplay");
const QString kModeKey = QStringLiteral("menuBarMode");
const QString kSortKey = QStringLiteral("menuBarSort");
const QString kWatchSortKey = QStringLiteral("menuBarWatchSort");

QString autoRefreshKey()
{
    const auto k = lkx::refresh::RefreshPolicy::AUTO_REFRESH_ENABLED_KEY;
    return QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size()));
}

QString fixed(double value)
{
    return QString::fromStdString(lkx::common::formatFixed(value, 2, true));
}

// A larkspur spike: three stacked blossoms on a stem, drawn so no image file is needed.
QIcon trayIconImage()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size / 16.0;
        p.setPen(QPen(QColor(0x4b, 0x3f, 0x8f), 1.2 * s));
        p.drawLine(QPointF(8 * s, 15 * s), QPointF(8 * s, 4 * s));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x7b, 0x68, 0xee));
        for (int i = 0; i < 3; ++i) {
            const double r = (3.2 - i * 0.6) * s;
            p.drawEllipse(QPointF(8 * s, (11.5 - i * 3.6) * s), r, r);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

StatusBarController::StatusBarController(Preferences& preferences, ShortcutCoordinator& shortcuts,
                                         AppQuitCoordinator& quit, const TradingClock& clock,
                                         UpdatePromptStore& updates, QObject* parent)
    : QObject(parent), preferences_(preferences), shortcuts_(shortcuts), quit_(quit), clock_(clock), updates_(updates)
{
    showAlert = [](const QString& message) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("检查更新"), QStringLiteral("检查更新"));
        box.setInformativeText(message);
        box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
        box.exec();
    };
}

StatusBarController::~StatusBarController() = default;

void StatusBarController::install(bool withTrayIcon)
{
    menu_ = std::make_unique<QMenu>();
    rebuildMenu(*menu_);
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { rebuildMenu(*menu_); });

    if (withTrayIcon) {
        tray_ = new QSystemTrayIcon(trayIconImage(), this);
        tray_->setContextMenu(menu_.get());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                togglePanel();
        });
        tray_->show();
    }

    connect(&preferences_, &Preferences::changed, this,
            [this](const QString&) { QTimer::singleShot(0, this, &StatusBarController::updateStatus); });
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(5000);
    connect(refreshTimer_, &QTimer::timeout, this, &StatusBarController::updateStatus);
    refreshTimer_->start();
    updateStatus();
}

void StatusBarController::setPanelWindow(QWindow* panel)
{
    panel_ = panel;
}

QString StatusBarController::statusTitle() const
{
    const QString display = preferences_.stringValue(kDisplayKey).value_or(QStringLiteral("icon"));
    std::optional<double> StatusHeadline::*field = nullptr;
    bool rate = false;
    if (display == QLatin1String("todayProfit")) {
        field = &StatusHeadline::profit;
    } else if (display == QLatin1String("todayProfitRate")) {
        field = &StatusHeadline::returnRate;
        rate = true;
    } else if (display == QLatin1String("totalProfit")) {
        field = &StatusHeadline::totalProfit;
    } else if (display == QLatin1String("totalProfitRate")) {
        field = &StatusHeadline::totalProfitRate;
        rate = true;
    } else {
        return {};
    }
    const auto h = headline ? headline(selectedWallet_) : std::nullopt;
    if (!h || !((*h).*field))
        return QStringLiteral(" --");
    return QStringLiteral(" ") + fixed(*((*h).*field)) + (rate ? QStringLiteral("%") : QString());
}

bool StatusBarController::isTrayAvailable() const
{
    return tray_ && tray_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QString StatusBarController::toolTip() const
{
    return QStringLiteral("栖岚") + statusTitle();
}

void StatusBarController::updateStatus()
{
    const QString title = statusTitle();
    if (tray_)
        tray_->setToolTip(toolTip());
    if (title != lastTitle_) {
        lastTitle_ = title;
        emit titleChanged();
    }
}

bool StatusBarController::autoRefreshEnabled() const
{
    return preferences_.boolValue(autoRefreshKey()).value_or(lkx::refresh::RefreshPolicy::DEFAULT_AUTO_REFRESH_ENABLED);
}

QString StatusBarController::menuBarModeRaw() const
{
    return preferences_.stringValue(kModeKey).value_or(QStringLiteral("holdings"));
}

std::unique_ptr<QMenu> StatusBarController::makeContextMenu()
{
    auto menu = std::make_unique<QMenu>();
    rebuildMenu(*menu);
    return menu;
}

QAction* StatusBarController::addCheck(QMenu& menu, const QString& title, const QString& value, bool checked,
                                       void (StatusBarController::*action)(const QString&))
{
    QAction* a = menu.addAction(title);
    a->setCheckable(true);
    a->setChecked(checked);
    a->setData(value);
    connect(a, &QAction::triggered, this, [this, action, a] {
        const QVariant data = a->data();
        if (data.typeId() == QMetaType::QString)
            (this->*action)(data.toString());
    });
    return a;
}

void StatusBarController::rebuildMenu(QMenu& menu)
{
    // clear() drops the entries but not the submenus they open, which the menu owns.
    menu.clear();
    qDeleteAll(menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    const QString title = statusTitle().trimmed();
    if (!title.isEmpty()) {
        QAction* figure = menu.addAction(title);
        figure->setEnabled(false);
        menu.addSeparator();
    }
    connect(menu.addAction(QIcon::fromTheme("view-refresh"), QStringLiteral("刷新行情")), &QAction::triggered, this,
            &StatusBarController::refreshQuotes);
    const bool enabled = autoRefreshEnabled();
    connect(menu.addAction(QIcon::fromTheme(enabled ? "media-playback-pause" : "media-playback-start"),
                           enabled ? QStringLiteral("暂停自动刷新") : QStringLiteral("恢复自动刷新")),
            &QAction::triggered, this, &StatusBarController::toggleAutoRefresh);
    QMenu* accounts = menu.addMenu(QStringLiteral("账户单日收益"));
    rebuildAccountProfitMenu(*accounts);
    connect(accounts, &QMenu::aboutToShow, this, [this, accounts] { rebuildAccountProfitMenu(*accounts); });
    menu.addSeparator();
    connect(menu.addAction(QIcon::fromTheme("window-new"), QStringLiteral("打开主窗口")), &QAction::triggered, this,
            &StatusBarController::openMainWindow);
    connect(menu.addAction(QIcon::fromTheme("list-add"), QStringLiteral("添加持仓…")), &QAction::triggered, this,
            &StatusBarController::addHolding);
    connect(menu.addAction(QIcon::fromTheme("preferences-system"), QStringLiteral("设置…")), &QAction::triggered, this,
            &StatusBarController::openSettings);
    menu.addSeparator();

    const QString mode = menuBarModeRaw();
    QMenu* modeMenu = menu.addMenu(QStringLiteral("切换展示"));
    addCheck(*modeMenu, QStringLiteral("持仓"), QStringLiteral("holdings"), mode != QLatin1String("watched"),
             &StatusBarController::setMenuBarMode);
    addCheck(*modeMenu, QStringLiteral("自选"), QStringLiteral("watched"), mode == QLatin1String("watched"),
             &StatusBarController::setMenuBarMode);

    QMenu* sortMenu = menu.addMenu(QStringLiteral("排序方式"));
    if (mode == QLatin1String("watched")) {
        const QString current = preferences_.stringValue(kWatchSortKey).value_or(QStringLiteral("今日涨跌幅"));
        for (const QString& v : {QStringLiteral("今日涨跌幅"), QStringLiteral("添加顺序"), QStringLiteral("名称")})
            addCheck(*sortMenu, v, v, v == current, &StatusBarController::setWatchSort);
    } else {
        const QString current = preferences_.stringValue(kSortKey).value_or(QStringLiteral("今日收益"));
        const bool tradingDay = clock_.isTradingDay(clock_.nowMs());
        addCheck(*sortMenu, tradingDay ? QStringLiteral("今日收益") : QStringLiteral("最近单日收益"),
                 QStringLiteral("今日收益"), current == QLatin1String("今日收益"),
                 &StatusBarController::setHoldingSort);
        addCheck(*sortMenu, tradingDay ? QStringLiteral("今日涨跌幅") : QStringLiteral("最近单日涨跌幅"),
                 QStringLiteral("今日涨跌幅"), current == QLatin1String("今日涨跌幅"),
                 &StatusBarController::setHoldingSort);
    }
    menu.addSeparator();
    connect(menu.addAction(QIcon::fromTheme("system-software-update"), QStringLiteral("检查更新")), &QAction::triggered,
            this, &StatusBarController::checkForUpdates);
    connect(menu.addAction(QIcon::fromTheme("application-exit"), QStringLiteral("退出栖岚")), &QAction::triggered, this,
            &StatusBarController::quitApp);
}

void StatusBarController::rebuildAccountProfitMenu(QMenu& menu)
{
    menu.clear();
    std::vector<WalletRow> rows;
    if (wallets) {
        if (auto fetched = wallets())
            rows = std::move(*fetched);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WalletRow& a, const WalletRow& b) { return a.createdAt < b.createdAt; });
    if (rows.empty()) {
        menu.addAction(QStringLiteral("暂无账户"))->setEnabled(false);
        return;
    }
    const QUuid all(QString::fromLatin1(kAllWalletsId));
    auto addItem = [&](const QString& title, const QUuid& id, bool selected) {
        QAction* a = menu.addAction(title);
        a->setCheckable(true);
        a->setChecked(selected);
        a->setData(QVariant::fromValue(id));
        connect(a, &QAction::triggered, this, [this, a] {
            const QVariant data = a->data();
            if (data.typeId() == QMetaType::QUuid)
                selectWallet(data.toUuid());
        });
    };
    const auto allHeadline = headline ? headline(std::nullopt) : std::nullopt;
    addItem(accountProfitTitle(QStringLiteral("全部资产"), allHeadline), all,
            !selectedWallet_ || *selectedWallet_ == all);
    menu.addSeparator();
    for (const auto& row : rows) {
        const auto h = headline ? headline(row.id) : std::nullopt;
        addItem(accountProfitTitle(row.name, h), row.id, selectedWallet_ && *selectedWallet_ == row.id);
    }
}

void StatusBarController::selectWallet(const QUuid& id)
{
    selectedWallet_ = id;
    updateStatus();
}

QString StatusBarController::truncatedAccountName(const QString& name)
{
    // User-perceived characters, not UTF-16 units.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == 10)
            cut = finder.position();
    }
    if (count <= 10)
        return name;
    return name.left(cut) + QStringLiteral("…");
}

QString StatusBarController::formatProfit(std::optional<double> value)
{
    return value ? fixed(*value) : QStringLiteral("--");
}

QString StatusBarController::formatRate(std::optional<double> value)
{
    return value ? fixed(*value) + QStringLiteral("%") : QStringLiteral("--");
}

QString StatusBarController::accountProfitTitle(const QString& name, const std::optional<StatusHeadline>& headline)
{
    const QString label = headline ? headline->title : QStringLiteral("今日收益");
    const QString profit = formatProfit(headline ? headline->profit : std::nullopt);
    const QString rate = formatRate(headline ? headline->returnRate : std::nullopt);
    return QStringList{truncatedAccountName(name), label, profit, rate}.join(QStringLiteral("  "));
}

QPoint StatusBarController::panelPosition(QPoint cursor, QRect available, QSize size)
{
    int x = cursor.x() - size.width() / 2;
    x = std::max(x, available.left() + 8);
    x = std::min(x, available.left() + available.width() - size.width() - 8);
    const bool upper = cursor.y() < available.top() + available.height() / 2;
    const int y = upper ? available.top() + 8 : available.top() + available.height() - size.height() - 8;
    return {x, y};
}

void StatusBarController::togglePanel()
{
    if (!panel_)
        return;
    if (panel_->isVisible()) {
        panel_->hide();
        return;
    }
    if (sinceAutoClose_.isValid() && sinceAutoClose_.elapsed() < 300)
        return;
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        panel_->setPosition(panelPosition(cursor, screen->availableGeometry(), panel_->size()));
    panel_->show();
    panel_->raise();
    panel_->requestActivate();
}

void StatusBarController::togglePopoverFromShortcut()
{
    togglePanel();
}

void StatusBarController::closePanel()
{
    if (panel_ && panel_->isVisible())
        panel_->hide();
}

void StatusBarController::panelDeactivated()
{
    if (!panel_ || !panel_->isVisible())
        return;
    panel_->hide();
    sinceAutoClose_.start();
}

void StatusBarController::refreshQuotes()
{
    if (manualRefresh)
        manualRefresh();
}

void StatusBarController::toggleAutoRefresh()
{
    preferences_.setBool(autoRefreshKey(), !autoRefreshEnabled());
}

void StatusBarController::openMainWindow()
{
    shortcuts_.ensureMainWindowVisible();
}

void StatusBarController::addHolding()
{
    shortcuts_.addHolding();
}

void StatusBarController::openSettings()
{
    shortcuts_.navigate(QStringLiteral("settings"));
}

void StatusBarController::setMenuBarMode(const QString& mode)
{
    preferences_.setString(kModeKey, mode);
}

void StatusBarController::setHoldingSort(const QString& sort)
{
    preferences_.setString(kSortKey, sort);
}

void StatusBarController::setWatchSort(const QString& sort)
{
    preferences_.setString(kWatchSortKey, sort);
}

void StatusBarController::checkForUpdates()
{
    openMainWindow();
    if (!runUpdateCheck) {
        if (showAlert)
            showAlert(QStringLiteral("检查更新失败，请稍后重试。"));
        return;
    }
    QPointer<StatusBarController> self(this);
    runUpdateCheck([self](UpdateCheckResult result) {
        if (!self)
            return;
        switch (result.kind) {
        case UpdateCheckResult::Kind::UpToDate:
            self->showAlert(QStringLiteral("当前已是最新版本。"));
            return;
        case UpdateCheckResult::Kind::Failed:
            self->showAlert(QStringLiteral("检查更新失败，请稍后重试。"));
            return;
        case UpdateCheckResult::Kind::UpdateAvailable:
            break;
        }
        const QString skipped = self->skippedVersion ? self->skippedVersion() : QString();
        if (result.info.latestVersion != skipped)
            self->updates_.setPendingUpdate(result.info);
        else
            self->showAlert(QStringLiteral("版本 %1 已被跳过，可在设置中调整。").arg(result.info.latestVersion));
    });
}

void StatusBarController::quitApp()
{
    quit_.requestQuit();
}

} // namespace larkspur
