#include "app/services/AppQuitCoordinator.h"
#include "app/services/LarkspurApp.h"
#include "app/services/ShortcutCoordinator.h"
#include "app/services/StartupMaintenance.h"
#include "app/services/UpdatePromptStore.h"
#include "app/tests/TestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST_F(QmlViewsTest, ClosingTheMainWindowKeepsTheAppAndReopeningShowsItAgain)
{
    ASSERT_TRUE(processEventsUntil([&] { return app->mainWindow()->isVisible(); }));
    app->mainWindow()->close();
    EXPECT_FALSE(app->mainWindow()->isVisible());
    EXPECT_EQ(terminations, 0);
    app->shortcuts().navigate("settings");
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(app->shortcuts().pendingActionName(), "");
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

    app->mainWindow()->close();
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
