#pragma once

#include "marketdata/infrastructure/TextDecoder.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lkx::marketdata::cache {

// Cache files are UTF-8 JSON; malformed sequences read as U+FFFD rather than failing the file.
inline std::string utf8TextOf(const std::vector<std::uint8_t>& bytes)
{
    return infrastructure::decodeCharset(bytes, std::nullopt);
}

// Whether a file fetched at `fetchedAtEpochMs` is at most `maxAgeMs` old at `nowEpochMs`; a
// fetch time in the future counts as fresh. Times read from a file may be extreme, so the
// difference saturates instead of overflowing.
inline bool isFreshAt(std::int64_t nowEpochMs, std::int64_t fetchedAtEpochMs, std::int64_t maxAgeMs)
{
    std::int64_t age = 0;
    if (__builtin_sub_overflow(nowEpochMs, fetchedAtEpochMs, &age))
        return fetchedAtEpochMs > nowEpochMs;
    return age <= maxAgeMs;
}

inline std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace lkx::marketdata::cache
