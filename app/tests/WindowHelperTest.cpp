#include "app/helpers/WindowHelper.h"

#include "app/helpers/AppAppearance.h"
#include "app/tests/TestSupport.h"

#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

using namespace larkspur;
using larkspur::testing::TempPreferences;

TEST(WindowHelper, FindsTheMainWindowByIdentifierOrTitleWhileOnScreen)
{
    QWindow marked, titled, other;
    marked.setObjectName("MainWindow");
    titled.setTitle("栖岚 - 资产");
    other.setTitle("设置");
    EXPECT_TRUE(WindowHelper::isMainWindow(&marked));
    EXPECT_TRUE(WindowHelper::isMainWindow(&titled));
    EXPECT_FALSE(WindowHelper::isMainWindow(&other));
    EXPECT_FALSE(WindowHelper::isMainWindow(nullptr));

    EXPECT_EQ(WindowHelper::findMainWindow(), nullptr);
    other.show();
    titled.show();
    EXPECT_EQ(WindowHelper::findMainWindow(), &titled);
    titled.hide();
    EXPECT_EQ(WindowHelper::findMainWindow(), nullptr);
    WindowHelper::activateMainWindow();
    EXPECT_TRUE(other.isVisible());
    WindowHelper::toggleMainWindow();
    EXPECT_FALSE(titled.isVisible());
}

TEST(WindowDockCoordinator, StoresTheDefaultOnlyWhenAbsent)
{
    TempPreferences prefs;
    WindowDockCoordinator::migrateDefaultsIfNeeded(*prefs);
    EXPECT_EQ(prefs->boolValue("hideDockOnWindowClose"), false);
    prefs->setBool("hideDockOnWindowClose", true);
    WindowDockCoordinator::migrateDefaultsIfNeeded(*prefs);
    EXPECT_EQ(prefs->boolValue("hideDockOnWindowClose"), true);
}

TEST(AppAppearance, FollowsTheThemePreference)
{
    TempPreferences prefs;
    AppAppearance::migrateDefaultsIfNeeded(*prefs);
    EXPECT_EQ(prefs->stringValue("appTheme"), QString("system"));
    prefs->setInt("appTheme", 3);
    AppAppearance::migrateDefaultsIfNeeded(*prefs);
    EXPECT_EQ(prefs->intValue("appTheme"), 3);

    AppAppearance appearance(*prefs);
    appearance.applyCurrent();
    const bool systemDark = appearance.isDark();
    EXPECT_EQ(appearance.theme(), "system");
    prefs->setString("appTheme", "dark");
    EXPECT_TRUE(appearance.isDark());
    prefs->setString("appTheme", "light");
    EXPECT_FALSE(appearance.isDark());
    prefs->setString("appTheme", "sepia");
    EXPECT_EQ(appearance.theme(), "system");
    EXPECT_EQ(appearance.isDark(), systemDark);
}
