#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace larkspur::AppLog {

enum class Level { Info, Warn, Error };

// Creates <root>/Logs and <root>/Crashes and installs the crash capture (fatal signals and
// uncaught exceptions). Lines written before this are printed only.
void install(const QString& rootDirectory);

// One line: "[yyyy-MM-dd HH:mm:ss] [LEVEL] message (Larkspur/File.cpp:42)", with every web
// address blanked out in every copy. The file append runs on the log's own thread, in call order.
void write(Level level, const QString& message, std::string_view sourceFile, int line);

// Every http or https address (any letter case) replaced by "[URL]".
std::string stripUrls(std::string_view text);

// "Larkspur/" followed by the file's name without its folders.
std::string sourceId(std::string_view path);

// Waits until every line submitted before the call is in the file.
void flush();
// Deletes the log files and every ".log" crash report, after the pending appends.
void clearDiagnostics();

QString logsDirectory();
QString logFilePath();
QString crashesDirectory();

// Build facts the crash reports carry; set before install.
void setVersion(const QString& version, const QString& build);

} // namespace larkspur::AppLog

#define LKX_LOG_INFO(message) ::larkspur::AppLog::write(::larkspur::AppLog::Level::Info, (message), __FILE__, __LINE__)
#define LKX_LOG_WARN(message) ::larkspur::AppLog::write(::larkspur::AppLog::Level::Warn, (message), __FILE__, __LINE__)
#define LKX_LOG_ERROR(message)                                                                                         \
    ::larkspur::AppLog::write(::larkspur::AppLog::Level::Error, (message), __FILE__, __LINE__)
