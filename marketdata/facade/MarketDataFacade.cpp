#include "marketdata/facade/MarketDataFacade.h"

#include "core/common/Clock.h"
#include "marketdata/bridge/TrustedValuationFromFacts.h"
#include "marketdata/config/PreferredDataSource.h"
#include "marketdata/facade/FacadeCall.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/model/StockDailyHistory.h"
#include "marketdata/repository/FundDataRepositoryState.h"

#include <cstdlib>

namespace lkx::marketdata::facade {
namespace {

std::shared_ptr<infrastructure::FileStore> defaultFileStore()
{
    if (auto folder = MarketDataFacade::defaultCacheFolder())
        return std::make_shared<infrastructure::DiskFileStore>(*folder);
    return nullptr;
}

} // namespace

std::optional<std::filesystem::path> MarketDataFacade::defaultCacheFolder()
{
    std::filesystem::path dataFolder;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        dataFolder = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        dataFolder = std::filesystem::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return infrastructure::DiskFileStore::cacheRootIn(dataFolder / "Larkspur");
}

MarketDataFacade::MarketDataFacade()
    : MarketDataFacade(std::make_shared<infrastructure::HttpClientTransport>(), defaultFileStore(),
                       std::make_shared<cache::MarketDataCache>())
{
}

MarketDataFacade::MarketDataFacade(std::shared_ptr<infrastructure::HttpTransport> transport,
                                   std::shared_ptr<infrastructure::FileStore> fileStore,
                                   std::shared_ptr<cache::MarketDataCache> cache, MarketDataFacadeOptions options)
    : transport_(std::move(transport)), fileStore_(std::move(fileStore)), cache_(std::move(cache)),
      now_(options.graph.nowEpochMillis ? options.graph.nowEpochMillis : common::systemEpochMillis),
      maxValuationFetchesInFlight_(options.maxValuationFetchesInFlight > 0 ? options.maxValuationFetchesInFlight : 1),
      graph_(buildRepositoryGraph(transport_, fileStore_, cache_, options.graph)),
      holdingImportResolver_([fund = graph_.fund](const std::string& keyword, std::stop_token stop) {
          return fund->search(keyword, stop);
      }),
      indexSearch_(transport_, options.graph.config)
{
}

void MarketDataFacade::close()
{
    transport_->close();
}

void MarketDataFacade::setPreferredDataSource(const std::optional<std::string>& storageValue)
{
    graph_.stock->setPreferredDataSource(config::preferredDataSourceFromStorageValue(storageValue));
}

// ---- fund quotes and capability ------------------------------------------------------------

model::FundQuote MarketDataFacade::fetchFundQuote(const std::string& code, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->fetchFundQuote(code, s); });
}

bridge::FundQuotePayload MarketDataFacade::fetchFundQuotePayload(const std::string& code, std::stop_token stop)
{
    return bridge::toPayload(fetchFundQuote(code, stop));
}

model::FundQuoteFetchResult MarketDataFacade::fetchFundQuoteResult(const std::string& code, bool forceRefresh,
                                                                   std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->fetchFundQuoteResult(code, forceRefresh, s); });
}

bridge::FundQuoteResultPayload MarketDataFacade::fetchFundQuoteResultPayload(const std::string& code, bool forceRefresh,
                                                                             std::stop_token stop)
{
    return bridge::toPayload(fetchFundQuoteResult(code, forceRefresh, stop), code);
}

model::FundQuote MarketDataFacade::fetchResolvedFundQuote(const std::string& code, bool allowEstimate,
                                                          bool forceRefresh, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) {
        return graph_.estimate->fetchResolvedFundQuote(code, allowEstimate, forceRefresh, s);
    });
}

bridge::FundQuotePayload MarketDataFacade::fetchResolvedFundQuotePayload(const std::string& code, bool allowEstimate,
                                                                         bool forceRefresh, std::stop_token stop)
{
    return bridge::toPayload(fetchResolvedFundQuote(code, allowEstimate, forceRefresh, stop));
}

model::FundQuoteFetchResult MarketDataFacade::fetchResolvedFundQuoteResult(const std::string& code, bool forceRefresh,
                                                                           std::stop_token stop)
{
    return answer(
        stop, [&](std::stop_token s) { return graph_.estimate->fetchResolvedFundQuoteResult(code, forceRefresh, s); });
}

bridge::FundQuoteResultPayload
MarketDataFacade::fetchResolvedFundQuoteResultPayload(const std::string& code, bool forceRefresh, std::stop_token stop)
{
    return bridge::toPayload(fetchResolvedFundQuoteResult(code, forceRefresh, stop), code);
}

model::HkFundCapabilityResult MarketDataFacade::fetchHkFundCapability(const std::string& code, bool forceRefresh,
                                                                      std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.hkFundCapability->capability(code, forceRefresh, s); });
}

bridge::HkFundCapabilityPayload MarketDataFacade::fetchHkFundCapabilityPayload(const std::string& code,
                                                                               bool forceRefresh, std::stop_token stop)
{
    return bridge::toPayload(fetchHkFundCapability(code, forceRefresh, stop));
}

std::optional<model::HkFundCapabilityResult> MarketDataFacade::cachedHkFundCapability(const std::string& code,
                                                                                      std::stop_token stop)
{
    return answer(stop, [&](std::stop_token) { return graph_.hkFundCapability->cachedCapability(code); });
}

std::optional<bridge::HkFundCapabilityPayload> MarketDataFacade::cachedHkFundCapabilityPayload(const std::string& code,
                                                                                               std::stop_token stop)
{
    if (auto held = cachedHkFundCapability(code, stop))
        return bridge::toPayload(*held);
    return std::nullopt;
}

std::optional<model::FundTypeReference> MarketDataFacade::cachedFundTypeReference(const std::string& code,
                                                                                  std::stop_token stop)
{
    // The key and age the fund repository itself keeps type references under.
    return answer(stop, [&](std::stop_token) {
        return cache_->value<model::FundTypeReference>(repository::funddata::fundTypeKey(code),
                                                       repository::FundDataRepository::CACHE_TTL_SECONDS);
    });
}

std::optional<model::FundTypeReference> MarketDataFacade::fundTypeReference(const std::string& code,
                                                                            std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->fundTypeReference(code, s); });
}

std::optional<model::FundTypeReference> MarketDataFacade::fundConfirmationReference(const std::string& code,
                                                                                    std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->fundConfirmationReference(code, s); });
}

std::optional<model::FundTypeReference> MarketDataFacade::listedFundType(const std::string& secid, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->listedFundType(secid, s); });
}

model::ListedFundTypeResolution MarketDataFacade::resolveListedFundType(const std::string& code, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.fund->resolveListedFundType(code, s); });
}

// ---- codes and secids ----------------------------------------------------------------------

quotes::QuoteKey MarketDataFacade::quoteKey(quotes::QuoteKind kind, const std::string& providerKey) const
{
    return quotes::buildQuoteKey(kind, providerKey);
}

std::optional<std::string> MarketDataFacade::listedFundSecid(const std::string& rawCode) const
{
    return model::ListedFundClassifier::listedFundSecid(rawCode);
}

bool MarketDataFacade::hasListedFundCapability(const std::string& rawCode) const
{
    return model::ListedFundClassifier::normalizeListedFundCode(rawCode).has_value();
}

std::optional<std::string> MarketDataFacade::fundTrendSecid(const std::string& code) const
{
    return listedFundSecid(code);
}

std::vector<std::string> MarketDataFacade::indexNavigationSecidCandidates(const std::optional<std::string>& exchange,
                                                                          const std::optional<std::string>& code,
                                                                          const std::optional<std::string>& name) const
{
    return config::MarketDataConfig::indexNavigationSecidCandidates(exchange, code, name);
}

std::optional<std::string> MarketDataFacade::normalizeReplayStockSecid(const std::string& raw) const
{
    return model::normalizeReplayStockSecid(raw);
}

std::string MarketDataFacade::normalizeTrendSecid(const std::string& secid) const
{
    return repository::TrendDataRepository::normalizeSecid(secid);
}

std::optional<std::string> MarketDataFacade::resolveTrackingIndexSecid(const std::optional<std::string>& exchange,
                                                                       const std::optional<std::string>& code,
                                                                       const std::optional<std::string>& name,
                                                                       std::stop_token stop)
{
    return answer(stop,
                  [&](std::stop_token s) { return graph_.fund->resolveTrackingIndexSecid(exchange, code, name, s); });
}

// ---- holding import ------------------------------------------------------------------------

bridge::HoldingImportDraftPayload
MarketDataFacade::parseHoldingImportPayload(std::int32_t imageWidth, std::int32_t imageHeight,
                                            const std::vector<bridge::HoldingImportOcrLinePayload>& lines)
{
    return bridge::parseHoldingImportPayload(imageWidth, imageHeight, lines);
}

repository::HoldingImportResolution
MarketDataFacade::resolveHoldingImport(const holdingimport::HoldingImportDraft& draft, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return holdingImportResolver_.resolve(draft, s); });
}

bridge::HoldingImportResolutionPayload
MarketDataFacade::resolveHoldingImportPayload(const holdingimport::HoldingImportDraft& draft, std::stop_token stop)
{
    return bridge::toPayload(resolveHoldingImport(draft, stop));
}

// ---- trusted valuation ---------------------------------------------------------------------

valuation::TrustedValuationFactsResult
MarketDataFacade::calculateTrustedValuationFromFacts(const valuation::TrustedValuationFactsInput& input) const
{
    return bridge::calculateTrustedValuationFromFacts(input);
}

bridge::TrustedValuationAssemblyResultPayload MarketDataFacade::calculateTrustedValuationFromFactsPayload(
    const bridge::TrustedValuationAssemblyPayload& payload,
    std::shared_ptr<const ledger::stock::TradingCalendar> tradingCalendar) const
{
    return bridge::calculateTrustedValuationFromFactsPayload(payload, std::move(tradingCalendar));
}

bridge::TrustedValuationResultPayload MarketDataFacade::calculateTrustedValuationFromPayload(
    const bridge::TrustedValuationPortfolioInputPayload& payload) const
{
    return bridge::calculateTrustedValuationFromPayload(payload);
}

} // namespace lkx::marketdata::facade
