#include "app/services/ShortcutCoordinator.h"

#include "app/tests/TestSupport.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

#include <set>

using namespace larkspur;
using larkspur::testing::TempPreferences;

namespace {

// Registrations in memory; combinations in `taken` are held by "another application".
class FakeHotkeyManager final : public GlobalHotkeyManager {
  public:
    FakeHotkeyManager(std::uint32_t id, std::set<std::string>& taken) : GlobalHotkeyManager(id), taken_(taken) {}
    void press() { pressed(); }

  protected:
    void grab(const HotkeyCombo& combo) override
    {
        if (taken_.count(combo.serialized()))
            throw GlobalHotkeyError{GlobalHotkeyError::Kind::HotkeyInUse, 0};
    }
    void ungrab(const HotkeyCombo&) override {}

  private:
    std::set<std::string>& taken_;
};

class ShortcutCoordinatorTest : public ::testing::Test {
  protected:
    ShortcutCoordinatorTest()
    {
        auto main = std::make_unique<FakeHotkeyManager>(1, taken);
        auto menu = std::make_unique<FakeHotkeyManager>(2, taken);
        mainManager = main.get();
        menuManager = menu.get();
        coordinator = std::make_unique<ShortcutCoordinator>(*prefs, std::move(main), std::move(menu));
        coordinator->reopenWindow = [this](const QString& id) { reopened << id; };
        coordinator->start();
    }

    std::optional<HotkeyCombo> registered(const ShortcutKey& key) const
    {
        return coordinator->manager(key).currentCombo();
    }

    std::set<std::string> taken;
    TempPreferences prefs;
    FakeHotkeyManager* mainManager = nullptr;
    FakeHotkeyManager* menuManager = nullptr;
    std::unique_ptr<ShortcutCoordinator> coordinator;
    QStringList reopened;
};

ShortcutKey key(AppShortcut s)
{
    return ShortcutKey::inApp(s);
}

} // namespace

TEST_F(ShortcutCoordinatorTest, StartsWithTheDefaults)
{
    EXPECT_EQ(coordinator->storedCombo(key(AppShortcut::Refresh)), (HotkeyCombo{15, 256}));
    EXPECT_EQ(coordinator->storedCombo(key(AppShortcut::NavigateConfirmationCenter)), (HotkeyCombo{35, 256}));
    EXPECT_EQ(registered(ShortcutKey::global()), (HotkeyCombo{49, 2048}));
    EXPECT_EQ(registered(ShortcutKey::menuBarGlobal()), (HotkeyCombo{46, 2048}));
    EXPECT_EQ(coordinator->hotkeyError(), "");
}

TEST_F(ShortcutCoordinatorTest, RefusesReservedAndConflictingCombinations)
{
    struct Case {
        ShortcutKey key;
        HotkeyCombo combo;
        const char* message;
    } cases[] = {
        {key(AppShortcut::Refresh), {12, 256}, "该快捷键为系统保留，请换一个"},
        {key(AppShortcut::Refresh), {48, 2048}, "该快捷键为系统保留，请换一个"},
        {ShortcutKey::global(), {118, 2048}, "该快捷键为系统保留，请换一个"},
        {key(AppShortcut::GoBack), {99, 256 | 2048}, "该快捷键为系统保留，请换一个"},
        {key(AppShortcut::Refresh), {45, 256}, "与其他快捷键「添加持仓」冲突，请换一个"},
        {key(AppShortcut::GoBack), {49, 2048}, "与全局唤起主窗口快捷键冲突，请换一个"},
        {key(AppShortcut::GoBack), {46, 2048}, "与全局打开菜单栏快捷键冲突，请换一个"},
        {ShortcutKey::global(), {18, 256}, "与应用内快捷键「资产」冲突，请换一个"},
        {ShortcutKey::global(), {46, 2048}, "与「全局打开菜单栏」快捷键冲突，请换一个"},
        {ShortcutKey::menuBarGlobal(), {49, 2048}, "与「全局唤起主窗口」快捷键冲突，请换一个"},
    };
    for (const auto& c : cases) {
        const QString before = prefs->stringValue(c.key.defaultsKey()).value_or("");
        EXPECT_EQ(coordinator->applyShortcut(c.key, c.combo), QString(c.message)) << c.message;
        EXPECT_EQ(prefs->stringValue(c.key.defaultsKey()).value_or(""), before);
    }
}

TEST_F(ShortcutCoordinatorTest, AppliesItsOwnAndFreeCombinations)
{
    EXPECT_EQ(coordinator->applyShortcut(key(AppShortcut::Refresh), {15, 256}), std::nullopt);
    EXPECT_EQ(coordinator->applyShortcut(key(AppShortcut::Refresh), {96, 256}), std::nullopt);
    EXPECT_EQ(prefs->stringValue("shortcut-refresh"), QString("256:96"));
    EXPECT_EQ(coordinator->applyShortcut(ShortcutKey::global(), {49, 2048}), std::nullopt);
    EXPECT_EQ(coordinator->applyShortcut(ShortcutKey::global(), {1, 2048 | 256}), std::nullopt);
    EXPECT_EQ(registered(ShortcutKey::global()), (HotkeyCombo{1, 2048 | 256}));
    EXPECT_EQ(prefs->stringValue("globalHotkey"), QString("2304:1"));
}

TEST_F(ShortcutCoordinatorTest, AHotKeyInUseKeepsThePreviousOne)
{
    taken.insert("2304:2");
    EXPECT_EQ(coordinator->applyShortcut(ShortcutKey::global(), {2, 2304}), QString("快捷键已被其他应用占用"));
    EXPECT_EQ(registered(ShortcutKey::global()), (HotkeyCombo{49, 2048}));
    EXPECT_EQ(prefs->stringValue("globalHotkey"), QString("2048:49"));
    EXPECT_EQ(coordinator->hotkeyError(), "快捷键已被其他应用占用");
    EXPECT_EQ(coordinator->applyShortcut(ShortcutKey::global(), {3, 2304}), std::nullopt);
    EXPECT_EQ(coordinator->hotkeyError(), "");
}

TEST_F(ShortcutCoordinatorTest, ClearingFreesTheCombination)
{
    coordinator->clearShortcut(key(AppShortcut::AddHolding));
    EXPECT_EQ(prefs->stringValue("shortcut-addHolding"), QString(""));
    EXPECT_EQ(coordinator->storedCombo(key(AppShortcut::AddHolding)), std::nullopt);
    EXPECT_EQ(coordinator->applyShortcut(key(AppShortcut::Refresh), {45, 256}), std::nullopt);

    coordinator->clearShortcut(ShortcutKey::global());
    EXPECT_EQ(registered(ShortcutKey::global()), std::nullopt);
    EXPECT_EQ(prefs->stringValue("globalHotkey"), QString(""));
}

TEST_F(ShortcutCoordinatorTest, AStoredHotKeyWrittenFromOutsideIsRegisteredWhenItPassesTheRules)
{
    coordinator->clearShortcut(ShortcutKey::global());
    prefs->setString("globalHotkey", "2048:49");
    ASSERT_TRUE(larkspur::testing::processEventsUntil([&] { return registered(ShortcutKey::global()).has_value(); }));
    EXPECT_EQ(registered(ShortcutKey::global()), (HotkeyCombo{49, 2048}));

    // No modifier, a reserved combination, or text that does not parse: unregistered and cleared.
    for (const char* restored : {"0:49", "256:12", "garbage"}) {
        prefs->setString("globalHotkey", restored);
        ASSERT_TRUE(larkspur::testing::processEventsUntil([&] {
            return prefs->stringValue("globalHotkey") == QString("");
        })) << restored;
        EXPECT_EQ(registered(ShortcutKey::global()), std::nullopt);
        prefs->setString("globalHotkey", "2048:49");
        ASSERT_TRUE(
            larkspur::testing::processEventsUntil([&] { return registered(ShortcutKey::global()).has_value(); }));
    }
}

TEST_F(ShortcutCoordinatorTest, ActionsWaitForTheReopenedMainWindow)
{
    QSignalSpy spy(coordinator.get(), &ShortcutCoordinator::pendingActionChanged);
    coordinator->navigate("settings");
    coordinator->refresh();
    EXPECT_EQ(coordinator->pendingActionName(), "refresh");
    EXPECT_EQ(reopened, QStringList({"main", "main"}));
    EXPECT_EQ(spy.count(), 2);
    coordinator->consumePendingAction();
    EXPECT_EQ(coordinator->pendingActionName(), "");
    coordinator->navigate("nowhere");
    EXPECT_EQ(coordinator->pendingActionName(), "");
}

TEST_F(ShortcutCoordinatorTest, InAppMonitorFollowsTheStoredCombinations)
{
    QWindow window;
    auto press = [&](int k, Qt::KeyboardModifiers m) {
        QKeyEvent event(QEvent::KeyPress, k, m);
        return QCoreApplication::sendEvent(&window, &event) && event.isAccepted();
    };
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(coordinator->pendingActionName(), "refresh");
    coordinator->consumePendingAction();

    press(Qt::Key_R, Qt::NoModifier);
    EXPECT_EQ(coordinator->pendingActionName(), "");

    coordinator->setRecordingShortcut(true);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(coordinator->pendingActionName(), "");
    coordinator->setRecordingShortcut(false);

    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(coordinator->pendingActionName(), "navigate:confirmationCenter");
    coordinator->consumePendingAction();

    coordinator->clearShortcut(key(AppShortcut::AddHolding));
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(coordinator->pendingActionName(), "");
}

TEST_F(ShortcutCoordinatorTest, HotKeyPressesRunOnlyTheirOwnAction)
{
    int menuToggles = 0;
    coordinator->toggleMenuBar = [&] { ++menuToggles; };
    menuManager->press();
    ASSERT_TRUE(larkspur::testing::processEventsUntil([&] { return menuToggles == 1; }));
    EXPECT_TRUE(reopened.isEmpty());
    mainManager->press();
    ASSERT_TRUE(larkspur::testing::processEventsUntil([&] { return reopened.size() == 1; }));
    EXPECT_EQ(menuToggles, 1);
}

TEST_F(ShortcutCoordinatorTest, MenuShortcutsFollowThePreferences)
{
    EXPECT_EQ(coordinator->menuShortcut("navigateSettings", 0), "Ctrl+5");
    coordinator->clearShortcut(key(AppShortcut::Refresh));
    EXPECT_EQ(coordinator->menuShortcut("refresh", 0), "");
    EXPECT_EQ(coordinator->applyShortcut(key(AppShortcut::Refresh), {96, 256}), std::nullopt);
    EXPECT_EQ(coordinator->menuShortcut("refresh", 0), "");
    EXPECT_EQ(coordinator->label("recordBuy"), "记录加仓/买入");
}
