#pragma once

#include "app/services/Preferences.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace larkspur::testing {

// A preferences file of its own in a temporary folder.
struct TempPreferences {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences = std::make_unique<Preferences>(dir.filePath("preferences.json"));

    Preferences& operator*() { return *preferences; }
    Preferences* operator->() { return preferences.get(); }
    // A second instance over the same file, as the next launch reads it.
    std::unique_ptr<Preferences> reopen() { return std::make_unique<Preferences>(dir.filePath("preferences.json")); }
};

// Runs the event loop until the condition holds (the work it waits for posts back to this
// thread); false after the generous deadline.
inline bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs = 10'000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace larkspur::testing
