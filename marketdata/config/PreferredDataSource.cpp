#include "marketdata/config/PreferredDataSource.h"

namespace lkx::marketdata::config {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

PreferredDataSource preferredDataSourceFromStorageValue(const std::optional<std::string>& raw)
{
    if (!raw)
        return PreferredDataSource::AUTO;
    for (auto entry : common::enumValues<PreferredDataSource>())
        if (equalsIgnoringCase(common::enumName(entry), *raw))
            return entry;
    return PreferredDataSource::AUTO;
}

} // namespace lkx::marketdata::config
