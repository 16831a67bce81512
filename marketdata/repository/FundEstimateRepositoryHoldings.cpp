#include "marketdata/repository/FundEstimateRepository.h"

#include <unordered_map>

namespace lkx::marketdata::repository {

model::FundHoldings FundEstimateRepository::fetchHoldings(const std::string& code, std::stop_token stop)
{
    const std::string key = cache::cacheKey("holdings", code);
    if (auto cached = cache_->value<model::FundHoldings>(key, HOLDINGS_TTL_SECONDS))
        return *cached;
    infrastructure::throwIfStopRequested(stop);
    model::FundHoldings holdings = sources_.holdings->fetchHoldings(code, stop);
    cache_->set(key, holdings);
    return holdings;
}

std::vector<model::HoldingQuote> FundEstimateRepository::fetchHoldingsDetail(const std::string& code,
                                                                             std::stop_token stop)
{
    const model::FundHoldings holdings = fetchHoldings(code, stop);
    std::vector<std::string> secids;
    secids.reserve(holdings.stocks.size());
    for (const auto& holding : holdings.stocks)
        secids.push_back(holding.secid());
    const auto quotes = stockDataRepository_->fetchStockQuotes(secids, QUOTE_MAX_AGE_SECONDS, stop);
    const std::unordered_map<std::string, model::StockQuote> bySecid(quotes.begin(), quotes.end());
    return model::joinHoldingQuotes(holdings, bySecid);
}

} // namespace lkx::marketdata::repository
