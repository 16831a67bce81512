#include "app/services/AppQuitCoordinator.h"

#include "app/helpers/WindowHelper.h"
#include "app/services/AppEvents.h"
#include "app/services/AppLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace larkspur {

AppQuitCoordinator::AppQuitCoordinator(AppEvents& events, QObject* parent) : QObject(parent), events_(events)
{
    hasMainWindow = [] { return WindowHelper::findMainWindow() != nullptr; };
    terminate = [] {
        AppLog::flush();
        QCoreApplication::exit(0);
    };
}

void AppQuitCoordinator::setPrompts(bool main, bool standalone)
{
    if (mainPrompt_ == main && standalonePrompt_ == standalone)
        return;
    mainPrompt_ = main;
    standalonePrompt_ = standalone;
    emit promptChanged();
}

void AppQuitCoordinator::requestQuit()
{
    if (confirmed_)
        return;
    emit events_.quitRequested();
    if (hasMainWindow && hasMainWindow())
        setPrompts(true, false);
    else
        setPrompts(false, true);
}

void AppQuitCoordinator::cancelQuit()
{
    setPrompts(false, false);
}

void AppQuitCoordinator::confirmQuit()
{
    if (confirmed_)
        return;
    confirmed_ = true;
    setPrompts(false, false);
    emit confirmed();
    emit events_.willQuit();
    QTimer::singleShot(50, this, [this] {
        closeTransientWindows();
        if (applicationShouldTerminate() && terminate)
            terminate();
    });
}

bool AppQuitCoordinator::applicationShouldTerminate()
{
    if (confirmed_) {
        emit events_.willQuit();
        closeTransientWindows();
        return true;
    }
    requestQuit();
    return false;
}

void AppQuitCoordinator::terminateFromSystem()
{
    LKX_LOG_INFO(QStringLiteral("收到系统结束请求，正在退出"));
    if (!confirmed_) {
        confirmed_ = true;
        setPrompts(false, false);
        emit confirmed();
        emit events_.willQuit();
    }
    closeTransientWindows();
    if (terminate)
        terminate();
}

void AppQuitCoordinator::closeTransientWindows()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->transientParent())
            w->close();
}

bool AppQuitCoordinator::isQuitShortcut(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto mods =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods != Qt::ControlModifier)
        return false;
    return event.key() == Qt::Key_Q || event.text().toLower() == QLatin1String("q");
}

namespace {
int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    (void)::write(gSignalPipe[1], &byte, 1);
}
} // namespace

void installTerminationSignals(AppQuitCoordinator& coordinator)
{
    if (gSignalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &coordinator);
    QObject::connect(notifier, &QSocketNotifier::activated, &coordinator, [&coordinator, notifier] {
        char byte = 0;
        (void)::read(gSignalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        coordinator.terminateFromSystem();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &action, nullptr);
}

} // namespace larkspur
