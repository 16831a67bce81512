#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lkx::marketdata::model {

// Codes from outside (fund codes, codes at other services) that name a market-data cache file:
// 1 to 32 ASCII letters and digits. Nothing else may become a file name, so no code can reach
// outside the cache folder ("../x", "/etc/x"), hide a file (".x") or carry a separator or a NUL.
inline constexpr std::size_t kMaxCacheFileCodeLength = 32;

constexpr bool isCacheFileCode(std::string_view code)
{
    if (code.empty() || code.size() > kMaxCacheFileCodeLength)
        return false;
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// "<code><extension>" (e.g. "000001.json"), or nothing when the code may not name a file.
inline std::optional<std::string> cacheFileName(std::string_view code, std::string_view extension)
{
    if (!isCacheFileCode(code))
        return std::nullopt;
    return std::string(code) + std::string(extension);
}

} // namespace lkx::marketdata::model
