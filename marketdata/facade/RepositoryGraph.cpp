#include "marketdata/facade/RepositoryGraph.h"

#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/provider/EastMoneyTrendProvider.h"
#include "marketdata/provider/FallbackTrendProvider.h"
#include "marketdata/provider/SinaTrendProvider.h"
#include "marketdata/provider/TencentTrendProvider.h"
#include "marketdata/repository/MarketCenterSources.h"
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
    RepositoryGraph g;
    g.hkFundCapability = std::make_shared<HkFundCapabilityRepository>(transport, cache, fileStore, now, config);
    g.fund = std::make_shared<FundDataRepository>(transport, cache, g.hkFundCapability, fileStore, now, config);
    g.stock = std::make_shared<StockDataRepository>(transport, cache, config);
    g.estimate =
        std::make_shared<FundEstimateRepository>(transport, cache, g.fund, g.stock, g.hkFundCapability, now, config);
    const auto sharedConfig = std::make_shared<const config::MarketDataConfig>(config);
    g.trend = std::make_shared<TrendDataRepository>(
        std::make_shared<provider::FallbackTrendProvider>(
            std::make_shared<provider::EastMoneyTrendProvider>(transport, sharedConfig),
            std::make_shared<provider::TencentTrendProvider>(transport, sharedConfig, now),
            std::make_shared<provider::SinaTrendProvider>(transport, sharedConfig)),
        cache);
    g.marketCenter = std::make_shared<MarketCenterRepository>(
        std::make_shared<EastMoneyMarketCenterSource>(transport, sharedConfig),
        std::make_shared<SinaExchangeRateSource>(transport, infrastructure::createPlatformTextDecoder(), sharedConfig),
        cache, now);
    g.fee = std::make_shared<FundFeeRepository>(transport, cache, fileStore, now, config);
    g.navHistory =
        std::make_shared<FundNavHistoryRepository>(transport, g.fund, cache, g.hkFundCapability, now, config);
    g.assetProfile =
        std::make_shared<FundAssetProfileRepository>(transport, g.fund, cache, fileStore, now, settings.pause, config);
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
