#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/SingleFlight.h"
#include "marketdata/model/FundHoldings.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/FundReferenceObservation.h"
#include "marketdata/model/StockQuote.h"
#include "marketdata/repository/FundDataRepository.h"
#include "marketdata/repository/HkFundCapabilityRepository.h"
#include "marketdata/repository/StockDataRepository.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::repository {

// One security whose live change can stand in for a fund's own.
struct ProxyCandidateEntry {
    model::ReferenceBasis basis{};
    std::string secid{};
    std::optional<std::string> name{};

    static constexpr std::string_view kTypeName = "ProxyCandidateEntry";
    static constexpr auto fields()
    {
        using common::field;
        using E = ProxyCandidateEntry;
        return lkx::common::FieldList{field("basis", &E::basis), field("secid", &E::secid), field("name", &E::name)};
    }
    LKX_RECORD(ProxyCandidateEntry)
};

// A fund's proxies in order of preference: linked ETF, tracking index or commodity, overseas index.
struct ProxyCandidate {
    std::vector<ProxyCandidateEntry> entries{};

    static constexpr std::string_view kTypeName = "ProxyCandidate";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("entries", &ProxyCandidate::entries)};
    }
    LKX_RECORD(ProxyCandidate)
};

// The fund quote the app shows and values: the official NAV, completed during the day by an
// estimate from the fund's associated index while today's NAV is not yet published; the
// reference observations of funds not confirmed today (official estimate pages, then live
// proxies, then the last proxy reading); and a fund's reported stock holdings.
//
// Every calendar day here ("today", the day a NAV is confirmed, estimate and reference days) is
// a day in "Asia/Shanghai", whatever the machine's zone. A cancelled caller gets
// OperationCancelled: it never becomes a failed result, a fallback value or a cache entry.
//
// Memory-cache entries: "estimate:" + code (FundQuote), "fund-estimate-page:" + page number
// (ParsedEstimatePage), "fund-ref-obs:" + code (FundReferenceObservation), "holdings:" + code
// (FundHoldings).
class FundEstimateRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t HOLDINGS_TTL_SECONDS = 604'800;
    static constexpr std::int64_t ESTIMATE_TTL_SECONDS = 60;
    static constexpr std::int64_t QUOTE_MAX_AGE_SECONDS = 30;
    static constexpr std::int64_t FORCED_MAX_AGE_SECONDS = -1;
    static constexpr std::int64_t QUOTE_TIME_FUTURE_TOLERANCE_MILLIS = 300'000;
    static constexpr std::string_view ESTIMATE_PROVIDER = "EAST_MONEY";
    static constexpr std::int64_t REFERENCE_MAX_LAG_DAYS = 4;
    static constexpr std::int64_t REFERENCE_OBSERVATION_TTL_SECONDS = 1800;
    static constexpr std::int32_t ESTIMATE_PAGE_BATCH_SIZE = 4;

    // Without a capability repository every fund takes the mainland route. `nowEpochMillis`
    // defaults to the system clock.
    FundEstimateRepository(FundEstimateSources sources, std::shared_ptr<cache::MarketDataCache> cache,
                           std::shared_ptr<FundDataRepository> fundDataRepository,
                           std::shared_ptr<StockDataRepository> stockDataRepository,
                           std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository = nullptr,
                           Clock nowEpochMillis = {});
    ~FundEstimateRepository();

    FundEstimateRepository(const FundEstimateRepository&) = delete;
    FundEstimateRepository& operator=(const FundEstimateRepository&) = delete;

    // The official quote, with an index estimate when allowed and today's NAV is not confirmed.
    // Fails as FundDataRepository::fetchFundQuote fails; a failed estimate only keeps the last
    // matching estimate (or the plain quote).
    model::FundQuote fetchResolvedFundQuote(const std::string& code, bool allowEstimate, bool forceRefresh = false,
                                            std::stop_token stop = {});
    // The resolved quote as a result, routed by the fund's Hong Kong capability. Fails only with
    // failures of the capability lookup or of the Hong Kong route.
    model::FundQuoteFetchResult fetchResolvedFundQuoteResult(const std::string& code, bool forceRefresh,
                                                             std::stop_token stop = {});
    // Whether the quote's NAV date is today in Shanghai.
    bool isConfirmedToday(const model::FundQuote& quote) const;

    // At most one observation per fund code, for the quotes that are not confirmed today and
    // have a usable NAV. Failed pages and proxies are absorbed.
    std::map<std::string, model::FundReferenceObservation>
    fetchReferenceObservations(const std::vector<model::FundQuote>& baseQuotes, bool forceRefresh,
                               std::stop_token stop = {});

    // Kept for a week; fails with the holdings source's failure.
    model::FundHoldings fetchHoldings(const std::string& code, std::stop_token stop = {});
    // One row per holding, in order, with the stock's change of the day when it has a quote.
    std::vector<model::HoldingQuote> fetchHoldingsDetail(const std::string& code, std::stop_token stop = {});

    // Callers waiting on a fetch under way, for tests and diagnostics.
    int callersInFlight() const { return inFlightPages_.callers(); }

  private:
    std::int64_t nowMillis() const { return now_(); }
    std::int64_t todayEpochDay() const;
    static bool inReferenceWindow(std::int64_t day, std::int64_t today);
    static void rethrowIfCancelled(const std::stop_token& stop);

    model::FundQuoteFetchResult legacyResolvedResult(const std::string& code, bool forceRefresh, std::stop_token stop);
    model::FundQuote estimatedQuote(const model::FundQuote& base, bool forceRefresh, std::stop_token stop);
    model::FundQuote applyEstimate(const model::FundQuote& base, bool forceRefresh, std::stop_token stop);
    std::optional<model::StockQuote> fetchAssociatedQuote(const model::FundQuote& base, bool forceRefresh,
                                                          std::stop_token stop);
    std::optional<model::Instant> sanitizeQuoteTime(const std::optional<model::Instant>& time) const;

    std::map<std::string, model::FundReferenceObservation> loadEstimatePages(std::int64_t today, bool forceRefresh,
                                                                             std::stop_token stop);
    provider::ParsedEstimatePage loadEstimatePage(std::int32_t page, bool forceRefresh, std::stop_token stop);
    ProxyCandidate proxyCandidates(const model::FundQuote& quote, std::stop_token stop);
    std::optional<model::FundReferenceObservation> staleObservation(const std::string& code, std::int64_t today);

    std::shared_ptr<FundDataRepository> fundDataRepository_;
    std::shared_ptr<StockDataRepository> stockDataRepository_;
    std::shared_ptr<cache::MarketDataCache> cache_;
    std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository_;
    Clock now_;
    FundEstimateSources sources_;
    // One fetch per page key at a time; the fetch goes on while any caller still waits for it.
    infrastructure::SingleFlight<provider::ParsedEstimatePage> inFlightPages_;
};

} // namespace lkx::marketdata::repository
