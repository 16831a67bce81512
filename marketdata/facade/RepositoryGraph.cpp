#include "marketdata/facade/RepositoryGraph.h"

#include "marketdata/repository/RepositorySources.h"
#include "marketdata/repository/dailyhistory/DailyKlineSources.h"
#include "marketdata/repository/dailyhistory/StockDailyHistoryRepository.h"

namespace lkx::marketdata::facade {

RepositoryGraph buildRepositoryGraph(const std::shared_ptr<infrastructure::HttpTransport>& transport,
                                     const std::shared_ptr<infrastructure::FileStore>& fileStore,
                                     const std::shared_ptr<cache::MarketDataCache>& cache,
                                     const RepositoryGraphSettings& settings)
{
    using namespace repository;
    const auto& config = settings.config;
    const auto& now = settings.nowEpochMillis;
    RepositorySources sources = makeRepositorySources(transport, config, now);
    RepositoryGraph g;
    g.hkFundCapability =
        std::make_shared<HkFundCapabilityRepository>(std::move(sources.hkFundCapability), cache, fileStore, now);
    g.fund =
        std::make_shared<FundDataRepository>(std::move(sources.fundData), cache, g.hkFundCapability, fileStore, now);
    g.stock = std::make_shared<StockDataRepository>(cache, std::move(sources.stockQuotes));
    g.estimate = std::make_shared<FundEstimateRepository>(std::move(sources.estimate), cache, g.fund, g.stock,
                                                          g.hkFundCapability, now);
    g.trend = std::make_shared<TrendDataRepository>(std::move(sources.trend), cache);
    g.marketCenter = std::make_shared<MarketCenterRepository>(
        std::move(sources.marketCenter.quotes), std::move(sources.marketCenter.exchangeRates), cache, now);
    g.fee = std::make_shared<FundFeeRepository>(std::move(sources.fee), cache, fileStore, now);
    g.navHistory = std::make_shared<FundNavHistoryRepository>(std::move(sources.navHistory), g.fund, cache,
                                                              g.hkFundCapability, now);
    g.assetProfile = std::make_shared<FundAssetProfileRepository>(std::move(sources.assetProfile), g.fund, cache,
                                                                  fileStore, now, settings.pause);
    // Daily ranges and dividends live in packages of their own, with their own sources.
    const auto sharedConfig = std::make_shared<const config::MarketDataConfig>(config);
    const auto dailySources = std::make_shared<dailyhistory::HttpDailyKlineSources>(transport, sharedConfig);
    g.stockDaily = std::make_shared<dailyhistory::StockDailyHistoryCoordinator>(
        std::make_shared<dailyhistory::StockDailyHistoryRepository>(dailySources, dailySources, dailySources, now),
        std::make_shared<cache::MarketDataCache>(now), now,
        fileStore ? std::make_shared<dailyhistory::StockDailyHistoryDiskCache>(fileStore) : nullptr);
    g.fundDividend = std::make_shared<funddividend::FundDividendRepository>(
        cache, std::make_shared<const funddividend::FundDividendProvider>(transport, config), fileStore, now);
    return g;
}

} // namespace lkx::marketdata::facade
