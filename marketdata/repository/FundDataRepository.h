#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/FundDetail.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/FundType.h"
#include "marketdata/model/HkFundRecords.h"
#include "marketdata/model/SearchResult.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/repository/HkFundCapabilityRepository.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::repository {

// The core's entry for a fund's official NAV, its detail and type references, fund search,
// linked ETFs and tracking indices. Everything it remembers lives in the shared memory cache.
class FundDataRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    // Without a capability repository every fund takes the mainland route; without a file store
    // details are not written to disk. `nowEpochMillis` defaults to the system clock.
    FundDataRepository(std::shared_ptr<infrastructure::HttpTransport> transport,
                       std::shared_ptr<cache::MarketDataCache> cache,
                       std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository,
                       std::shared_ptr<infrastructure::FileStore> fileStore = nullptr, Clock nowEpochMillis = {},
                       config::MarketDataConfig config = config::MarketDataConfig::shared());
    ~FundDataRepository();

    FundDataRepository(const FundDataRepository&) = delete;
    FundDataRepository& operator=(const FundDataRepository&) = delete;

    // Latest official quote of a mainland fund.
    model::FundQuote fetchFundQuote(const std::string& code, std::stop_token stop = {});
    // The routed quote as a result that says whether it is fresh, stale or missing.
    model::FundQuoteFetchResult fetchFundQuoteResult(const std::string& code, bool forceRefresh,
                                                     std::stop_token stop = {});
    // The Hong Kong route for a fund whose identity is verified.
    model::FundQuoteFetchResult hkLatestResult(const std::string& code,
                                               const model::HkFundCapabilityResult& capability, bool forceRefresh,
                                               std::stop_token stop = {});

    model::FundDetail fetchFundDetail(const std::string& code, std::stop_token stop = {});
    std::optional<model::FundTypeReference> fundTypeReference(const std::string& code, std::stop_token stop = {});
    std::optional<model::FundTypeReference> fundConfirmationReference(const std::string& code,
                                                                      std::stop_token stop = {});
    std::optional<model::FundTypeReference> listedFundType(const std::string& secid, std::stop_token stop = {});
    model::ListedFundTypeResolution resolveListedFundType(const std::string& code, std::stop_token stop = {});

    std::vector<model::SearchResult> search(const std::string& keyword, std::stop_token stop = {});
    std::optional<model::LinkedEtf> fetchLinkedEtf(const std::string& code, std::stop_token stop = {});
    std::optional<std::string> resolveTrackingIndexSecid(const std::optional<std::string>& exchange,
                                                         const std::optional<std::string>& code,
                                                         const std::optional<std::string>& name,
                                                         std::stop_token stop = {});

    // The date part of cache keys: yyyyMMdd without separators, "unknown" without a date.
    static std::string cacheKeyPart(const std::optional<model::LocalDate>& date);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lkx::marketdata::repository
