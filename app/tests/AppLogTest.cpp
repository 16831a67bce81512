#include "app/services/AppLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <thread>

namespace AppLog = larkspur::AppLog;

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

class AppLogTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        AppLog::install(dir.path());
        AppLog::clearDiagnostics();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(AppLogTest, WritesOneFormattedLinePerEvent)
{
    AppLog::write(AppLog::Level::Warn, QStringLiteral("节假日拉取失败"), "/src/app/services/HolidayCalendar.cpp", 117);
    AppLog::write(AppLog::Level::Info, QString(), "", 0);
    AppLog::flush();
    const QStringList lines = readAll(AppLog::logFilePath()).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(QRegularExpression(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[WARN\] 节假日拉取失败 )"
                                   R"(\(Larkspur/HolidayCalendar\.cpp:117\)$)")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("[INFO]  (Larkspur/:0)")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "");
}

TEST_F(AppLogTest, BlanksWebAddressesOfAnyCase)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"see https://a.example/x?token=1, then", "see [URL], then"},
        {"HTTPS://A.EXAMPLE/X and Http://b", "[URL] and [URL]"},
        {"(http://x.y/z) [http://q] {https://r}", "([URL]) [[URL]] {[URL]}"},
        {"ftp://x.y stays", "ftp://x.y stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLog::stripUrls(c.in), c.out) << c.in;

    LKX_LOG_ERROR(QStringLiteral("GET https://secret.example/api?key=abc 失败"));
    AppLog::flush();
    const QString file = readAll(AppLog::logFilePath());
    EXPECT_TRUE(file.contains("GET [URL] 失败"));
    EXPECT_FALSE(file.contains("secret"));
}

TEST_F(AppLogTest, RotatesAboveOneMillionBytes)
{
    const QString current = AppLog::logFilePath();
    const QString previous = AppLog::logsDirectory() + "/Larkspur.1.log";
    auto fill = [&](qint64 size) {
        QFile f(current);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(size, 'x'));
    };

    fill(1'000'000);
    LKX_LOG_INFO(QStringLiteral("第一行"));
    AppLog::flush();
    EXPECT_FALSE(QFile::exists(previous));
    EXPECT_GT(QFileInfo(current).size(), 1'000'000);

    fill(1'000'001);
    {
        QFile old(previous);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older generation");
    }
    LKX_LOG_INFO(QStringLiteral("第二行"));
    AppLog::flush();
    EXPECT_EQ(QFileInfo(previous).size(), 1'000'001);
    const QString fresh = readAll(current);
    EXPECT_TRUE(fresh.contains("第二行"));
    EXPECT_EQ(fresh.count('\n'), 1);
}

TEST_F(AppLogTest, ClearingRemovesLogsAndCrashReportsOnly)
{
    LKX_LOG_INFO(QStringLiteral("x"));
    AppLog::flush();
    QFile(AppLog::crashesDirectory() + "/crash-20250101-000000.log").open(QIODevice::WriteOnly);
    QFile keep(AppLog::crashesDirectory() + "/notes.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    AppLog::clearDiagnostics();
    EXPECT_FALSE(QFile::exists(AppLog::logFilePath()));
    EXPECT_EQ(QDir(AppLog::crashesDirectory()).entryList(QDir::Files), QStringList{"notes.txt"});
    AppLog::clearDiagnostics();
}

// The crash capture is tested in a child process: this test re-runs the binary on one of the
// helpers below, which install the log in the folder given and then crash.
namespace {

QString runCrashingChild(const QString& root, const QString& test, int& exitCode, QProcess::ExitStatus& status)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LKX_CRASH_CHILD_ROOT", root);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CrashChild." + test});
    EXPECT_TRUE(child.waitForFinished(30'000));
    exitCode = child.exitCode();
    status = child.exitStatus();
    const QStringList reports = QDir(root + "/Crashes").entryList({"crash-*.log"}, QDir::Files);
    if (reports.size() != 1)
        return {};
    return readAll(root + "/Crashes/" + reports.first());
}

} // namespace

TEST(CrashChild, RaisesSegv)
{
    const QByteArray root = qgetenv("LKX_CRASH_CHILD_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of CrashCapture tests";
    AppLog::install(QString::fromUtf8(root));
    std::raise(SIGSEGV);
}

TEST(CrashChild, ThrowsUncaught)
{
    const QByteArray root = qgetenv("LKX_CRASH_CHILD_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of CrashCapture tests";
    AppLog::install(QString::fromUtf8(root));
    std::thread([] { throw std::runtime_error("账本已损坏 https://x.example/secret"); }).join();
}

TEST(CrashCapture, ASegmentationFaultWritesOneReportAndExitsWithTheSignal)
{
    QTemporaryDir root;
    int exitCode = 0;
    QProcess::ExitStatus status{};
    const QString report = runCrashingChild(root.path(), "RaisesSegv", exitCode, status);
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exitCode, 11);
    const QStringList lines = report.split('\n');
    ASSERT_GE(lines.size(), 7) << report.toStdString();
    EXPECT_EQ(lines[0], "栖岚 Larkspur 崩溃报告");
    EXPECT_TRUE(QRegularExpression(R"(^时间: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000$)").match(lines[1]).hasMatch());
    EXPECT_TRUE(lines[2].startsWith("版本: "));
    EXPECT_EQ(lines[3], "--- Fatal Signal ---");
    EXPECT_EQ(lines[4], "Signal 11");
    EXPECT_EQ(lines[5], "--- 调用栈 ---");
    EXPECT_FALSE(report.endsWith('\n'));
    EXPECT_FALSE(QDir(root.path() + "/Crashes").entryList({".*.tmp"}, QDir::Files | QDir::Hidden).size());
}

TEST(CrashCapture, AnUncaughtExceptionWritesItsMessageRedacted)
{
    QTemporaryDir root;
    int exitCode = 0;
    QProcess::ExitStatus status{};
    const QString report = runCrashingChild(root.path(), "ThrowsUncaught", exitCode, status);
    EXPECT_EQ(status, QProcess::CrashExit);
    EXPECT_TRUE(report.contains("--- Uncaught Exception ---")) << report.toStdString();
    EXPECT_TRUE(report.contains(": 账本已损坏 [URL]"));
    EXPECT_FALSE(report.contains("secret"));
}
