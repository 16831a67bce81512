#pragma once

#include "marketdata/model/Temporal.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// What the two portal services (Sina and Tencent) share: the mapping of a secid onto their
// symbols, with a fixed table of global-index aliases, and the reading of their local times.
// Stateless; every operation answers nothing instead of failing.
struct QuoteFallbackSupport {
    // "sh", "sz" or "hk" followed by the code of a secid on market 1, 0 or 116 (the code after
    // the first point, unchanged).
    static std::optional<std::string> secidSymbol(std::string_view secid);
    // The portal symbol of a global-board index secid ("100." and an alias of the table).
    static std::optional<std::string> usSymbol(std::string_view secid, bool forSina);
    // A portal date-time text ("2024-03-01 15:00:00" or "2024-03-01T15:00") as local time of
    // "Asia/Shanghai".
    static std::optional<model::Instant> parseLocalDateTime(std::string_view text);
    // The same text read in another exchange's zone.
    static std::optional<model::Instant> parseLocalDateTime(std::string_view text, std::string_view timeZone);

    // Whether a secid may be placed into a request address: one to three digits, a point and
    // one to twelve letters or digits. Anything else is refused before a request is built.
    static bool isSafeSecid(std::string_view secid);
    // The symbol of a safe secid: `secidSymbol`, else (when `withAliases`) `usSymbol`.
    static std::optional<std::string> portalSymbol(std::string_view secid, bool forSina, bool withAliases);
};

} // namespace lkx::marketdata::provider
