#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// One NAV day of a NAV history page, every value as the service wrote it (text or null).
struct NavHistoryPageRow {
    std::optional<std::string> fsrq{};  // NAV date
    std::optional<std::string> dwjz{};  // unit NAV
    std::optional<std::string> ljjz{};  // accumulated NAV
    std::optional<std::string> jzzzl{}; // daily growth in per cent

    friend bool operator==(const NavHistoryPageRow&, const NavHistoryPageRow&) = default;
};

// One page of the NAV history API: {"Data":{"LSJZList":[rows]},"TotalCount":n}.
struct NavHistoryPage {
    bool hasData = false;                                 // "Data" present and not null
    std::optional<std::vector<NavHistoryPageRow>> rows{}; // "LSJZList", absent when missing or null
    std::int32_t totalCount = 0;                          // rows of the whole request

    friend bool operator==(const NavHistoryPage&, const NavHistoryPage&) = default;
};

// Reads a page in one pass over the text without building a JSON document, as a long history
// is hundreds of pages. The rules are the strict ones of the record readers: malformed JSON
// (RFC 8259, UTF-8 checked), a value of another type than expected ("Data" an object or null,
// "LSJZList" an array or null, its elements objects, the four row values strings or null,
// "TotalCount" a 32-bit integer) all fail with common::JsonDecodeError; unknown keys are
// skipped whatever they hold.
class NavHistoryPageReader {
  public:
    static NavHistoryPage read(std::string_view body);
};

} // namespace lkx::marketdata::provider
