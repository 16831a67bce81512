#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QKeyEvent;

namespace larkspur {

class AppEvents;

// Every quit goes through one confirmation. A request is announced on the event bus; the main
// window answers it with its dialog, or, while no main window is on screen, this coordinator shows
// its own. Once confirmed, the will-quit notice goes out and the process ends 50 ms later. SIGTERM
// and the session manager never wait for a dialog: they take the confirmed path at once.
class AppQuitCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool mainWindowPromptVisible READ mainWindowPromptVisible NOTIFY promptChanged)
    Q_PROPERTY(bool standalonePromptVisible READ standalonePromptVisible NOTIFY promptChanged)
    Q_PROPERTY(bool hasConfirmedQuit READ hasConfirmedQuit NOTIFY confirmed)

  public:
    static constexpr const char* kTitle = "退出栖岚？";
    static constexpr const char* kMainWindowMessage = "当前窗口会关闭，应用将停止运行。";
    static constexpr const char* kStandaloneMessage = "栖岚将停止运行，托盘图标也会移除。";

    explicit AppQuitCoordinator(AppEvents& events, QObject* parent = nullptr);

    Q_INVOKABLE void requestQuit();
    Q_INVOKABLE void confirmQuit();
    Q_INVOKABLE void cancelQuit();
    // The answer to a terminate request: granted only after confirmation; otherwise it becomes a
    // quit request.
    bool applicationShouldTerminate();
    // SIGTERM or the end of the session: confirm without a dialog and end now.
    void terminateFromSystem();

    bool hasConfirmedQuit() const { return confirmed_; }
    bool mainWindowPromptVisible() const { return mainPrompt_; }
    bool standalonePromptVisible() const { return standalonePrompt_; }

    // Ctrl+Q alone (Caps Lock and Num Lock ignored).
    static bool isQuitShortcut(const QKeyEvent& event);

    // Whether a main window is on screen to ask; the application ends the process. Tests replace
    // both.
    std::function<bool()> hasMainWindow;
    std::function<void()> terminate;

  signals:
    void promptChanged();
    void confirmed();

  private:
    void closeTransientWindows();
    void setPrompts(bool main, bool standalone);

    AppEvents& events_;
    bool confirmed_ = false;
    bool mainPrompt_ = false;
    bool standalonePrompt_ = false;
};

// Routes SIGTERM, SIGINT and SIGHUP into the GUI thread's event loop (a self-pipe read by a socket
// notifier), where they run the confirmed quit.
void installTerminationSignals(AppQuitCoordinator& coordinator);

} // namespace larkspur
