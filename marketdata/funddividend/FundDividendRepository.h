#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/funddividend/FundDividendDiskCache.h"
#include "marketdata/funddividend/FundDividendFetchResult.h"
#include "marketdata/funddividend/FundDividendProvider.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/infrastructure/SingleFlight.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::funddividend {

// A fund's cash dividends, with a failure cool-down (120 s), the shared memory cache (7 days), a
// marker for funds that paid none (1 day), one dividend file per fund on disk (fresh for 7 days,
// kept longer as a stale fallback) and one fetch per fund at a time. Never fails for an outside
// reason: every outcome is a result whose status says what happened.
//
// A forced refresh asks the page whatever is held; when it fails, the newest copy held in memory
// or on disk is answered, marked stale. Within the cool-down after a failure no request is made,
// and the newest copy is answered stale with the cool-down text, or FAILED without one.
class FundDividendRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t FAILURE_TTL_SECONDS = 120;
    static constexpr std::int64_t RESULT_TTL_SECONDS = 604'800;
    static constexpr std::int64_t EMPTY_TTL_SECONDS = 86'400;

    // Without a file store the repository keeps no files. `nowEpochMillis` defaults to the system clock.
    FundDividendRepository(std::shared_ptr<cache::MarketDataCache> memory,
                           std::shared_ptr<const FundDividendProvider> provider,
                           std::shared_ptr<infrastructure::FileStore> fileStore = nullptr, Clock nowEpochMillis = {});

    // `fundCode` is trimmed; concurrent requests for one code share one fetch, and a joining
    // request's `forceRefresh` is ignored. A cancelled request throws OperationCancelled; the
    // fetch goes on while other requests wait for it.
    FundDividendFetchResult fetchFundDividends(const std::string& fundCode, bool forceRefresh,
                                               std::stop_token stop = {});

    // Callers waiting on a fetch under way, for tests and diagnostics.
    int callersInFlight() const { return flights_.callers(); }

  private:
    struct Copy {
        std::vector<FundDividendRecord> records;
        std::int64_t fetchedAtEpochMs = 0;
    };

    FundDividendFetchResult doFetch(const std::string& code, bool forceRefresh, std::stop_token stop);
    FundDividendFetchResult cacheSuccess(const std::string& code, std::vector<FundDividendRecord> records,
                                         std::int64_t fetchedAtEpochMs);
    std::optional<Copy> heldCopy(const std::string& code);
    static std::optional<Copy> newer(std::optional<Copy> a, std::optional<Copy> b);

    std::shared_ptr<cache::MarketDataCache> memory_;
    Clock now_;
    std::shared_ptr<const FundDividendProvider> provider_;
    std::shared_ptr<infrastructure::FileStore> fileStore_;
    std::optional<FundDividendDiskCache> disk_;
    infrastructure::SingleFlight<FundDividendFetchResult> flights_;
};

} // namespace lkx::marketdata::funddividend
