#pragma once

#include "core/common/Record.h"
#include "marketdata/model/HkFundRecords.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// The mutual-recognition fund directory as far as it was read. The walk stops after a fixed
// number of pages, so a long directory can be cut short: `isComplete` is false then, and a code
// missing from `entries` proves nothing about that code.
struct HkFundDirectory {
    std::vector<model::HkFundDirectoryEntry> entries{};
    // The row total the first page announced, when it announced one.
    std::optional<std::int32_t> reportedTotalCount{};
    // True when the walk ended on an empty page or once the announced total was reached.
    bool isComplete = false;

    static constexpr std::string_view kTypeName = "HkFundDirectory";
    static constexpr auto fields()
    {
        using common::required;
        using D = HkFundDirectory;
        return lkx::common::FieldList{required("entries", &D::entries),
                                      required("reportedTotalCount", &D::reportedTotalCount),
                                      required("isComplete", &D::isComplete)};
    }
    LKX_RECORD(HkFundDirectory)
};

// The mutual-recognition fund directory and NAV pages addressed by the overseas fund code.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class HkFundDirectoryProviding {
  public:
    virtual ~HkFundDirectoryProviding() = default;

    virtual HkFundDirectory fetchDirectory(std::stop_token stop = {}) const = 0;
    // With `expectedCode`, every row must carry that mainland code and the page is keyed by it.
    virtual model::HkFundNavPage fetchNavPage(const std::string& hkfcode, std::int32_t pageIndex, std::int32_t pageSize,
                                              const std::optional<std::string>& startDate = std::nullopt,
                                              const std::optional<std::string>& endDate = std::nullopt,
                                              const std::optional<std::string>& expectedCode = std::nullopt,
                                              std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
