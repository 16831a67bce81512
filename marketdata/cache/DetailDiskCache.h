#pragma once

#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/model/FundDetail.h"

#include <optional>
#include <string_view>

namespace lkx::marketdata::cache {

// The last fetched detail of each fund, one file "fund-detail/<code>.json" holding the detail's JSON form
// (defaults left out). The file carries no age. Codes that do not look like codes name no file.
class DetailDiskCache {
  public:
    explicit DetailDiskCache(infrastructure::FileStore& store);

    // Absent for a missing, unreadable or unparsable file; the file is left for the next save.
    std::optional<model::FundDetail> load(std::string_view code) const;
    // False when the file could not be written. A detail without a JSON form throws
    // common::JsonEncodeError.
    bool save(const model::FundDetail& detail, std::string_view code);

  private:
    infrastructure::FileStore& store_;
};

} // namespace lkx::marketdata::cache
