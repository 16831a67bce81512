#include "app/services/Diagnostics.h"

#include "app/services/Preferences.h"
#include "core/common/DoubleText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace larkspur {

namespace {
QString firstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    return line.isEmpty() ? QStringLiteral("?") : line;
}
} // namespace

Diagnostics::Diagnostics(Preferences& preferences, std::function<QString()> analyticsInstallId)
    : preferences_(preferences), installId_(std::move(analyticsInstallId))
{
}

QString Diagnostics::diagnosticsId() const
{
    if (auto stored = preferences_.stringValue(QStringLiteral("diagnosticsID")))
        return *stored;
    const QString digits = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().remove('-');
    const QString id = QStringLiteral("LK-%1-%2-%3").arg(digits.mid(0, 4), digits.mid(4, 4), digits.mid(8, 4));
    preferences_.setString(QStringLiteral("diagnosticsID"), id);
    return id;
}

QString Diagnostics::version()
{
#ifdef LARKSPUR_VERSION
    return QStringLiteral(LARKSPUR_VERSION);
#else
    return QStringLiteral("?");
#endif
}

QString Diagnostics::build()
{
#ifdef LARKSPUR_BUILD
    return QStringLiteral(LARKSPUR_BUILD);
#else
    return QStringLiteral("?");
#endif
}

QString Diagnostics::osVersion()
{
    utsname u{};
    if (uname(&u) != 0)
        return QStringLiteral("?");
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(u.sysname), QString::fromUtf8(u.release));
}

QString Diagnostics::hardwareModel()
{
    return firstLine(QStringLiteral("/sys/class/dmi/id/product_name"));
}

QString Diagnostics::cpuBrand()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine());
        if (line.startsWith(QLatin1String("model name"))) {
            const QString value = line.section(':', 1).trimmed();
            return value.isEmpty() ? QStringLiteral("?") : value;
        }
    }
    return QStringLiteral("?");
}

QString Diagnostics::architecture()
{
    utsname u{};
    if (uname(&u) != 0)
        return QStringLiteral("?");
    return QString::fromUtf8(u.machine);
}

long long Diagnostics::physicalMemoryGB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<long long>(pages) * pageSize / 1073741824LL;
}

Diagnostics::DiskInfo Diagnostics::diskInfo()
{
    struct statvfs s {};
    if (statvfs(QDir::homePath().toLocal8Bit().constData(), &s) != 0)
        return {QStringLiteral("?"), QStringLiteral("?")};
    const double total = static_cast<double>(s.f_blocks) * static_cast<double>(s.f_frsize) / 1e9;
    const double available = static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize) / 1e9;
    return {QString::fromStdString(lkx::common::formatFixed(total, 2)),
            QString::fromStdString(lkx::common::formatFixed(available, 2))};
}

QString Diagnostics::bundlePath()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("?");
}

QString Diagnostics::bundleID()
{
    return QStringLiteral("com.halcyrion.larkspur");
}

QString Diagnostics::summary() const
{
    const DiskInfo disk = diskInfo();
    QStringList lines;
    lines << QStringLiteral("栖岚 Larkspur %1 (%2)").arg(version(), build());
    lines << QStringLiteral("诊断编号：") + diagnosticsId();
    lines << QStringLiteral("安装ID：") + (installId_ ? installId_() : QStringLiteral("?"));
    lines << QStringLiteral("系统：") + osVersion();
    lines << QStringLiteral("电脑型号：") + hardwareModel();
    lines << QStringLiteral("芯片：%1（%2）").arg(cpuBrand(), architecture());
    lines << QStringLiteral("运存：%1 GB").arg(physicalMemoryGB());
    lines << QStringLiteral("硬盘：总量 %1 GB，可用 %2 GB").arg(disk.total, disk.available);
    lines << QStringLiteral("安装位置：") + bundlePath();
    lines << QStringLiteral("Bundle ID：") + bundleID();
    lines << QStringLiteral("更新方式：官网在线更新");
    return lines.join('\n');
}

} // namespace larkspur
