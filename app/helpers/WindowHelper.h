#pragma once

class QWindow;

namespace larkspur {

class Preferences;

// The one main window among the application's windows. A closed main window is hidden, not
// destroyed, so "found" means a main window that is on screen.
namespace WindowHelper {

inline constexpr const char* kMainWindowIdentifier = "MainWindow";

// The window's object name is the identifier, or else its title contains "栖岚".
bool isMainWindow(const QWindow* window);
QWindow* findMainWindow();
// The main window (or else the first visible window) raised and given the focus.
void activateMainWindow();
// Hides the main window when it is on screen and focused; otherwise brings it up.
void toggleMainWindow();

} // namespace WindowHelper

// No Dock on Linux: the preference "hideDockOnWindowClose" is kept so backups carry it, and it
// changes nothing here; the main window always closes to the tray.
namespace WindowDockCoordinator {

inline constexpr const char* kHideDockOnWindowCloseKey = "hideDockOnWindowClose";

void migrateDefaultsIfNeeded(Preferences& preferences);

} // namespace WindowDockCoordinator

} // namespace larkspur
