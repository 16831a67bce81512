#include "app/domain/PreferredDataSourcePreference.h"

#include <array>
#include <cstddef>

namespace larkspur::domain {

namespace {

constexpr std::array<std::string_view, 4> kRaw{"auto", "eastmoney", "sina", "tencent"};

} // namespace

std::string_view rawValue(PreferredDataSourcePreference preference)
{
    return kRaw[static_cast<std::size_t>(preference)];
}

std::optional<PreferredDataSourcePreference> preferredDataSourceFromRaw(std::string_view raw)
{
    for (std::size_t i = 0; i < kRaw.size(); ++i)
        if (kRaw[i] == raw)
            return static_cast<PreferredDataSourcePreference>(i);
    return std::nullopt;
}

PreferredDataSourcePreference currentPreferredDataSource(const PreferredDataSourceReader& reader)
{
    const std::optional<std::string> stored = reader ? reader() : std::nullopt;
    return preferredDataSourceFromRaw(stored.value_or("auto")).value_or(PreferredDataSourcePreference::auto_);
}

} // namespace larkspur::domain
