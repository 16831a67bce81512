#pragma once

namespace larkspur {

class Preferences;

// Connects the shared market-data adapter to the app: the adapter reads the "preferredDataSource"
// text as the preferences last announced it, and its info lines go to the app log. Creates no
// facade; call once at start on the preferences' thread. The adapter keeps its own copy of the
// text, so a worker's call during shutdown never reads destroyed preferences.
void installMarketDataAdapterHooks(Preferences& preferences);

} // namespace larkspur
