#pragma once

#include "core/holdingimport/HoldingImportDraft.h"
#include "core/ledger/FeeSchedule.h"
#include "core/ledger/stock/TradingCalendar.h"
#include "core/quotes/QuoteKey.h"
#include "marketdata/bridge/Payloads.h"
#include "marketdata/cache/DetailDiskCache.h"
#include "marketdata/facade/FundValuationBatchResult.h"
#include "marketdata/facade/RepositoryGraph.h"
#include "marketdata/funddividend/FundDividendFetchResult.h"
#include "marketdata/model/FundType.h"
#include "marketdata/model/StockDailyHistory.h"
#include "marketdata/provider/EastMoneyIndexSearchProvider.h"
#include "marketdata/repository/HoldingImportResolver.h"
#include "marketdata/valuation/TrustedValuationFactsInput.h"
#include "marketdata/valuation/TrustedValuationFactsResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::facade {

struct MarketDataFacadeOptions {
    RepositoryGraphSettings graph{};
    // Per-fund fetches of one valuation batch running at the same time.
    std::size_t maxValuationFetchesInFlight = 8;
};

// The app's one door into market data. It builds the whole repository graph at construction
// (no I/O) and afterwards only forwards: each operation hands its arguments, unchanged, to one
// repository or rule and answers the core record or, in its payload twin, the flat record.
//
// Every blocking operation follows one convention (FacadeCall.h): the caller runs it on a worker
// with its stop token and gets the answer, the failure of the layer below unchanged, or
// OperationCancelled. "Never fails" below means: only a cancellation escapes. Immediate
// operations (cached detail, codes and secids, valuation) run on the caller's thread.
//
// Two facades share nothing but their disk cache folder. Safe to call from any thread at once;
// the facade holds no lock of its own.
class MarketDataFacade {
  public:
    static constexpr std::int32_t kApiVersion = 22;

    // The app's facade: the HTTP client, the disk caches in the app's data folder (none when
    // the platform names no such folder) and a memory cache on the system clock.
    MarketDataFacade();
    // Without a file store nothing is read from or written to disk.
    MarketDataFacade(std::shared_ptr<infrastructure::HttpTransport> transport,
                     std::shared_ptr<infrastructure::FileStore> fileStore,
                     std::shared_ptr<cache::MarketDataCache> cache, MarketDataFacadeOptions options = {});

    MarketDataFacade(const MarketDataFacade&) = delete;
    MarketDataFacade& operator=(const MarketDataFacade&) = delete;

    // The disk-cache folder of the default facade: <data folder>/Larkspur/MarketDataCache, the
    // data folder being $XDG_DATA_HOME or ~/.local/share; nothing when neither is known.
    static std::optional<std::filesystem::path> defaultCacheFolder();

    // Closes the transport; the facade is not used afterwards.
    void close();
    std::int32_t apiVersion() const { return kApiVersion; }
    // "auto", "eastmoney", "sina" or "tencent" in any case; anything else is AUTO. Applies to
    // every stock or index quote request that starts afterwards.
    void setPreferredDataSource(const std::optional<std::string>& storageValue);

    const RepositoryGraph& repositories() const { return graph_; }

    // ---- fund quotes and capability ----------------------------------------------------------
    model::FundQuote fetchFundQuote(const std::string& code, std::stop_token stop = {});
    bridge::FundQuotePayload fetchFundQuotePayload(const std::string& code, std::stop_token stop = {});
    model::FundQuoteFetchResult fetchFundQuoteResult(const std::string& code, bool forceRefresh,
                                                     std::stop_token stop = {});
    // Never fails; `code` is the caller's code as written, also without a quote.
    bridge::FundQuoteResultPayload fetchFundQuoteResultPayload(const std::string& code, bool forceRefresh,
                                                               std::stop_token stop = {});
    model::FundQuote fetchResolvedFundQuote(const std::string& code, bool allowEstimate, bool forceRefresh = false,
                                            std::stop_token stop = {});
    bridge::FundQuotePayload fetchResolvedFundQuotePayload(const std::string& code, bool allowEstimate,
                                                           bool forceRefresh = false, std::stop_token stop = {});
    model::FundQuoteFetchResult fetchResolvedFundQuoteResult(const std::string& code, bool forceRefresh,
                                                             std::stop_token stop = {});
    bridge::FundQuoteResultPayload fetchResolvedFundQuoteResultPayload(const std::string& code, bool forceRefresh,
                                                                       std::stop_token stop = {});
    model::HkFundCapabilityResult fetchHkFundCapability(const std::string& code, bool forceRefresh,
                                                        std::stop_token stop = {});
    bridge::HkFundCapabilityPayload fetchHkFundCapabilityPayload(const std::string& code, bool forceRefresh,
                                                                 std::stop_token stop = {});
    // Memory or disk only; never a request.
    std::optional<model::HkFundCapabilityResult> cachedHkFundCapability(const std::string& code,
                                                                        std::stop_token stop = {});
    std::optional<bridge::HkFundCapabilityPayload> cachedHkFundCapabilityPayload(const std::string& code,
                                                                                 std::stop_token stop = {});
    // The type reference the fund repository holds in memory (7 days), nothing else.
    std::optional<model::FundTypeReference> cachedFundTypeReference(const std::string& code, std::stop_token stop = {});
    std::optional<model::FundTypeReference> fundTypeReference(const std::string& code, std::stop_token stop = {});
    std::optional<model::FundTypeReference> fundConfirmationReference(const std::string& code,
                                                                      std::stop_token stop = {});
    std::optional<model::FundTypeReference> listedFundType(const std::string& secid, std::stop_token stop = {});
    model::ListedFundTypeResolution resolveListedFundType(const std::string& code, std::stop_token stop = {});

    // ---- valuation batch and asset profiles ---------------------------------------------------
    // Never fails. One resolved-quote fetch per distinct non-blank code (codes as written), a
    // bounded number at a time on the shared worker pool, then one reference request for the
    // funds not confirmed today.
    FundValuationBatchResult fetchFundValuationBatch(const std::vector<std::string>& codes, bool forceRefresh,
                                                     std::stop_token stop = {});
    bridge::FundValuationBatchPayload fetchFundValuationBatchPayload(const std::vector<std::string>& codes,
                                                                     bool forceRefresh, std::stop_token stop = {});
    std::map<std::string, model::FundReferenceObservation>
    fetchFundReferenceObservations(const std::vector<model::FundQuote>& bases, bool forceRefresh,
                                   std::stop_token stop = {});
    std::map<std::string, model::FundAssetProfileOutcome>
    fetchFundAssetProfiles(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop = {});
    // In request order, one per requested code that has an outcome (a repeated code repeats it).
    std::vector<bridge::FundAssetProfileOutcomePayload>
    fetchFundAssetProfilePayloads(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop = {});
    std::optional<model::FundAssetProfileOutcome> cachedFundAssetProfile(const std::string& code,
                                                                         std::stop_token stop = {});
    std::optional<bridge::FundAssetProfileOutcomePayload> cachedFundAssetProfilePayload(const std::string& code,
                                                                                        std::stop_token stop = {});

    // ---- detail, holdings, search, linked ETF -------------------------------------------------
    // Immediate: the detail file last stored for this exact code, whatever its age. Absent without
    // a file store, for a code that may not name a file, or a file that cannot be read.
    std::optional<model::FundDetail> cachedFundDetail(const std::string& code) const;
    std::optional<bridge::FundDetailPayload> cachedFundDetailPayload(const std::string& code) const;
    model::FundDetail fetchFundDetail(const std::string& code, std::stop_token stop = {});
    bridge::FundDetailPayload fetchFundDetailPayload(const std::string& code, std::stop_token stop = {});
    model::FundHoldings fetchHoldings(const std::string& code, std::stop_token stop = {});
    bridge::FundHoldingsPayload fetchHoldingsPayload(const std::string& code, std::stop_token stop = {});
    std::vector<model::HoldingQuote> fetchHoldingsDetail(const std::string& code, std::stop_token stop = {});
    std::vector<bridge::HoldingQuotePayload> fetchHoldingsDetailPayloads(const std::string& code,
                                                                         std::stop_token stop = {});
    std::vector<model::SearchResult> search(const std::string& keyword, std::stop_token stop = {});
    std::vector<bridge::SearchResultPayload> searchPayloads(const std::string& keyword, std::stop_token stop = {});
    std::vector<model::SearchResult> searchIndexes(const std::string& keyword, std::stop_token stop = {});
    std::vector<bridge::SearchResultPayload> searchIndexPayloads(const std::string& keyword, std::stop_token stop = {});
    std::optional<model::LinkedEtf> fetchLinkedEtf(const std::string& code, std::stop_token stop = {});
    std::optional<bridge::LinkedEtfPayload> fetchLinkedEtfPayload(const std::string& code, std::stop_token stop = {});

    // ---- NAV history, fees, dividends --------------------------------------------------------
    model::NavHistoryRangeResult fetchNavHistory(const std::string& code, const std::optional<model::LocalDate>& from,
                                                 const std::optional<model::LocalDate>& to, bool forceRefresh = false,
                                                 std::stop_token stop = {});
    // Epoch days in (absent: an open end); never forces a refresh.
    std::vector<bridge::NavPointPayload> fetchNavHistoryPayload(const std::string& code,
                                                                std::optional<std::int64_t> fromEpochDay,
                                                                std::optional<std::int64_t> toEpochDay,
                                                                std::stop_token stop = {});
    bridge::NavHistoryRangePayload fetchNavHistoryRangePayload(const std::string& code,
                                                               std::optional<std::int64_t> fromEpochDay,
                                                               std::optional<std::int64_t> toEpochDay,
                                                               std::stop_token stop = {});
    ledger::FeeScheduleFetchResult fetchFeeSchedule(const std::string& code, std::stop_token stop = {});
    bridge::FeeScheduleFetchResultPayload fetchFeeSchedulePayload(const std::string& code, std::stop_token stop = {});
    // Never fails; the code is trimmed and concurrent requests for it share one fetch.
    funddividend::FundDividendFetchResult fetchFundDividends(const std::string& fundCode, bool forceRefresh,
                                                             std::stop_token stop = {});

    // ---- stock quotes ------------------------------------------------------------------------
    model::StockQuote fetchStockQuote(const std::string& secid, std::int64_t maxAgeSeconds, std::stop_token stop = {});
    bridge::StockQuotePayload fetchStockQuotePayload(const std::string& secid, std::int64_t maxAgeSeconds,
                                                     std::stop_token stop = {});
    // In request order without gaps or repeats; secids without a quote are left out.
    std::vector<model::StockQuote> fetchStockQuotes(const std::vector<std::string>& secids, std::int64_t maxAgeSeconds,
                                                    std::stop_token stop = {});
    std::vector<bridge::StockQuotePayload> fetchStockQuotePayloads(const std::vector<std::string>& secids,
                                                                   std::int64_t maxAgeSeconds,
                                                                   std::stop_token stop = {});
    std::vector<model::StockQuote> fetchAssociatedIndexQuotes(const std::vector<std::string>& secids,
                                                              std::int64_t maxAgeSeconds, std::stop_token stop = {});
    std::vector<bridge::StockQuotePayload> fetchAssociatedIndexQuotePayloads(const std::vector<std::string>& secids,
                                                                             std::int64_t maxAgeSeconds,
                                                                             std::stop_token stop = {});

    // ---- trends ------------------------------------------------------------------------------
    model::TrendData fetchTrend(const std::string& secid, model::TrendPeriod period, std::stop_token stop = {});
    // `period` is a storage text compared exactly ("intraday", "dayK", "weekK", "monthK"); any
    // other text fails with std::invalid_argument "Unsupported trend period: " + text, asking nothing.
    bridge::TrendDataPayload fetchTrendPayload(const std::string& secid, const std::string& period,
                                               std::stop_token stop = {});

    // ---- market centre -----------------------------------------------------------------------
    // The fetch forms may answer from the market-centre cache; the refresh forms always ask the
    // source and store its answer. The payload forms take the type ("industry", "concept") and
    // order ("desc", "asc") as text, trimmed and in any case; another text fails with
    // std::invalid_argument "Unsupported sector type: " / "Unsupported sector sort: " + the text
    // as passed, before any request.
    std::vector<model::SectorQuote> fetchSectorQuotes(model::SectorType type, model::SectorSort order,
                                                      std::stop_token stop = {});
    std::vector<model::SectorQuote> refreshSectorQuotes(model::SectorType type, model::SectorSort order,
                                                        std::stop_token stop = {});
    std::vector<bridge::SectorQuotePayload> fetchSectorQuotePayloads(const std::string& type, const std::string& order,
                                                                     std::stop_token stop = {});
    std::vector<model::SectorFundFlow> fetchSectorFundFlow(model::SectorType type, model::SectorSort order,
                                                           std::stop_token stop = {});
    std::vector<model::SectorFundFlow> refreshSectorFundFlow(model::SectorType type, model::SectorSort order,
                                                             std::stop_token stop = {});
    std::vector<bridge::SectorFundFlowPayload>
    fetchSectorFundFlowPayloads(const std::string& type, const std::string& order, std::stop_token stop = {});
    std::vector<model::StockQuote> fetchGlobalQuotes(const std::vector<std::string>& secids, std::stop_token stop = {});
    std::vector<model::StockQuote> refreshGlobalQuotes(const std::vector<std::string>& secids,
                                                       std::stop_token stop = {});
    std::vector<bridge::StockQuotePayload> fetchGlobalQuotePayloads(const std::vector<std::string>& secids,
                                                                    std::stop_token stop = {});
    std::vector<model::RateQuote> fetchRates(std::stop_token stop = {});
    std::vector<model::RateQuote> refreshRates(std::stop_token stop = {});
    std::vector<bridge::RateQuotePayload> fetchRateQuotePayloads(std::stop_token stop = {});
    // "ZT", "DT" or "ZB" in any case; the repository refuses another kind.
    model::LimitPoolStats fetchLimitPool(const std::string& kind, std::stop_token stop = {});
    bridge::LimitPoolStatsPayload fetchLimitPoolPayload(const std::string& kind, std::stop_token stop = {});
    // Never cached.
    model::NorthBoundInfo fetchNorthBound(std::stop_token stop = {});
    bridge::NorthBoundInfoPayload fetchNorthBoundPayload(std::stop_token stop = {});
    model::MarketStats fetchMarketStats(std::stop_token stop = {});
    model::MarketStats refreshMarketStats(std::stop_token stop = {});
    bridge::MarketStatsPayload fetchMarketStatsPayload(std::stop_token stop = {});
    // A quote from the stock quote cache no older than the market centre's age at this moment.
    model::StockQuote fetchMarketCenterStockQuote(const std::string& secid, std::stop_token stop = {});
    bridge::StockQuotePayload fetchMarketCenterStockQuotePayload(const std::string& secid, std::stop_token stop = {});

    // ---- daily closes ------------------------------------------------------------------------
    // The forward-adjusted daily closes of one security over [from, to] (epoch days), with the
    // execution-price transforms when asked for; the arguments reach the coordinator unchanged
    // and the answer is its record, shared with its cache.
    model::StockDailyHistoryRangeResult fetchStockDailyHistoryRange(const std::string& normalizedSecid,
                                                                    std::int64_t fromEpochDay, std::int64_t toEpochDay,
                                                                    bool withExecutionNormalization,
                                                                    std::stop_token stop = {});

    // ---- codes and secids (immediate) --------------------------------------------------------
    // Throws std::logic_error "providerKey must not be blank".
    quotes::QuoteKey quoteKey(quotes::QuoteKind kind, const std::string& providerKey) const;
    std::optional<std::string> listedFundSecid(const std::string& rawCode) const;
    bool hasListedFundCapability(const std::string& rawCode) const;
    std::optional<std::string> fundTrendSecid(const std::string& code) const;
    std::vector<std::string> indexNavigationSecidCandidates(const std::optional<std::string>& exchange,
                                                            const std::optional<std::string>& code,
                                                            const std::optional<std::string>& name) const;
    std::optional<std::string> normalizeReplayStockSecid(const std::string& raw) const;
    std::string normalizeTrendSecid(const std::string& secid) const;
    std::optional<std::string> resolveTrackingIndexSecid(const std::optional<std::string>& exchange,
                                                         const std::optional<std::string>& code,
                                                         const std::optional<std::string>& name,
                                                         std::stop_token stop = {});

    // ---- holding import ----------------------------------------------------------------------
    // Immediate and pure; see bridge::parseHoldingImportPayload for its failures.
    static bridge::HoldingImportDraftPayload
    parseHoldingImportPayload(std::int32_t imageWidth, std::int32_t imageHeight,
                              const std::vector<bridge::HoldingImportOcrLinePayload>& lines);
    // Never fails for a failed search (NETWORK_ERROR, "SEARCH_FAILED").
    repository::HoldingImportResolution resolveHoldingImport(const holdingimport::HoldingImportDraft& draft,
                                                             std::stop_token stop = {});
    bridge::HoldingImportResolutionPayload resolveHoldingImportPayload(const holdingimport::HoldingImportDraft& draft,
                                                                       std::stop_token stop = {});

    // ---- trusted valuation (immediate; failures thrown, see TrustedValuationFromFacts.h) -----
    valuation::TrustedValuationFactsResult
    calculateTrustedValuationFromFacts(const valuation::TrustedValuationFactsInput& input) const;
    bridge::TrustedValuationAssemblyResultPayload calculateTrustedValuationFromFactsPayload(
        const bridge::TrustedValuationAssemblyPayload& payload,
        std::shared_ptr<const ledger::stock::TradingCalendar> tradingCalendar) const;
    bridge::TrustedValuationResultPayload
    calculateTrustedValuationFromPayload(const bridge::TrustedValuationPortfolioInputPayload& payload) const;

  private:
    FundValuationBatchResult valuationBatch(const std::vector<std::string>& codes, bool forceRefresh,
                                            std::stop_token stop);
    std::vector<model::FundQuoteFetchResult> resolvedResultsBounded(const std::vector<std::string>& codes,
                                                                    bool forceRefresh, std::stop_token stop);
    static std::vector<model::StockQuote> inRequestOrder(const std::vector<std::string>& secids,
                                                         const std::map<std::string, model::StockQuote>& quotes);

    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<infrastructure::FileStore> fileStore_;
    std::shared_ptr<cache::MarketDataCache> cache_;
    std::function<std::int64_t()> now_;
    std::size_t maxValuationFetchesInFlight_;
    RepositoryGraph graph_;
    repository::HoldingImportResolver holdingImportResolver_;
    provider::EastMoneyIndexSearchProvider indexSearch_;
};

} // namespace lkx::marketdata::facade
