#pragma once

#include "marketdata/cache/FundAssetProfileDiskCache.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/infrastructure/RequestBatchScheduler.h"
#include "marketdata/infrastructure/SingleFlight.h"
#include "marketdata/model/FundAssetProfile.h"
#include "marketdata/repository/FundDataRepository.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::repository {

// Funds' asset profiles (type facts and the latest reported split into stocks, bonds and cash)
// from the shared memory cache ("asset-class:" + code, 90 days), the asset-profile files, the
// mobile fund API's allocation or, when that fails, the allocation of the fund detail script.
// A profile is fresh for 7 days after it was fetched. Fetches run three codes at a time with
// 800 ms between batches; a failed code cools down for 120 seconds ("asset-class-fail:" + code);
// concurrent requests for one code share one fetch.
class FundAssetProfileRepository {
  public:
    using Clock = std::function<std::int64_t()>;
    // Waits the given milliseconds; throws OperationCancelled when the stop token fires.
    using Delay = infrastructure::RequestBatchScheduler::Pause;
    using Outcome = model::FundAssetProfileOutcome;

    static constexpr std::int64_t kProfileMaxAgeSeconds = 7'776'000;
    static constexpr std::int64_t kFreshForMs = 604'800'000;
    static constexpr std::int64_t kFailureCoolDownSeconds = 120;
    static constexpr std::int32_t kBatchSize = 3;
    static constexpr std::int64_t kBatchDelayMs = 800;

    // Without a file store nothing is kept on disk. `nowEpochMillis` defaults to the system
    // clock and `delay` to a plain timed wait.
    FundAssetProfileRepository(FundAssetProfileSources sources, std::shared_ptr<FundDataRepository> fundDataRepository,
                               std::shared_ptr<cache::MarketDataCache> cache,
                               std::shared_ptr<infrastructure::FileStore> fileStore = nullptr,
                               Clock nowEpochMillis = {}, Delay delay = {});

    FundAssetProfileRepository(const FundAssetProfileRepository&) = delete;
    FundAssetProfileRepository& operator=(const FundAssetProfileRepository&) = delete;

    // One outcome per code after trimming, blanks and repeats dropped. Fresh cached profiles are
    // answered without a request unless forced; a stale profile outranks a failed refresh. A
    // cancelled call throws OperationCancelled and leaves no cool-down behind.
    std::map<std::string, Outcome> loadProfiles(const std::vector<std::string>& codes, bool forceRefresh,
                                                std::stop_token stop = {});

    // From memory or disk only; never asks a source.
    std::optional<Outcome> cachedOutcome(const std::string& code);

    // Callers waiting on a fetch under way, for tests and diagnostics.
    int callersInFlight() const { return inFlight_.callers(); }

  private:
    Outcome fetchProfile(const std::string& code, bool forceRefresh, std::stop_token stop);
    std::optional<model::FundAssetProfile> fetchAllocationWithFallback(const std::string& code, std::stop_token stop);
    Outcome singleFlight(const std::string& code, bool forceRefresh, std::stop_token stop);

    std::shared_ptr<FundDataRepository> fundDataRepository_;
    std::shared_ptr<cache::MarketDataCache> cache_;
    Clock now_;
    std::shared_ptr<const provider::FundAssetProfileProviding> allocations_;
    std::shared_ptr<infrastructure::FileStore> fileStore_;
    std::optional<cache::FundAssetProfileDiskCache> diskCache_;
    infrastructure::RequestBatchScheduler batchScheduler_;
    infrastructure::SingleFlight<Outcome> inFlight_;
};

} // namespace lkx::marketdata::repository
