#include "app/helpers/WindowHelper.h"

#include "app/services/Preferences.h"

#include <QGuiApplication>
#include <QWindow>

namespace larkspur {

bool WindowHelper::isMainWindow(const QWindow* window)
{
    if (!window)
        return false;
    return window->objectName() == QLatin1String(kMainWindowIdentifier) ||
           window->title().contains(QStringLiteral("栖岚"));
}

QWindow* WindowHelper::findMainWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (isMainWindow(w) && w->isVisible())
            return w;
    return nullptr;
}

namespace {
void bringUp(QWindow* w)
{
    if (w->windowStates() & Qt::WindowMinimized)
        w->showNormal();
    else
        w->show();
    w->raise();
    w->requestActivate();
}
} // namespace

void WindowHelper::activateMainWindow()
{
    if (QWindow* main = findMainWindow()) {
        bringUp(main);
        return;
    }
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible()) {
            bringUp(w);
            return;
        }
    }
}

void WindowHelper::toggleMainWindow()
{
    QWindow* main = findMainWindow();
    if (!main)
        return;
    if (main->isActive() && !(main->windowStates() & Qt::WindowMinimized)) {
        main->hide();
        return;
    }
    bringUp(main);
}

void WindowDockCoordinator::migrateDefaultsIfNeeded(Preferences& preferences)
{
    if (!preferences.contains(kHideDockOnWindowCloseKey))
        preferences.setBool(kHideDockOnWindowCloseKey, false);
}

} // namespace larkspur
