#include "app/services/AppEvents.h"
#include "app/services/AppQuitCoordinator.h"
#include "app/services/LarkspurApp.h"
#include "app/services/ShortcutCoordinator.h"
#include "app/services/StatusBarController.h"
#include "app/tests/x11/X11Support.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <csignal>

using namespace larkspur;
using larkspur::x11testing::screenshotPath;
using larkspur::x11testing::waitUntil;

namespace {

// An XEmbed tray host on the test's X server, so the icon has somewhere to live.
class TrayHost {
  public:
    TrayHost()
    {
        if (QStandardPaths::findExecutable("trayer").isEmpty())
            return;
        process_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100",
                                  "--heighttype", "pixel", "--height", "28"});
        process_.waitForStarted(5'000);
    }
    ~TrayHost()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5'000);
        }
    }
    bool running() const { return process_.state() == QProcess::Running; }

  private:
    QProcess process_;
};

class DesktopShellX11Test : public ::testing::Test {
  protected:
    void start(bool tray)
    {
        LarkspurApp::Options options;
        options.dataRoot = dir.filePath("data");
        options.preferencesPath = dir.filePath("preferences.json");
        options.holidayServiceBaseUrl = QStringLiteral("http://127.0.0.1:9");
        options.trayIcon = tray;
        options.terminationSignals = false;
        app = std::make_unique<LarkspurApp>(options);
        app->start();
        app->quitCoordinator().terminate = [this] { ++terminations; };
        ASSERT_TRUE(waitUntil([&] { return app->mainWindow() && app->mainWindow()->isExposed(); }));
    }

    QTemporaryDir dir;
    std::unique_ptr<LarkspurApp> app;
    int terminations = 0;
};

QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

TEST_F(DesktopShellX11Test, TheWindowClosesToTheTrayAndComesBackFromIt)
{
    LKX_REQUIRE_X11();
    TrayHost host;
    ASSERT_TRUE(host.running()) << "trayer is needed";
    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    start(true);
    QSystemTrayIcon* tray = app->statusBar().trayIcon();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), "栖岚");

    app->mainWindow()->close();
    EXPECT_FALSE(app->mainWindow()->isVisible());
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(tray->isVisible());

    QMenu* menu = tray->contextMenu();
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    findAction(menu, "打开主窗口")->trigger();
    ASSERT_TRUE(waitUntil([&] { return app->mainWindow()->isExposed(); }));

    findAction(menu, "设置…")->trigger();
    EXPECT_EQ(app->shortcuts().pendingActionName(), "");
    QSignalSpy requests(&app->events(), &AppEvents::quitRequested);
    findAction(menu, "退出栖岚")->trigger();
    EXPECT_EQ(requests.count(), 1);
    EXPECT_TRUE(app->quitCoordinator().mainWindowPromptVisible());
    app->quitCoordinator().cancelQuit();
}

TEST_F(DesktopShellX11Test, ScreenshotsOfTheWindowAndThePanel)
{
    LKX_REQUIRE_X11();
    start(false);
    QImage window = app->mainWindow()->grabWindow();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window.size(), QSize(1273, 887) * app->mainWindow()->devicePixelRatio());
    ASSERT_TRUE(window.save(screenshotPath("main-window.png")));

    app->statusBar().togglePanel();
    QQuickWindow* panel = app->panelWindow();
    ASSERT_TRUE(waitUntil([&] { return panel->isExposed(); }));
    QImage image = panel->grabWindow();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(screenshotPath("tray-panel.png")));
    app->statusBar().togglePanel();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(DesktopShellX11Test, QuitWithoutAWindowAsksInItsOwnDialog)
{
    LKX_REQUIRE_X11();
    start(false);
    app->mainWindow()->hide();
    app->quitCoordinator().requestQuit();
    ASSERT_TRUE(waitUntil([&] { return app->quitWindow()->isExposed(); }));
    ASSERT_TRUE(app->quitWindow()->grabWindow().save(screenshotPath("quit-dialog.png")));
    app->quitCoordinator().confirmQuit();
    ASSERT_TRUE(waitUntil([&] { return terminations == 1; }));
}

// The real binary: starts, shows its window, and ends cleanly on SIGTERM without a dialog.
TEST(LarkspurBinaryX11, StartsAndEndsOnSigterm)
{
    LKX_REQUIRE_X11();
    QTemporaryDir home;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(LARKSPUR_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10'000));
    const QString log = home.filePath("data/Larkspur/Logs/Larkspur.log");
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("主窗口已显示");
        },
        30'000));
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(10'000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.filePath("config/Larkspur/preferences.json")));
}
