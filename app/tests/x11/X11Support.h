#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>

#define LKX_REQUIRE_X11()                                                                                              \
    do {                                                                                                               \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))                                                   \
            GTEST_SKIP() << "needs LKX_X11_TESTS=1 and an X display (see .ci/run)";                                    \
    } while (0)

namespace larkspur::x11testing {

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10'000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

inline QString screenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(LARKSPUR_SCREENSHOT_DIR));
    return QStringLiteral(LARKSPUR_SCREENSHOT_DIR) + "/" + name;
}

} // namespace larkspur::x11testing
