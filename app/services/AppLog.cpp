#include "app/services/AppLog.h"

#include "core/common/Regex.h"

#include <QDir>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace larkspur::AppLog {
namespace {

constexpr std::uintmax_t kRotateAboveBytes = 1'000'000;

struct Paths {
    std::mutex mutex;
    std::string logs;
    std::string crashes;
};

Paths& paths()
{
    static auto* p = new Paths;
    return *p;
}

// Appends run one at a time on this thread, in submission order. Leaked on purpose: it must
// outlive every static that may still log while the process exits.
class Writer {
  public:
    static Writer& instance()
    {
        static auto* w = new Writer;
        return *w;
    }

    void submit(std::function<void()> job)
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            std::thread([this] { loop(); }).detach();
            started_ = true;
        }
        jobs_.push_back(std::move(job));
        ++submitted_;
        wake_.notify_all();
    }

    void waitFor(std::uint64_t ticket)
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return completed_ >= ticket; });
    }

    std::uint64_t submitted()
    {
        std::lock_guard lock(mutex_);
        return submitted_;
    }

  private:
    void loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            ++completed_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    std::uint64_t submitted_ = 0;
    std::uint64_t completed_ = 0;
    bool started_ = false;
};

const lkx::common::Regex& urlPattern()
{
    static const lkx::common::Regex re(R"(https?://[^\s,)\]}]+)", {.caseless = true});
    return re;
}

void appendToFile(const std::string& logsDir, const std::string& line)
{
    namespace fs = std::filesystem;
    if (logsDir.empty())
        return;
    const fs::path current = fs::path(logsDir) / "Larkspur.log";
    const fs::path previous = fs::path(logsDir) / "Larkspur.1.log";
    std::error_code ec;
    const auto size = fs::file_size(current, ec);
    if (!ec && size > kRotateAboveBytes) {
        fs::remove(previous, ec);
        fs::rename(current, previous, ec);
    }
    const int fd = ::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string bytes = line;
    bytes.push_back('\n');
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// ---- Crash capture. Everything the signal handler touches is prepared here in advance. ----

struct CrashState {
    int crashesFd = -1;
    char crashesPath[1024] = {};
    char versionLine[256] = {};
    std::atomic<long> utcOffsetSeconds{0};
    std::atomic<bool> writing{false};
};

CrashState& crash()
{
    static auto* c = new CrashState;
    return *c;
}

std::string& versionText()
{
    static auto* v = new std::string("版本: ? (?)");
    return *v;
}

alignas(16) char gAltStack[64 * 1024];
constexpr int kFatalSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGTRAP};

void refreshUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        crash().utcOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
}

// Civil date of a day count (Howard Hinnant's algorithm): plain arithmetic, safe in a handler.
void civil(long long days, int& y, int& m, int& d)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

struct Buffer {
    char data[512];
    std::size_t size = 0;
    void add(const char* s)
    {
        while (*s && size < sizeof data - 1)
            data[size++] = *s++;
        data[size] = 0;
    }
    void addDigits(long long v, int width)
    {
        char tmp[24];
        int n = 0;
        bool negative = v < 0;
        unsigned long long u =
            negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            tmp[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u > 0 && n < 20);
        while (n < width && n < 20)
            tmp[n++] = '0';
        if (negative)
            add("-");
        while (n > 0 && size < sizeof data - 1)
            data[size++] = tmp[--n];
        data[size] = 0;
    }
};

void addStamp(Buffer& b, long long seconds, bool compact)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y = 0, m = 0, d = 0;
    civil(days, y, m, d);
    b.addDigits(y, 4);
    if (!compact)
        b.add("-");
    b.addDigits(m, 2);
    if (!compact)
        b.add("-");
    b.addDigits(d, 2);
    b.add(compact ? "-" : " ");
    b.addDigits(rest / 3600, 2);
    if (!compact)
        b.add(":");
    b.addDigits(rest % 3600 / 60, 2);
    if (!compact)
        b.add(":");
    b.addDigits(rest % 60, 2);
}

void writeAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void writeText(int fd, const char* s)
{
    writeAll(fd, s, std::strlen(s));
}

// Writes one crash report with write(2) only: no allocation, no locale, no stdio.
void writeCrashReport(const char* title, const char* detail, const char* const* stackLines, int stackLineCount,
                      void* const* frames, int frameCount)
{
    CrashState& c = crash();
    if (c.crashesFd < 0)
        return;
    const long long now = static_cast<long long>(std::time(nullptr));

    Buffer name;
    name.add("crash-");
    addStamp(name, now + c.utcOffsetSeconds.load(std::memory_order_relaxed), true);
    name.add(".log");
    Buffer temp;
    temp.add(".");
    temp.add(name.data);
    temp.add(".tmp");

    const int fd = ::openat(c.crashesFd, temp.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    Buffer time;
    time.add("时间: ");
    addStamp(time, now, false);
    time.add(" +0000\n");
    writeText(fd, "栖岚 Larkspur 崩溃报告\n");
    writeText(fd, time.data);
    writeText(fd, c.versionLine);
    writeText(fd, "--- ");
    writeText(fd, title);
    writeText(fd, " ---\n");
    writeText(fd, detail);
    writeText(fd, "\n--- 调用栈 ---\n");
    for (int i = 0; i < stackLineCount; ++i) {
        writeText(fd, stackLines[i]);
        writeText(fd, "\n");
    }
    if (frameCount > 0)
        backtrace_symbols_fd(frames, frameCount, fd);
    // The report ends with the last stack line, without a line feed.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end > 0)
        (void)::ftruncate(fd, end - 1);
    ::fsync(fd);
    ::close(fd);
    (void)::renameat(c.crashesFd, temp.data, c.crashesFd, name.data);

    Buffer notice;
    notice.add("💥 AppLog 崩溃写入: ");
    notice.add(c.crashesPath);
    notice.add("/");
    notice.add(name.data);
    notice.add("\n");
    writeText(STDOUT_FILENO, notice.data);
}

void onFatalSignal(int signo)
{
    if (!crash().writing.exchange(true)) {
        Buffer detail;
        detail.add("Signal ");
        detail.addDigits(signo, 1);
        void* frames[64];
        const int n = backtrace(frames, 64);
        writeCrashReport("Fatal Signal", detail.data, nullptr, 0, frames, n);
    }
    _exit(signo);
}

void onTerminate()
{
    if (!crash().writing.exchange(true)) {
        std::string detail = "std::terminate: nil";
        if (auto current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                detail = std::string(typeid(e).name()) + ": " + stripUrls(e.what());
            } catch (...) {
                detail = "unknown exception: nil";
            }
        }
        void* frames[64];
        const int n = backtrace(frames, 64);
        writeCrashReport("Uncaught Exception", detail.c_str(), nullptr, 0, frames, n);
    }
    // The default handling follows: the process ends through SIGABRT.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void installCrashCapture(const std::string& crashesDir)
{
    CrashState& c = crash();
    if (c.crashesFd >= 0)
        ::close(c.crashesFd);
    c.crashesFd = ::open(crashesDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::snprintf(c.crashesPath, sizeof c.crashesPath, "%s", crashesDir.c_str());
    std::snprintf(c.versionLine, sizeof c.versionLine, "%s\n", versionText().c_str());
    refreshUtcOffset();

    // backtrace() loads its unwinder on first use; do that now, not inside a handler.
    void* warm[2];
    (void)backtrace(warm, 2);

    stack_t alt{};
    alt.ss_sp = gAltStack;
    alt.ss_size = sizeof gAltStack;
    sigaltstack(&alt, nullptr);

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : kFatalSignals)
        sigaction(s, &action, nullptr);
    std::set_terminate(onTerminate);
}

std::string timeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    crash().utcOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
    return buf;
}

const char* levelText(Level level)
{
    switch (level) {
    case Level::Info:
        return "INFO";
    case Level::Warn:
        return "WARN";
    case Level::Error:
        return "ERROR";
    }
    return "INFO";
}

} // namespace

void setVersion(const QString& version, const QString& build)
{
    versionText() = ("版本: " + version + " (" + build + ")").toStdString();
}

void install(const QString& rootDirectory)
{
    const std::string root = QDir(rootDirectory).absolutePath().toStdString();
    std::error_code ec;
    std::filesystem::create_directories(root + "/Logs", ec);
    std::filesystem::create_directories(root + "/Crashes", ec);
    {
        std::lock_guard lock(paths().mutex);
        paths().logs = root + "/Logs";
        paths().crashes = root + "/Crashes";
    }
    installCrashCapture(root + "/Crashes");
}

std::string stripUrls(std::string_view text)
{
    const auto matches = urlPattern().findAll(text);
    if (matches.empty())
        return std::string(text);
    std::string out;
    std::size_t at = 0;
    for (const auto& m : matches) {
        out.append(text.substr(at, m.begin() - at));
        out += "[URL]";
        at = m.end();
    }
    out.append(text.substr(at));
    return out;
}

std::string sourceId(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return "Larkspur/" + std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void write(Level level, const QString& message, std::string_view sourceFile, int line)
{
    std::string text = "[" + timeStamp() + "] [" + levelText(level) + "] " + message.toStdString() + " (" +
                       sourceId(sourceFile) + ":" + std::to_string(line) + ")";
    text = stripUrls(text);
#ifdef LARKSPUR_LOG_TO_STDOUT
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
#endif
    std::string logs;
    {
        std::lock_guard lock(paths().mutex);
        logs = paths().logs;
    }
    Writer::instance().submit([logs = std::move(logs), text = std::move(text)] { appendToFile(logs, text); });
}

void flush()
{
    Writer& w = Writer::instance();
    const auto ticket = w.submitted();
    if (ticket > 0)
        w.waitFor(ticket);
}

void clearDiagnostics()
{
    std::string logs, crashes;
    {
        std::lock_guard lock(paths().mutex);
        logs = paths().logs;
        crashes = paths().crashes;
    }
    Writer::instance().submit([logs, crashes] {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (!logs.empty()) {
            fs::remove(fs::path(logs) / "Larkspur.log", ec);
            fs::remove(fs::path(logs) / "Larkspur.1.log", ec);
        }
        if (crashes.empty())
            return;
        std::vector<fs::path> reports;
        for (auto it = fs::directory_iterator(crashes, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (it->path().extension() == ".log")
                reports.push_back(it->path());
        }
        for (const auto& report : reports)
            fs::remove(report, ec);
    });
    flush();
}

QString logsDirectory()
{
    std::lock_guard lock(paths().mutex);
    return QString::fromStdString(paths().logs);
}

QString logFilePath()
{
    return logsDirectory() + "/Larkspur.log";
}

QString crashesDirectory()
{
    std::lock_guard lock(paths().mutex);
    return QString::fromStdString(paths().crashes);
}

} // namespace larkspur::AppLog
