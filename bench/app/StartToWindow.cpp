// Start-to-window time of the real app: launches build/app/larkspur with a fresh data and config
// folder, waits for the log line written when the main window is first shown, then ends it with
// SIGTERM. The first launch is cold; the figure that counts is the median of the warm ones.
//
//   build/app/bench_app_start_to_window [runs]      (needs a display; e.g. under xvfb-run -a)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

double launchOnce()
{
    QTemporaryDir home;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    app.setProcessEnvironment(env);
    const QString log = home.filePath("data/Larkspur/Logs/Larkspur.log");

    QElapsedTimer timer;
    timer.start();
    app.start(QStringLiteral(LARKSPUR_APP_BINARY), {});
    if (!app.waitForStarted(10'000))
        return -1;
    for (;;) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("主窗口已显示"))
            break;
        if (timer.elapsed() > 30'000 || app.state() == QProcess::NotRunning)
            return -1;
        QThread::usleep(500);
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    app.waitForFinished(10'000);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    std::vector<double> warm;
    for (int i = 0; i < runs; ++i) {
        const double ms = launchOnce();
        if (ms < 0) {
            std::fprintf(stderr, "launch %d failed\n", i + 1);
            return 1;
        }
        std::printf("launch %d: %.1f ms%s\n", i + 1, ms, i == 0 ? " (cold)" : "");
        if (i > 0)
            warm.push_back(ms);
    }
    std::sort(warm.begin(), warm.end());
    std::printf("start to shown window, warm: median %.1f ms, min %.1f ms, max %.1f ms (target < 1000 ms)\n",
                warm[warm.size() / 2], warm.front(), warm.back());
    return 0;
}
