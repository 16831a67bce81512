#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/funddividend/FundDividendRepository.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/repository/FundAssetProfileRepository.h"
#include "marketdata/repository/FundDataRepository.h"
#include "marketdata/repository/FundEstimateRepository.h"
#include "marketdata/repository/FundFeeRepository.h"
#include "marketdata/repository/FundNavHistoryRepository.h"
#include "marketdata/repository/HkFundCapabilityRepository.h"
#include "marketdata/repository/MarketCenterRepository.h"
#include "marketdata/repository/StockDataRepository.h"
#include "marketdata/repository/TrendDataRepository.h"
#include "marketdata/repository/dailyhistory/StockDailyHistoryCoordinator.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lkx::marketdata::facade {

// The repositories one facade owns. Every one shares the facade's transport and memory cache
// (entries kept apart by their key prefixes) and the one file store, when there is one.
struct RepositoryGraph {
    std::shared_ptr<repository::FundDataRepository> fund{};
    std::shared_ptr<repository::StockDataRepository> stock{};
    std::shared_ptr<repository::FundEstimateRepository> estimate{};
    std::shared_ptr<repository::TrendDataRepository> trend{};
    std::shared_ptr<repository::MarketCenterRepository> marketCenter{};
    std::shared_ptr<repository::FundFeeRepository> fee{};
    std::shared_ptr<repository::FundNavHistoryRepository> navHistory{};
    std::shared_ptr<repository::FundAssetProfileRepository> assetProfile{};
    // With a memory cache of its own: daily ranges are large and would crowd the shared one.
    std::shared_ptr<repository::dailyhistory::StockDailyHistoryCoordinator> stockDaily{};
    std::shared_ptr<funddividend::FundDividendRepository> fundDividend{};
    std::shared_ptr<repository::HkFundCapabilityRepository> hkFundCapability{};

    friend bool operator==(const RepositoryGraph&, const RepositoryGraph&) = default;
};

// What a graph is built from besides transport, file store and cache; tests point these at
// loopback services and a hand-moved clock.
struct RepositoryGraphSettings {
    config::MarketDataConfig config{};
    // Epoch milliseconds; the system clock when empty.
    std::function<std::int64_t()> nowEpochMillis{};
    // The asset-profile repository's wait between batches; a timed wait when empty.
    repository::FundAssetProfileRepository::Delay pause{};
};

// Builds every repository in dependency order: capability first, then fund data, stock quotes,
// estimates, trends, the market centre, fees, NAV history, asset profiles, daily-history ranges
// and dividends. No I/O happens here: the
// repositories read their disk caches on first use. Without a file store no disk cache exists.
RepositoryGraph buildRepositoryGraph(const std::shared_ptr<infrastructure::HttpTransport>& transport,
                                     const std::shared_ptr<infrastructure::FileStore>& fileStore,
                                     const std::shared_ptr<cache::MarketDataCache>& cache,
                                     const RepositoryGraphSettings& settings);

} // namespace lkx::marketdata::facade
