#include "marketdata/infrastructure/Diagnostics.h"

#include <cstdio>
#include <mutex>

namespace lkx::marketdata::infrastructure {
namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& sink()
{
    static std::function<void(const std::string&)> current;
    return current;
}

} // namespace

void diagnosticLine(std::string_view line)
{
    std::lock_guard lock(sinkMutex());
    if (sink()) {
        sink()(std::string(line));
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string diagnosticMessage(const std::exception& failure)
{
    const char* what = failure.what();
    if (what == nullptr || *what == '\0')
        return "null";
    return what;
}

void diagnosticFailure(std::string_view prefix, const std::exception& failure)
{
    std::string line(prefix);
    line += diagnosticMessage(failure);
    diagnosticLine(line);
}

void setDiagnosticSink(std::function<void(const std::string&)> sink_)
{
    std::lock_guard lock(sinkMutex());
    sink() = std::move(sink_);
}

} // namespace lkx::marketdata::infrastructure
