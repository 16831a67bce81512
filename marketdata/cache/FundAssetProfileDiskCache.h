#pragma once

#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/model/FundAssetProfile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace lkx::marketdata::cache {

struct LoadedProfile {
    model::FundAssetProfile profile{};
    std::int64_t fetchedAtEpochMs = 0;
    // At most seven days old (bound included); a time in the future counts as fresh.
    bool isFresh = false;

    static constexpr std::string_view kTypeName = "LoadedProfile";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("profile", &LoadedProfile::profile),
                                      required("fetchedAtEpochMs", &LoadedProfile::fetchedAtEpochMs),
                                      required("isFresh", &LoadedProfile::isFresh)};
    }
    LKX_RECORD(LoadedProfile)
};

// One fund's asset profile on disk, "asset-class/<code>.json", so allocations survive a restart.
// A file that cannot be read, has another version, or belongs to another code or source is
// deleted on load. Codes that do not look like codes name no file.
class FundAssetProfileDiskCache {
  public:
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kFreshForMs = 604'800'000;

    FundAssetProfileDiskCache(infrastructure::FileStore& store, Clock nowEpochMillis);

    std::optional<LoadedProfile> load(std::string_view code) const;
    // False when the file could not be written. A non-finite figure throws common::JsonEncodeError.
    bool save(const model::FundAssetProfile& profile);

  private:
    infrastructure::FileStore& store_;
    Clock now_;
};

} // namespace lkx::marketdata::cache
