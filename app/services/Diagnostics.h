#pragma once

#include <QString>

#include <functional>

namespace larkspur {

class Preferences;

// The facts for diagnosing a problem: a stable id of this installation, the app's version and
// install id, and the machine (read from uname, /proc and /sys), as one multi-line text.
class Diagnostics {
  public:
    struct DiskInfo {
        QString total;
        QString available;
    };

    Diagnostics(Preferences& preferences, std::function<QString()> analyticsInstallId);

    // Gathered anew on every read; never fails ("?" for what cannot be read).
    QString summary() const;
    // "LK-XXXX-XXXX-XXXX", created on first read and kept in "diagnosticsID".
    QString diagnosticsId() const;

    static QString version();
    static QString build();
    static QString osVersion();
    static QString hardwareModel();
    static QString cpuBrand();
    static QString architecture();
    static long long physicalMemoryGB();
    static DiskInfo diskInfo();
    static QString bundlePath();
    static QString bundleID();

  private:
    Preferences& preferences_;
    std::function<QString()> installId_;
};

} // namespace larkspur
