#pragma once

#include "core/ledger/FeeSchedule.h"
#include "marketdata/cache/FundFeeDiskCache.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/infrastructure/SingleFlight.h"
#include "marketdata/repository/RepositorySources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace lkx::marketdata::repository {

// A fund's purchase and redemption fee schedule: from the shared memory cache ("fee:" + code,
// 365 days), from its file "fee-<code>.json", or from the fee page with the purchase fee
// reference of the mobile fund API. A failed fetch puts the code into a 120-second cool-down
// ("fee-fail:" + code); concurrent requests for one code share one fetch.
class FundFeeRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t kScheduleMaxAgeSeconds = 31'536'000;
    static constexpr std::int64_t kFailureCoolDownSeconds = 120;
    static constexpr std::int32_t kProviderVersion = 1;
    static constexpr std::string_view kSource = "eastmoney-jjfl";

    // Without a file store no file is read or written. `nowEpochMillis` defaults to the system clock.
    FundFeeRepository(FundFeeSources sources, std::shared_ptr<cache::MarketDataCache> cache,
                      std::shared_ptr<infrastructure::FileStore> fileStore = nullptr, Clock nowEpochMillis = {});

    FundFeeRepository(const FundFeeRepository&) = delete;
    FundFeeRepository& operator=(const FundFeeRepository&) = delete;

    // Never fails for a failed download: the answer is then the unavailable result. The code is
    // trimmed; a joining request's `forceRefresh` is ignored. A cancelled request throws
    // OperationCancelled and leaves no cool-down; the fetch goes on while others wait for it.
    ledger::FeeScheduleFetchResult fetchFeeSchedule(const std::string& fundCode, bool forceRefresh,
                                                    std::stop_token stop = {});

    // Callers waiting on a fetch under way, for tests and diagnostics.
    int callersInFlight() const { return inFlight_.callers(); }

  private:
    ledger::FeeScheduleFetchResult doFetch(const std::string& code, bool forceRefresh, std::stop_token stop);
    ledger::FeeScheduleFetchResult cacheSuccess(const std::string& code, ledger::FeeSchedule schedule,
                                                std::int64_t fetchedAtEpochMs, ledger::FeeScheduleCacheState state,
                                                bool writeFile);

    std::shared_ptr<cache::MarketDataCache> cache_;
    Clock now_;
    FundFeeSources sources_;
    std::shared_ptr<infrastructure::FileStore> fileStore_;
    std::optional<cache::FundFeeDiskCache> diskCache_;
    infrastructure::SingleFlight<ledger::FeeScheduleFetchResult> inFlight_;
};

} // namespace lkx::marketdata::repository
