#include "app/services/StatusBarController.h"

#include "app/services/AppEvents.h"
#include "app/services/AppQuitCoordinator.h"
#include "app/services/ShortcutCoordinator.h"
#include "app/services/TradingClock.h"
#include "app/tests/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

using namespace larkspur;
using larkspur::testing::TempPreferences;

namespace {

class NoHotkeys final : public GlobalHotkeyManager {
  public:
    using GlobalHotkeyManager::GlobalHotkeyManager;

  protected:
    void grab(const HotkeyCombo&) override {}
    void ungrab(const HotkeyCombo&) override {}
};

// 2025-03-05 10:00 and 2025-03-08 10:00 in Beijing (a Wednesday and a Saturday).
constexpr std::int64_t kWednesday = 1'741'140'000'000;
constexpr std::int64_t kSaturday = kWednesday + 3 * 86'400'000LL;

struct StatusFixture {
    TempPreferences prefs;
    AppEvents events;
    std::int64_t now = kWednesday;
    TradingClock clock{{}, *prefs, [this] { return now; }};
    ShortcutCoordinator shortcuts{*prefs, std::make_unique<NoHotkeys>(1), std::make_unique<NoHotkeys>(2)};
    AppQuitCoordinator quit{events};
    UpdatePromptStore updates;
    StatusBarController controller{*prefs, shortcuts, quit, clock, updates};
    QStringList alerts;

    StatusFixture()
    {
        shortcuts.start();
        quit.hasMainWindow = [] { return false; };
        controller.showAlert = [this](const QString& m) { alerts << m; };
        controller.install(false);
    }

    QStringList titles(QMenu& menu)
    {
        QStringList out;
        for (QAction* a : menu.actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    QAction* action(QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

} // namespace

TEST(StatusBarController, TitleShowsTheChosenFigure)
{
    StatusFixture f;
    std::optional<StatusHeadline> headline = StatusHeadline{"今日收益", 0.0, -1.5, 1234.5, -0.004};
    f.controller.headline = [&](const std::optional<QUuid>&) { return headline; };
    struct Case {
        std::optional<QString> display;
        const char* title;
    } cases[] = {
        {std::nullopt, ""},
        {QString("icon"), ""},
        {QString("nonsense"), ""},
        {QString("todayProfit"), " +0.00"},
        {QString("todayProfitRate"), " -1.50%"},
        {QString("totalProfit"), " +1234.50"},
        {QString("totalProfitRate"), " +0.00%"},
    };
    for (const auto& c : cases) {
        if (c.display)
            f.prefs->setString("menuBarDisplay", *c.display);
        EXPECT_EQ(f.controller.statusTitle(), c.title);
    }
    EXPECT_EQ(f.controller.toolTip(), "栖岚 +0.00%");
    headline.reset();
    EXPECT_EQ(f.controller.statusTitle(), " --");
    headline = StatusHeadline{"今日收益", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(f.controller.statusTitle(), " --");
}

TEST(StatusBarController, AccountEntriesShowNameLabelAndTodayFigures)
{
    EXPECT_EQ(StatusBarController::accountProfitTitle("主力账户", std::nullopt), "主力账户  今日收益  --  --");
    EXPECT_EQ(StatusBarController::accountProfitTitle(
                  "定投", StatusHeadline{"最近交易日收益", -0.0, -2.345, std::nullopt, std::nullopt}),
              "定投  最近交易日收益  +0.00  -2.35%");
    EXPECT_EQ(StatusBarController::truncatedAccountName("一二三四五六七八九十"), "一二三四五六七八九十");
    EXPECT_EQ(StatusBarController::truncatedAccountName("一二三四五六七八九十亿"), "一二三四五六七八九十…");
    // An accented letter written as two code points is one character.
    EXPECT_EQ(StatusBarController::truncatedAccountName(QString::fromUtf8("e\u0301abcdefghij")),
              QString::fromUtf8("e\u0301abcdefghi…"));
}

TEST(StatusBarController, ContextMenuHasItsEntriesInOrder)
{
    StatusFixture f;
    auto menu = f.controller.makeContextMenu();
    EXPECT_EQ(f.titles(*menu), QStringList({"刷新行情", "暂停自动刷新", "账户单日收益", "-", "打开主窗口", "添加持仓…",
                                            "设置…", "-", "切换展示", "排序方式", "-", "检查更新", "退出栖岚"}));
    f.prefs->setString("menuBarDisplay", "todayProfit");
    menu = f.controller.makeContextMenu();
    EXPECT_EQ(f.titles(*menu).mid(0, 3), QStringList({"--", "-", "刷新行情"}));
    EXPECT_FALSE(menu->actions().first()->isEnabled());
}

TEST(StatusBarController, EntriesAct)
{
    StatusFixture f;
    int refreshes = 0;
    f.controller.manualRefresh = [&] { ++refreshes; };
    QSignalSpy quitRequests(&f.events, &AppEvents::quitRequested);
    auto menu = f.controller.makeContextMenu();

    f.action(*menu, "刷新行情")->trigger();
    EXPECT_EQ(refreshes, 1);
    f.action(*menu, "暂停自动刷新")->trigger();
    EXPECT_EQ(f.prefs->boolValue("autoRefreshEnabled"), false);
    menu = f.controller.makeContextMenu();
    ASSERT_TRUE(f.action(*menu, "恢复自动刷新"));

    f.action(*menu, "设置…")->trigger();
    EXPECT_EQ(f.shortcuts.pendingActionName(), "navigate:settings");
    f.action(*menu, "添加持仓…")->trigger();
    EXPECT_EQ(f.shortcuts.pendingActionName(), "addHolding");

    f.action(*menu, "退出栖岚")->trigger();
    EXPECT_EQ(quitRequests.count(), 1);
    EXPECT_TRUE(f.quit.standalonePromptVisible());
}

TEST(StatusBarController, ModeAndSortMenusStoreTheirValues)
{
    StatusFixture f;
    auto menu = f.controller.makeContextMenu();
    QMenu* mode = f.action(*menu, "切换展示")->menu();
    EXPECT_TRUE(f.action(*mode, "持仓")->isChecked());
    f.action(*mode, "自选")->trigger();
    EXPECT_EQ(f.prefs->stringValue("menuBarMode"), QString("watched"));

    menu = f.controller.makeContextMenu();
    QMenu* sort = f.action(*menu, "排序方式")->menu();
    EXPECT_EQ(f.titles(*sort), QStringList({"今日涨跌幅", "添加顺序", "名称"}));
    EXPECT_TRUE(f.action(*sort, "今日涨跌幅")->isChecked());
    f.action(*sort, "名称")->trigger();
    EXPECT_EQ(f.prefs->stringValue("menuBarWatchSort"), QString("名称"));

    f.prefs->setString("menuBarMode", "holdings");
    f.prefs->setString("menuBarSort", "unknown");
    f.now = kSaturday;
    menu = f.controller.makeContextMenu();
    sort = f.action(*menu, "排序方式")->menu();
    EXPECT_EQ(f.titles(*sort), QStringList({"最近单日收益", "最近单日涨跌幅"}));
    EXPECT_FALSE(sort->actions()[0]->isChecked() || sort->actions()[1]->isChecked());
    sort->actions()[1]->trigger();
    EXPECT_EQ(f.prefs->stringValue("menuBarSort"), QString("今日涨跌幅"));
}

TEST(StatusBarController, AccountMenuSelectsTheScope)
{
    StatusFixture f;
    auto menu = f.controller.makeContextMenu();
    QMenu* accounts = f.action(*menu, "账户单日收益")->menu();
    EXPECT_EQ(f.titles(*accounts), QStringList({"暂无账户"}));
    EXPECT_FALSE(accounts->actions().first()->isEnabled());

    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1000);
    f.controller.wallets = [&] { return std::vector<WalletRow>{{b, "副账户", t0.addSecs(5)}, {a, "主力账户", t0}}; };
    menu = f.controller.makeContextMenu();
    accounts = f.action(*menu, "账户单日收益")->menu();
    EXPECT_EQ(f.titles(*accounts), QStringList({"全部资产  今日收益  --  --", "-", "主力账户  今日收益  --  --",
                                                "副账户  今日收益  --  --"}));
    EXPECT_TRUE(accounts->actions()[0]->isChecked());
    accounts->actions()[3]->trigger();
    EXPECT_EQ(f.controller.selectedWalletId(), b);
    menu = f.controller.makeContextMenu();
    accounts = f.action(*menu, "账户单日收益")->menu();
    EXPECT_FALSE(accounts->actions()[0]->isChecked());
    EXPECT_TRUE(accounts->actions()[3]->isChecked());
}

TEST(StatusBarController, UpdateCheckPromptsUnlessSkipped)
{
    StatusFixture f;
    f.controller.checkForUpdates();
    EXPECT_EQ(f.alerts, QStringList({"检查更新失败，请稍后重试。"}));

    UpdateCheckResult result{UpdateCheckResult::Kind::UpdateAvailable, {"1.2.0", "https://x", std::nullopt}};
    f.controller.runUpdateCheck = [&](std::function<void(UpdateCheckResult)> done) { done(result); };
    f.controller.skippedVersion = [] { return QStringLiteral("1.2.0"); };
    f.controller.checkForUpdates();
    EXPECT_EQ(f.alerts.last(), "版本 1.2.0 已被跳过，可在设置中调整。");
    EXPECT_FALSE(f.updates.hasPendingUpdate());

    f.controller.skippedVersion = [] { return QString(); };
    f.controller.checkForUpdates();
    EXPECT_EQ(f.updates.latestVersion(), "1.2.0");

    result.kind = UpdateCheckResult::Kind::UpToDate;
    f.controller.checkForUpdates();
    EXPECT_EQ(f.alerts.last(), "当前已是最新版本。");
}

TEST(StatusBarController, PanelSitsByTheCursorInsideTheScreen)
{
    const QRect screen(0, 28, 1920, 1052);
    const QSize size(360, 220);
    struct Case {
        QPoint cursor;
        QPoint at;
    } cases[] = {
        {{1000, 10}, {820, 36}},
        {{5, 10}, {8, 36}},
        {{1915, 10}, {1552, 36}},
        {{1000, 1070}, {820, 852}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusBarController::panelPosition(c.cursor, screen, size), c.at);
}

TEST(StatusBarController, PanelOpensAndClosesAndAClickThatClosedItDoesNotReopenIt)
{
    StatusFixture f;
    QWindow panel;
    panel.resize(360, 220);
    f.controller.setPanelWindow(&panel);
    f.controller.togglePanel();
    EXPECT_TRUE(panel.isVisible());
    f.controller.togglePopoverFromShortcut();
    EXPECT_FALSE(panel.isVisible());

    f.controller.togglePanel();
    ASSERT_TRUE(panel.isVisible());
    // A click on the tray icon first takes the focus from the panel, then arrives as a toggle.
    f.controller.panelDeactivated();
    EXPECT_FALSE(panel.isVisible());
    f.controller.togglePanel();
    EXPECT_FALSE(panel.isVisible());
}
