#include "app/models/StoreLog.h"

#include <iostream>
#include <mutex>

namespace larkspur::models {

namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& sink()
{
    static std::function<void(const std::string&)> s;
    return s;
}

} // namespace

void storeLogLine(std::string_view line)
{
    std::lock_guard lock(sinkMutex());
    if (sink())
        sink()(std::string(line));
    else
        std::cerr << line << '\n';
}

void setStoreLogSink(std::function<void(const std::string&)> s)
{
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

} // namespace larkspur::models
