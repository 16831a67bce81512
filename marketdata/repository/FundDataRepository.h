#pragma once

#include "core/common/Record.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/model/FundDetail.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/FundType.h"
#include "marketdata/model/HkFundRecords.h"
#include "marketdata/model/SearchResult.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/repository/HkFundCapabilityRepository.h"
#include "marketdata/repository/RepositorySources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace lkx::marketdata::repository {

// The latest official NAV of a Hong Kong fund as last answered, kept under "hk-quote:" + code
// whatever its age: fresh for 15 minutes, a stale fallback after that.
struct HkLatestCacheEntry {
    model::FundQuote quote{};
    std::string provider{}; // "EAST_MONEY_OVERSEAS" or "DANJUAN"
    std::int64_t fetchedAtEpochMillis = 0;

    static constexpr std::string_view kTypeName = "HkLatestCacheEntry";
    static constexpr auto fields()
    {
        using common::required;
        using E = HkLatestCacheEntry;
        return lkx::common::FieldList{required("quote", &E::quote), required("provider", &E::provider),
                                      required("fetchedAtEpochMillis", &E::fetchedAtEpochMillis)};
    }
    LKX_RECORD(HkLatestCacheEntry)
};

// The core's entry for a fund's official NAV, its detail and type references, fund search,
// linked ETFs and tracking indices. Everything it remembers lives in the shared memory cache.
// No lock of its own: concurrent calls each ask the sources and the later store wins. A
// cancelled caller (OperationCancelled) always gets its cancellation, and nothing is marked for it.
class FundDataRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t QUOTE_FAILURE_TTL_SECONDS = 120;
    // Quotes, details, type references, marks and links are all kept for 7 days.
    static constexpr std::int64_t CACHE_TTL_SECONDS = 604'800;
    static constexpr std::int64_t HK_QUOTE_FRESH_MILLIS = 900'000;

    // Without a capability repository every fund takes the mainland route; without a file store
    // details are not written to disk. `nowEpochMillis` defaults to the system clock.
    FundDataRepository(FundDataSources sources, std::shared_ptr<cache::MarketDataCache> cache,
                       std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository,
                       std::shared_ptr<infrastructure::FileStore> fileStore = nullptr, Clock nowEpochMillis = {});
    ~FundDataRepository();

    FundDataRepository(const FundDataRepository&) = delete;
    FundDataRepository& operator=(const FundDataRepository&) = delete;

    // Latest official quote of a mainland fund: the mobile API, the detail script as fallback. When
    // both fail, the fund is in cool-down for 120 s (CachedQuoteFailure) and the script's error is
    // thrown; a success ends the cool-down. The newest mobile answer for a NAV date is kept.
    model::FundQuote fetchFundQuote(const std::string& code, std::stop_token stop = {});
    // The routed quote as a result that says whether it is fresh, stale or missing; fails only by
    // cancellation. `forceRefresh` reaches the capability query and the Hong Kong route.
    model::FundQuoteFetchResult fetchFundQuoteResult(const std::string& code, bool forceRefresh,
                                                     std::stop_token stop = {});
    // The Hong Kong route for a fund whose identity is verified: an entry younger than 15 minutes,
    // else the overseas API (with an hkfcode) then Danjuan, else the held entry as stale.
    model::FundQuoteFetchResult hkLatestResult(const std::string& code, const model::HkFundCapabilityResult& capability,
                                               bool forceRefresh, std::stop_token stop = {});

    // The detail script's profile, fetched again whenever the mobile API reports a new NAV date.
    // Refuses a fund whose cached capability is a verified Hong Kong fund (HkFund).
    model::FundDetail fetchFundDetail(const std::string& code, std::stop_token stop = {});
    std::optional<model::FundTypeReference> fundTypeReference(const std::string& code, std::stop_token stop = {});
    std::optional<model::FundTypeReference> fundConfirmationReference(const std::string& code,
                                                                      std::stop_token stop = {});
    // Type references never fail for source problems. A code is marked unknown for 7 days only
    // when the mobile API answers well-formed data without the fund, never for an unreadable answer.
    std::optional<model::FundTypeReference> listedFundType(const std::string& secid, std::stop_token stop = {});
    model::ListedFundTypeResolution resolveListedFundType(const std::string& code, std::stop_token stop = {});

    // Fund and stock hits; exchange-traded pure ETFs become stock hits by their secid, in place.
    std::vector<model::SearchResult> search(const std::string& keyword, std::stop_token stop = {});
    // The ETF a feeder fund invests in, kept 7 days; "none" is kept only from an answer the service
    // reports as successful. Fails on a failed request or an answer that reports an error.
    std::optional<model::LinkedEtf> fetchLinkedEtf(const std::string& code, std::stop_token stop = {});
    // The quotable secid of a fund's tracking index: known indices directly, others by index search.
    std::optional<std::string> resolveTrackingIndexSecid(const std::optional<std::string>& exchange,
                                                         const std::optional<std::string>& code,
                                                         const std::optional<std::string>& name,
                                                         std::stop_token stop = {});

    // The date part of cache keys: yyyyMMdd without separators, "unknown" without a date.
    static std::string cacheKeyPart(const std::optional<model::LocalDate>& date);

    // A random version-4 UUID, lower case, 8-4-4-4-12.
    static std::string randomUuidV4();

    // The index text with "指数", blanks, "-", "_" and "." removed, upper-cased; nothing when empty.
    static std::optional<std::string> normalizeIndexText(const std::optional<std::string>& text);

    // The device id sent with linked-ETF requests, fixed for this instance.
    const std::string& deviceId() const;

  private:
    // The mainland route as a result record.
    model::FundQuoteFetchResult legacyQuoteResult(const std::string& code, std::stop_token stop);
    // The first Hong Kong source that yields a row: its quote and the source's name.
    std::optional<std::pair<model::FundQuote, std::string>>
    fetchHkLatestFromSources(const std::string& code, const model::HkFundCapabilityResult& capability,
                             std::stop_token stop);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lkx::marketdata::repository
