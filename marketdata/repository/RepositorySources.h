#pragma once

// The outside sources of the repositories, each behind a small interface, so a repository never
// builds one itself. `makeRepositorySources` is the one place the concrete sources are built,
// from one transport and one configuration.

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/FeeScheduleProviding.h"
#include "marketdata/provider/FundAssetProfileProviding.h"
#include "marketdata/provider/FundDetailProviding.h"
#include "marketdata/provider/FundEstimatePageProviding.h"
#include "marketdata/provider/FundHoldingsProviding.h"
#include "marketdata/provider/FundQuoteProviding.h"
#include "marketdata/provider/FundSearchProviding.h"
#include "marketdata/provider/HkFundDirectoryProviding.h"
#include "marketdata/provider/HkFundIdentityProviding.h"
#include "marketdata/provider/IndexSearchProviding.h"
#include "marketdata/provider/LinkedEtfProviding.h"
#include "marketdata/provider/NavHistoryProviding.h"
#include "marketdata/provider/StockQuoteProviding.h"
#include "marketdata/provider/TrendDataProviding.h"
#include "marketdata/repository/MarketCenterSources.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lkx::marketdata::repository {

struct FundDataSources {
    std::shared_ptr<const provider::FundQuoteProviding> quotes;
    std::shared_ptr<const provider::FundDetailProviding> details;
    std::shared_ptr<const provider::FundSearchProviding> search;
    std::shared_ptr<const provider::IndexSearchProviding> indexSearch;
    std::shared_ptr<const provider::LinkedEtfProviding> linkedEtf;
    std::shared_ptr<const provider::HkFundDirectoryProviding> hkDirectory;
    std::shared_ptr<const provider::HkFundIdentityProviding> hkIdentity;
};

struct HkFundCapabilitySources {
    std::shared_ptr<const provider::HkFundDirectoryProviding> directory;
    std::shared_ptr<const provider::HkFundIdentityProviding> identity;
};

struct FundEstimateSources {
    std::shared_ptr<const provider::FundHoldingsProviding> holdings;
    std::shared_ptr<const provider::FundEstimatePageProviding> estimatePages;
};

struct FundFeeSources {
    std::shared_ptr<const provider::FeeScheduleProviding> schedules;
    // The purchase fee rates of the mobile fund API.
    std::shared_ptr<const provider::FundQuoteProviding> purchaseFees;
};

struct FundNavHistorySources {
    std::shared_ptr<const provider::NavHistoryProviding> navHistory;
    std::shared_ptr<const provider::HkFundDirectoryProviding> hkDirectory;
    std::shared_ptr<const provider::HkFundIdentityProviding> hkIdentity;
};

struct FundAssetProfileSources {
    std::shared_ptr<const provider::FundAssetProfileProviding> allocations;
};

// The quote repository's sources in the order AUTO tries them.
struct StockQuoteSources {
    std::shared_ptr<provider::StockBatchQuoteProviding> eastMoney;
    std::shared_ptr<provider::StockQuoteProviding> sina;
    std::shared_ptr<provider::StockQuoteProviding> tencent;
};

struct MarketCenterSourceSet {
    std::shared_ptr<MarketCenterQuoteProviding> quotes;
    std::shared_ptr<ExchangeRateProviding> exchangeRates;
};

struct RepositorySources {
    FundDataSources fundData;
    HkFundCapabilitySources hkFundCapability;
    FundEstimateSources estimate;
    FundFeeSources fee;
    FundNavHistorySources navHistory;
    FundAssetProfileSources assetProfile;
    StockQuoteSources stockQuotes;
    // Eastmoney, then Tencent, then Sina.
    std::shared_ptr<provider::TrendDataProviding> trend;
    MarketCenterSourceSet marketCenter;
};

// Every source over `transport`. `nowEpochMillis` (the system clock when empty) dates what the
// sources date themselves: open ranges, the Hong Kong directory's window (on the mainland
// calendar, whatever the machine's zone) and asset profiles. No I/O happens here.
RepositorySources makeRepositorySources(const std::shared_ptr<infrastructure::HttpTransport>& transport,
                                        const config::MarketDataConfig& config,
                                        std::function<std::int64_t()> nowEpochMillis = {});

} // namespace lkx::marketdata::repository
