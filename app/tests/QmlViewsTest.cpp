#include "app/services/AppQuitCoordinator.h"
#include "app/services/HolidayCalendar.h"
#include "app/services/LarkspurApp.h"
#include "app/services/Preferences.h"
#include "app/services/ShortcutCoordinator.h"
#include "app/services/StartupMaintenance.h"
#include "app/services/UpdatePromptStore.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/tests/TestSupport.h"
#include "core/common/Days.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace larkspur;
using larkspur::testing::processEventsUntil;

namespace {

// Every QML warning of the run, collected.
QStringList gWarnings;
QtMessageHandler gPrevious = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The views' own warnings; the offscreen platform's notes ("does not support raise()") are not.
    if ((type == QtWarningMsg || type == QtCriticalMsg) && (message.contains(".qml") || context.file))
        gWarnings << message;
    if (gPrevious)
        gPrevious(type, context, message);
}

class QmlViewsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        gWarnings.clear();
        gPrevious = qInstallMessageHandler(collect);
        LarkspurApp::Options options;
        options.dataRoot = dir.filePath("data");
        options.preferencesPath = dir.filePath("preferences.json");
        options.holidayServiceBaseUrl = QStringLiteral("http://127.0.0.1:9");
        options.trayIcon = false;
        options.terminationSignals = false;
        app = std::make_unique<LarkspurApp>(options);
        app->start();
        app->quitCoordinator().terminate = [this] { ++terminations; };
    }
    void TearDown() override
    {
        app.reset();
        qInstallMessageHandler(gPrevious);
    }

    QTemporaryDir dir;
    std::unique_ptr<LarkspurApp> app;
    int terminations = 0;
};

} // namespace

TEST_F(QmlViewsTest, WindowsLoadWithoutWarnings)
{
    ASSERT_TRUE(app->mainWindow());
    ASSERT_TRUE(app->panelWindow());
    ASSERT_TRUE(app->quitWindow());
    ASSERT_TRUE(processEventsUntil([&] { return app->mainWindow()->isVisible(); }));
    EXPECT_EQ(app->mainWindow()->objectName(), "MainWindow");
    EXPECT_EQ(app->mainWindow()->title(), "栖岚");
    EXPECT_EQ(app->mainWindow()->width(), 1273);
    EXPECT_EQ(app->mainWindow()->height(), 887);
    EXPECT_EQ(app->mainWindow()->minimumSize(), QSize(1233, 823));
    ASSERT_TRUE(processEventsUntil([&] { return app->maintenance().hasRun(); }));
    EXPECT_TRUE(gWarnings.isEmpty()) << gWarnings.join('\n').toStdString();
}

TEST_F(QmlViewsTest, TheMainWindowConsumesPendingActions)
{
    app->shortcuts().refresh();
    EXPECT_EQ(app->shortcuts().pendingActionName(), "");
}

TEST_F(QmlViewsTest, AHiddenMainWindowComesBackForAnAction)
{
    ASSERT_TRUE(processEventsUntil([&] { return app->mainWindow()->isVisible(); }));
    app->mainWindow()->hide();
    EXPECT_EQ(terminations, 0);
    app->shortcuts().navigate("settings");
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(app->shortcuts().pendingActionName(), "");
}

// Offscreen there is no tray to come back from, so closing the window asks to quit.
TEST_F(QmlViewsTest, WithoutATrayClosingTheWindowAsksToQuit)
{
    ASSERT_TRUE(processEventsUntil([&] { return app->mainWindow()->isVisible(); }));
    app->mainWindow()->close();
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_TRUE(app->quitCoordinator().mainWindowPromptVisible());
    EXPECT_EQ(terminations, 0);
}

namespace {
// The menu actions of the main window by their text, read through the menu bar's own API.
std::map<QString, QObject*> menuActions(QQuickWindow* window)
{
    std::map<QString, QObject*> actions;
    QObject* bar = window->property("menuBar").value<QObject*>();
    if (!bar)
        return actions;
    for (int m = 0; m < bar->property("count").toInt(); ++m) {
        QObject* menu = nullptr;
        QMetaObject::invokeMethod(bar, "menuAt", QGenericReturnArgument("QQuickMenu*", &menu), Q_ARG(int, m));
        if (!menu)
            continue;
        for (int a = 0; a < menu->property("count").toInt(); ++a) {
            QObject* action = nullptr;
            QMetaObject::invokeMethod(menu, "actionAt", QGenericReturnArgument("QQuickAction*", &action),
                                      Q_ARG(int, a));
            if (action)
                actions[action->property("text").toString()] = action;
        }
    }
    return actions;
}
} // namespace

TEST_F(QmlViewsTest, MenusShowTheStoredShortcutsAndAct)
{
    auto actions = menuActions(app->mainWindow());
    const std::pair<const char*, const char*> expected[] = {
        {"刷新行情", "Ctrl+R"},  {"资产", "Ctrl+1"},           {"排行", "Ctrl+2"},           {"行情中心", "Ctrl+3"},
        {"提醒", "Ctrl+4"},      {"设置", "Ctrl+5"},           {"确认中心", "Ctrl+P"},       {"设置…", "Ctrl+,"},
        {"添加持仓…", "Ctrl+N"}, {"记录加仓/买入…", "Ctrl+="}, {"记录减仓/卖出…", "Ctrl+-"}, {"退出栖岚", "Ctrl+Q"},
    };
    for (const auto& [text, keys] : expected) {
        ASSERT_TRUE(actions.count(text)) << text;
        EXPECT_EQ(actions[text]->property("shortcut").toString(), keys) << text;
    }

    app->shortcuts().clearShortcut(ShortcutKey::inApp(AppShortcut::Refresh));
    EXPECT_EQ(actions["刷新行情"]->property("shortcut").toString(), "");
    QSignalSpy pending(&app->shortcuts(), &ShortcutCoordinator::pendingActionChanged);
    QMetaObject::invokeMethod(actions["刷新行情"], "trigger");
    ASSERT_GE(pending.count(), 1);

    ASSERT_TRUE(actions.count("隐藏金额"));
    QObject* privacy = actions["隐藏金额"];
    QMetaObject::invokeMethod(privacy, "trigger");
    EXPECT_EQ(app->preferences().boolValue("dashboardPrivacyHidden"), true);
    EXPECT_EQ(privacy->property("text").toString(), "显示金额");

    QMetaObject::invokeMethod(actions["退出栖岚"], "trigger");
    EXPECT_TRUE(app->quitCoordinator().mainWindowPromptVisible());
    EXPECT_EQ(terminations, 0);
}

TEST_F(QmlViewsTest, QuitAsksInTheMainWindowOrInItsOwnDialog)
{
    ASSERT_TRUE(processEventsUntil([&] { return app->mainWindow()->isVisible(); }));
    auto* dialog = app->mainWindow()->findChild<QObject*>("quitDialog");
    ASSERT_TRUE(dialog);
    app->quitCoordinator().requestQuit();
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_FALSE(app->quitWindow()->isVisible());
    app->quitCoordinator().cancelQuit();
    EXPECT_FALSE(dialog->property("opened").toBool() && dialog->property("visible").toBool() &&
                 app->quitCoordinator().mainWindowPromptVisible());

    app->mainWindow()->hide();
    app->quitCoordinator().requestQuit();
    EXPECT_TRUE(app->quitWindow()->isVisible());
    app->quitCoordinator().confirmQuit();
    ASSERT_TRUE(processEventsUntil([&] { return terminations == 1; }));
    EXPECT_FALSE(app->quitWindow()->isVisible());
}

TEST_F(QmlViewsTest, TheUpdateSheetFollowsThePromptStore)
{
    auto* dialog = app->mainWindow()->findChild<QObject*>("updateDialog");
    ASSERT_TRUE(dialog);
    app->updates().setPendingUpdate(UpdateInfo{"2.0.0", "https://example.invalid", QStringLiteral("新功能")});
    EXPECT_TRUE(dialog->property("visible").toBool());
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(processEventsUntil([&] { return !app->updates().hasPendingUpdate(); }));
    app->updates().setPendingUpdate(UpdateInfo{"2.0.0", "https://example.invalid", std::nullopt});
    EXPECT_TRUE(dialog->property("visible").toBool());
}

TEST_F(QmlViewsTest, TheLedgerCalendarFollowsTheHolidayDataWhileTheAppRuns)
{
    // 2024-02-12 is a Monday the exchanges were closed for the Spring Festival.
    const std::int64_t day = lkx::common::daysFromCivil(2024, 2, 12);
    app->preferences().setTextListMap(HolidayCalendar::kOffDaysKey, {{"2024", {"2024-02-12"}}});
    EXPECT_FALSE(larkspur::services::sharedTradingCalendar().isTradingDay(day));
    EXPECT_TRUE(larkspur::services::sharedTradingCalendar().isTradingDay(day + 1));
    app.reset();
    EXPECT_TRUE(larkspur::services::sharedTradingCalendar().isTradingDay(day));
}
