#pragma once

#include "core/common/Record.h"
#include "marketdata/funddividend/FundDividendRecord.h"
#include "marketdata/infrastructure/FileStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::funddividend {

struct LoadedFundDividends {
    std::vector<FundDividendRecord> records{};
    std::int64_t fetchedAtEpochMs = 0;
    // At most exactly seven days old (or fetched in the future).
    bool isFresh = false;

    static constexpr std::string_view kTypeName = "Loaded";
    static constexpr auto fields()
    {
        using common::required;
        using L = LoadedFundDividends;
        return lkx::common::FieldList{required("records", &L::records),
                                      required("fetchedAtEpochMs", &L::fetchedAtEpochMs),
                                      required("isFresh", &L::isFresh)};
    }
    LKX_RECORD(LoadedFundDividends)
};

// One JSON file per fund, "funddiv/<code>.json" in the market-data cache folder. A file that cannot be used (broken
// JSON, a missing key, another version, another code) is deleted when read; a file is never deleted for its age, so an
// outdated copy stays available as a fallback. Codes that do not look like codes name no file.
class FundDividendDiskCache {
  public:
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int32_t SCHEMA_VERSION = 1;
    static constexpr std::int32_t PROVIDER_VERSION = 1;
    static constexpr std::int64_t FRESH_MS = 604'800'000;

    FundDividendDiskCache(infrastructure::FileStore& store, Clock nowEpochMillis);

    std::optional<LoadedFundDividends> load(const std::string& code) const;
    // Throws std::runtime_error when the file cannot be written and JsonEncodeError when the
    // records cannot be written as JSON.
    void save(const std::string& code, const std::vector<FundDividendRecord>& records, std::int64_t fetchedAtEpochMs);

    static std::string cacheKey(std::string_view code);

  private:
    infrastructure::FileStore& store_;
    Clock now_;
};

} // namespace lkx::marketdata::funddividend
