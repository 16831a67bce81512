#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace larkspur::models {

// Warnings of the store (rows skipped by bulk reads, interrupted tasks reset at open): one line
// each on standard error unless a sink is set. Lines carry ids and codes, never figures.
void storeLogLine(std::string_view line);

// Tests and the app's log: lines go to `sink` while it is set; an empty function restores stderr.
void setStoreLogSink(std::function<void(const std::string&)> sink);

} // namespace larkspur::models
