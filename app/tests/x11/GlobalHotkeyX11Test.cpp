#include "app/helpers/GlobalHotkeyManager.h"
#include "app/tests/x11/X11Support.h"

#include <QProcess>
#include <QStandardPaths>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace larkspur;
using larkspur::x11testing::waitUntil;

namespace {

void xdotool(const QStringList& args)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "xdotool is needed";
    QProcess p;
    p.start("xdotool", args);
    ASSERT_TRUE(p.waitForFinished(10'000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

} // namespace

TEST(GlobalHotkeyX11, AGrabbedCombinationFiresItsHandler)
{
    LKX_REQUIRE_X11();
    X11GlobalHotkeyManager first(1);
    X11GlobalHotkeyManager second(2);
    int firstPresses = 0, secondPresses = 0;
    first.registerCombo({35, HotkeyCombo::kCommand | HotkeyCombo::kOption}, [&] { ++firstPresses; });
    second.registerCombo({46, HotkeyCombo::kOption}, [&] { ++secondPresses; });

    xdotool({"key", "ctrl+alt+p"});
    ASSERT_TRUE(waitUntil([&] { return firstPresses == 1; }));
    EXPECT_EQ(secondPresses, 0);

    xdotool({"key", "alt+m"});
    ASSERT_TRUE(waitUntil([&] { return secondPresses == 1; }));
    EXPECT_EQ(firstPresses, 1);

    first.unregister();
    EXPECT_FALSE(first.currentCombo());
}

TEST(GlobalHotkeyX11, ACombinationAnotherClientHoldsIsInUse)
{
    LKX_REQUIRE_X11();
    // Another client: its own connection to the server grabs Ctrl+Alt+U first.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const KeyCode u = XKeysymToKeycode(other, XK_u);
    XGrabKey(other, u, ControlMask | Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    X11GlobalHotkeyManager manager(1);
    try {
        manager.registerCombo({32, HotkeyCombo::kCommand | HotkeyCombo::kOption}, [] {});
        ADD_FAILURE() << "registered a combination another client holds";
    } catch (const GlobalHotkeyError& error) {
        EXPECT_EQ(error.kind, GlobalHotkeyError::Kind::HotkeyInUse);
        EXPECT_EQ(error.description(), "快捷键已被其他应用占用");
    }
    EXPECT_FALSE(manager.currentCombo());

    XCloseDisplay(other);
    manager.registerCombo({32, HotkeyCombo::kCommand | HotkeyCombo::kOption}, [] {});
    EXPECT_TRUE(manager.currentCombo());
}
