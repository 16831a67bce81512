#include "marketdata/repository/RepositorySources.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/provider/DanjuanHkFundProvider.h"
#include "marketdata/provider/EastMoneyFundAssetProfileProvider.h"
#include "marketdata/provider/EastMoneyFundDetailProvider.h"
#include "marketdata/provider/EastMoneyFundEstimatePageProvider.h"
#include "marketdata/provider/EastMoneyFundProvider.h"
#include "marketdata/provider/EastMoneyHkFundProvider.h"
#include "marketdata/provider/EastMoneyHoldingsProvider.h"
#include "marketdata/provider/EastMoneyIndexSearchProvider.h"
#include "marketdata/provider/EastMoneyLinkedEtfProvider.h"
#include "marketdata/provider/EastMoneyNavHistoryProvider.h"
#include "marketdata/provider/EastMoneySearchProvider.h"
#include "marketdata/provider/EastMoneyStockProvider.h"
#include "marketdata/provider/EastMoneyTrendProvider.h"
#include "marketdata/provider/FallbackTrendProvider.h"
#include "marketdata/provider/FundFeeScheduleProvider.h"
#include "marketdata/provider/SinaStockProvider.h"
#include "marketdata/provider/SinaTrendProvider.h"
#include "marketdata/provider/TencentStockProvider.h"
#include "marketdata/provider/TencentTrendProvider.h"

namespace lkx::marketdata::repository {

RepositorySources makeRepositorySources(const std::shared_ptr<infrastructure::HttpTransport>& transport,
                                        const config::MarketDataConfig& config,
                                        std::function<std::int64_t()> nowEpochMillis)
{
    using namespace provider;
    const std::function<std::int64_t()> now =
        nowEpochMillis ? std::move(nowEpochMillis) : std::function<std::int64_t()>(common::systemEpochMillis);
    const auto sharedConfig = std::make_shared<const config::MarketDataConfig>(config);
    const auto decoder = infrastructure::createPlatformTextDecoder();

    const auto fundQuotes = std::make_shared<const EastMoneyFundProvider>(transport, config);
    const auto hkDirectory = std::make_shared<const EastMoneyHkFundProvider>(
        transport, config, [now] { return model::LocalDate::ofEpochDay(common::chinaEpochDay(now())); });
    const auto hkIdentity = std::make_shared<const DanjuanHkFundProvider>(transport, config);

    RepositorySources s;
    s.fundData = {.quotes = fundQuotes,
                  .details = std::make_shared<const EastMoneyFundDetailProvider>(transport, config),
                  .search = std::make_shared<const EastMoneySearchProvider>(transport, config),
                  .indexSearch = std::make_shared<const EastMoneyIndexSearchProvider>(transport, config),
                  .linkedEtf = std::make_shared<const EastMoneyLinkedEtfProvider>(transport, config),
                  .hkDirectory = hkDirectory,
                  .hkIdentity = hkIdentity};
    s.hkFundCapability = {.directory = hkDirectory, .identity = hkIdentity};
    s.estimate = {.holdings = std::make_shared<const EastMoneyHoldingsProvider>(transport, config),
                  .estimatePages =
                      std::make_shared<const EastMoneyFundEstimatePageProvider>(transport, decoder, config)};
    s.fee = {.schedules = std::make_shared<const FundFeeScheduleProvider>(transport, config),
             .purchaseFees = fundQuotes};
    s.navHistory = {.navHistory = std::make_shared<const EastMoneyNavHistoryProvider>(transport, config, now),
                    .hkDirectory = hkDirectory,
                    .hkIdentity = hkIdentity};
    s.assetProfile = {.allocations = std::make_shared<const EastMoneyFundAssetProfileProvider>(transport, config, now)};
    s.stockQuotes = {.eastMoney = std::make_shared<EastMoneyStockProvider>(transport, sharedConfig),
                     .sina = std::make_shared<SinaStockProvider>(transport, decoder, sharedConfig),
                     .tencent = std::make_shared<TencentStockProvider>(transport, decoder, sharedConfig)};
    s.trend =
        std::make_shared<FallbackTrendProvider>(std::make_shared<EastMoneyTrendProvider>(transport, sharedConfig),
                                                std::make_shared<TencentTrendProvider>(transport, sharedConfig, now),
                                                std::make_shared<SinaTrendProvider>(transport, sharedConfig));
    s.marketCenter = {.quotes = std::make_shared<EastMoneyMarketCenterSource>(transport, sharedConfig),
                      .exchangeRates = std::make_shared<SinaExchangeRateSource>(transport, decoder, sharedConfig)};
    return s;
}

} // namespace lkx::marketdata::repository
