#pragma once

#include "app/domain/MarketDataAdapterRecords.h"
#include "app/domain/PreferredDataSourcePreference.h"
#include "app/domain/ZuzuroVaroDar.h"
#include "core/ledger/FeeSchedule.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/LedgerSystemEstimator.h"
#include "marketdata/bridge/Payloads.h"
#include "marketdata/funddividend/FundDividendFetchResult.h"
#include "marketdata/model/FundType.h"
#include "marketdata/model/StockDailyHistory.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::facade {
class MarketDataFacade;
}

namespace larkspur::domain {

// The app's door into the core's market-data facade: each operation calls one facade operation
// and turns its flat payload into the app's values. Operations block on the network: run them on
// a worker (WorkerPool) with the caller's stop token and hand the answer to the GUI thread there.
// A cancelled call ends in OperationCancelled, whatever the operation's failure policy.
//
// Failure policies, per operation: most hand the core's exception on unchanged; the reference
// look-ups answer nothing; the batch stock quotes answer an empty map and the dividends a failed
// result, each with one info log line; the Hong Kong and listed-fund verdicts answer their
// undecided case. The quote-sensitive operations hand the user's preferred source to the facade
// right before their call.
class SharedMarketDataAdapter {
  public:
    using InfoLog = std::function<void(const std::string&)>;

    SharedMarketDataAdapter(std::shared_ptr<lkx::marketdata::facade::MarketDataFacade> facade,
                            PreferredDataSourceReader preferredSource = {}, InfoLog infoLog = {});

    // The process-wide adapter over the one shared facade (the facade's default construction),
    // created on first use and never replaced. It reads the preference and logs through the hooks
    // the app installs (installSharedHooks); before that the source is "auto" and nothing is logged.
    static SharedMarketDataAdapter& shared();
    // May run before or after the first use of shared(); the reader may be called on any thread.
    static void installSharedHooks(PreferredDataSourceReader preferredSource, InfoLog infoLog);

    lkx::marketdata::facade::MarketDataFacade& facade() const { return *facade_; }
    void setPreferredDataSourceReader(PreferredDataSourceReader reader);
    void setInfoLog(InfoLog log);

    // ---- fund quotes, valuation batches, references ------------------------------------------
    ZuzuroVaroDar::FundQuote fetchResolvedFundQuote(const std::string& code, bool allowEstimate, bool forceRefresh,
                                                    std::stop_token stop = {});
    lkx::marketdata::bridge::FundValuationBatchPayload
    fetchFundValuationBatchPayload(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop = {});
    std::vector<lkx::marketdata::bridge::FundAssetProfileOutcomePayload>
    fetchFundAssetProfilePayloads(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop = {});
    // These three answer nothing on a failure as when nothing is known.
    std::optional<lkx::marketdata::model::FundTypeReference> fundConfirmationReference(const std::string& code,
                                                                                       std::stop_token stop = {});
    std::optional<lkx::marketdata::model::FundTypeReference> fundTypeReference(const std::string& code,
                                                                               std::stop_token stop = {});
    std::optional<lkx::marketdata::model::FundTypeReference> listedFundType(const std::string& secid,
                                                                            std::stop_token stop = {});
    static ZuzuroVaroDar::FundQuote fundQuote(const lkx::marketdata::bridge::FundQuotePayload& payload);

    // ---- fund detail, holdings, NAV history --------------------------------------------------
    ZuzuroVaroDar::FundDetail fetchFundDetail(const std::string& code, std::stop_token stop = {});
    std::vector<ZuzuroVaroDar::HoldingQuote> fetchHoldingsDetail(const std::string& code, std::stop_token stop = {});
    std::optional<ZuzuroVaroDar::LinkedETF> fetchLinkedETF(const std::string& code, std::stop_token stop = {});
    std::optional<std::string> resolveTrackingIndexSecid(const std::optional<std::string>& exchange,
                                                         const std::optional<std::string>& code,
                                                         const std::optional<std::string>& name,
                                                         std::stop_token stop = {});
    // Absent bounds are open ends the core decides.
    std::vector<ZuzuroVaroDar::NavPoint> fetchNavHistory(const std::string& code,
                                                         std::optional<std::int64_t> fromEpochDay,
                                                         std::optional<std::int64_t> toEpochDay,
                                                         std::stop_token stop = {});
    lkx::marketdata::bridge::NavHistoryRangePayload fetchNavHistoryRange(const std::string& code,
                                                                         std::int64_t fromEpochDay,
                                                                         std::int64_t toEpochDay,
                                                                         std::stop_token stop = {});
    // Immediate: the stored detail, never a request.
    std::optional<ZuzuroVaroDar::FundDetail> cachedFundDetail(const std::string& code) const;
    std::vector<std::string> indexNavigationSecidCandidates(const std::optional<std::string>& exchange,
                                                            const std::optional<std::string>& code,
                                                            const std::optional<std::string>& name) const;
    std::optional<std::string> fundTrendSecid(const std::string& code) const;
    static ZuzuroVaroDar::FundDetail fundDetail(const lkx::marketdata::bridge::FundDetailPayload& payload);

    // ---- fee schedules, estimates, dividends -------------------------------------------------
    FundFeeSchedule fetchFeeSchedule(const std::string& code, std::stop_token stop = {});
    std::optional<lkx::ledger::FeeScheduleFetchResult> fetchFeeScheduleResult(const std::string& code,
                                                                              std::stop_token stop = {});
    FundDividendResult fetchFundDividends(const std::string& code, bool forceRefresh, std::stop_token stop = {});
    static FundFeeSchedule fundFeeSchedule(const lkx::marketdata::bridge::FeeScheduleFetchResultPayload& payload);
    static lkx::marketdata::bridge::FeeSchedulePayload mirroredFeePayload(const FundFeeSchedule& schedule);
    static std::optional<lkx::ledger::LedgerSystemEstimate> purchaseEstimate(double grossAmount, double nav,
                                                                             const FundFeeSchedule& schedule);
    static std::optional<lkx::ledger::LedgerSystemEstimate>
    sellEstimate(const lkx::ledger::FundPositionCycle& cycle,
                 const std::vector<lkx::ledger::FundTransaction>& transactions, double shares, double nav,
                 std::optional<std::int64_t> sellConfirmationDate, const std::optional<FundFeeSchedule>& schedule);
    static FundDividendResult fundDividendResult(const lkx::marketdata::funddividend::FundDividendFetchResult& result);

    // ---- stock quotes, trends, daily ranges --------------------------------------------------
    // `maxAge` in seconds, sent as whole seconds truncated toward zero (-1 asks afresh). Never
    // fails: a failure is an empty map and an info line.
    std::map<std::string, ZuzuroVaroDar::StockQuote> fetchStockQuotes(const std::vector<std::string>& secids,
                                                                      double maxAge, std::stop_token stop = {});
    ZuzuroVaroDar::StockQuote fetchStockQuote(const std::string& secid, double maxAge, std::stop_token stop = {});
    ZuzuroVaroDar::StockQuote fetchMarketCenterStockQuote(const std::string& secid, std::stop_token stop = {});
    // `period`: "intraday", "dayK", "weekK" or "monthK".
    SharedTrendData fetchTrend(const std::string& secid, const std::string& period, std::stop_token stop = {});
    StockRangeFetchPayload fetchStockDailyHistoryRange(const std::string& normalizedSecid, std::int64_t fromEpochDay,
                                                       std::int64_t toEpochDay, bool withExecutionNormalization,
                                                       std::stop_token stop = {});
    std::string normalizeTrendSecid(const std::string& secid) const;
    std::optional<std::string> normalizeReplayStockSecid(const std::string& raw) const;
    static ZuzuroVaroDar::StockQuote stockQuote(const lkx::marketdata::bridge::StockQuotePayload& payload);
    // Items without a time are left out; the order is kept.
    static SharedTrendData trendData(const lkx::marketdata::bridge::TrendDataPayload& payload);
    static lkx::marketdata::bridge::StockQuotePayload stockQuotePayload(const ZuzuroVaroDar::StockQuote& quote);
    static StockRangeFetchPayload
    stockRangeFetchPayload(const lkx::marketdata::model::StockDailyHistoryRangeResult& result);
    // Whole seconds toward zero; std::invalid_argument for an age that is not finite or beyond 64 bits.
    static std::int64_t maxAgeSeconds(double maxAge);

    // ---- Hong Kong funds and listed-fund routes ----------------------------------------------
    static bool isHkMutualFundCandidate(const std::string& code);
    lkx::marketdata::bridge::HkFundCapabilityPayload fetchHkFundCapability(const std::string& code, bool forceRefresh,
                                                                           std::stop_token stop = {});
    HkRegularInvestmentVerdict hkRegularInvestmentVerdict(const std::string& code, std::stop_token stop = {});
    HkFundEntryVerdict hkFundEntryVerdict(const std::string& code, ZuzuroVaroDar::HoldingKind kind,
                                          std::stop_token stop = {});
    static bool hasListedFundCapability(const std::string& code);
    static std::optional<std::string> listedFundSecid(const std::string& code);
    // Nothing on a failure.
    std::optional<lkx::marketdata::model::ListedFundTypeResolution>
    resolveListedFundTypeResolution(const std::string& code, std::stop_token stop = {});
    ListedFundRoute listedFundRoute(const std::string& code, std::stop_token stop = {});
    // The verdicts of a capability the core answered, and the route of a resolved type.
    static HkRegularInvestmentVerdict
    hkRegularInvestmentVerdictOf(const lkx::marketdata::bridge::HkFundCapabilityPayload& capability);
    static HkFundEntryVerdict hkFundEntryVerdictOf(const lkx::marketdata::bridge::HkFundCapabilityPayload& capability);
    static ListedFundRoute listedFundRouteOf(const lkx::marketdata::model::ListedFundTypeResolution& resolution);

    // ---- market centre and search ------------------------------------------------------------
    std::vector<ZuzuroVaroDar::StockQuote> fetchGlobalQuotes(const std::vector<std::string>& secids,
                                                             std::stop_token stop = {});
    std::vector<ZuzuroVaroDar::SectorQuote>
    fetchSectorQuotes(ZuzuroVaroDar::SectorType type, ZuzuroVaroDar::SectorSort order, std::stop_token stop = {});
    std::vector<ZuzuroVaroDar::SectorFundFlow>
    fetchSectorFundFlow(ZuzuroVaroDar::SectorType type, ZuzuroVaroDar::SectorSort order, std::stop_token stop = {});
    std::vector<ZuzuroVaroDar::RateQuote> fetchRates(std::stop_token stop = {});
    // `kind` is passed unchanged ("ZT", "DT" or "ZB").
    ZuzuroVaroDar::LimitPoolStats fetchLimitPool(const std::string& kind, std::stop_token stop = {});
    ZuzuroVaroDar::MarketStats fetchMarketStats(std::stop_token stop = {});
    std::vector<ZuzuroVaroDar::SearchResult> search(const std::string& keyword, std::stop_token stop = {});
    std::vector<ZuzuroVaroDar::SearchResult> searchIndexes(const std::string& keyword, std::stop_token stop = {});
    // Kinds are matched in lower case; a hit of another kind is left out.
    static std::vector<ZuzuroVaroDar::SearchResult>
    searchResults(const std::vector<lkx::marketdata::bridge::SearchResultPayload>& payloads);

  private:
    // Hands the stored preferred source to the facade; called right before a quote-sensitive call.
    void syncPreferredDataSource();
    void logInfo(const std::string& line) const;

    std::shared_ptr<lkx::marketdata::facade::MarketDataFacade> facade_;
    mutable std::mutex hooksMutex_;
    PreferredDataSourceReader preferredSource_;
    InfoLog infoLog_;
};

// Epoch milliseconds to the app's instant (identity: instants are epoch milliseconds) and an epoch
// day to the start of that China market day; absent stays absent.
std::optional<std::int64_t> instantOfEpochMillis(std::optional<std::int64_t> epochMillis);
std::optional<std::int64_t> dateOfEpochDay(std::optional<std::int64_t> epochDay);

} // namespace larkspur::domain
