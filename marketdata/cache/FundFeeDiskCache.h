#pragma once

#include "core/ledger/FeeSchedule.h"
#include "marketdata/infrastructure/FileStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::marketdata::cache {

// One fund's fee schedule on disk, "fee/<code>.json" in the market-data cache folder, so
// schedules survive a restart. A file that cannot be decoded, or carries another schema
// version, provider version or code, is deleted when read.
class FundFeeDiskCache {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int32_t kSchemaVersion = 1;
    static constexpr std::int32_t kProviderVersion = 1;
    // A schedule is fresh while at most 365 days old (bound included).
    static constexpr std::int64_t kFreshForMs = 31'536'000'000;

    struct Loaded {
        ledger::FeeSchedule schedule{};
        std::int64_t fetchedAtEpochMs = 0;
        bool isFresh = false;

        static constexpr std::string_view kTypeName = "Loaded";
        static constexpr auto fields()
        {
            using common::required;
            return lkx::common::FieldList{required("schedule", &Loaded::schedule),
                                          required("fetchedAtEpochMs", &Loaded::fetchedAtEpochMs),
                                          required("isFresh", &Loaded::isFresh)};
        }
        LKX_RECORD(Loaded)
    };

    FundFeeDiskCache(infrastructure::FileStore& store, Clock nowEpochMillis);

    static std::string cacheKey(std::string_view code);

    // Nothing when the file is missing, unreadable or unusable. Codes that do not look like
    // codes name no file.
    std::optional<Loaded> load(const std::string& code) const;
    // Replaces the file. Throws when the schedule cannot be encoded or the file not written.
    void save(const std::string& code, const ledger::FeeSchedule& schedule, std::int64_t fetchedAtEpochMs);

  private:
    infrastructure::FileStore& store_;
    Clock now_;
};

} // namespace lkx::marketdata::cache
