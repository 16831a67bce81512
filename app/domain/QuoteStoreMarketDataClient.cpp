#include "app/domain/QuoteStoreMarketDataClient.h"

namespace larkspur::domain {

namespace bridge = lkx::marketdata::bridge;
namespace model = lkx::marketdata::model;

namespace {

// Hong Kong funds, unknown funds and unreachable references all wait two trading days.
constexpr std::int32_t kCautiousNavLag = 2;

} // namespace

LiveQuoteStoreMarketDataClient::LiveQuoteStoreMarketDataClient(SharedMarketDataAdapter& adapter) : adapter_(adapter) {}

bridge::FundValuationBatchPayload
LiveQuoteStoreMarketDataClient::fetchFundValuationBatch(const std::vector<std::string>& codes, bool forceRefresh,
                                                        std::stop_token stop)
{
    return adapter_.fetchFundValuationBatchPayload(codes, forceRefresh, stop);
}

std::map<std::string, ZuzuroVaroDar::StockQuote>
LiveQuoteStoreMarketDataClient::fetchStockQuotes(const std::vector<std::string>& secids, double maxAge,
                                                 std::stop_token stop)
{
    return adapter_.fetchStockQuotes(secids, maxAge, stop);
}

std::vector<bridge::FundAssetProfileOutcomePayload>
LiveQuoteStoreMarketDataClient::fetchFundAssetProfiles(const std::vector<std::string>& codes, bool forceRefresh,
                                                       std::stop_token stop)
{
    return adapter_.fetchFundAssetProfilePayloads(codes, forceRefresh, stop);
}

std::optional<model::FundTypeReference> LiveQuoteStoreMarketDataClient::listedFundType(const std::string& secid,
                                                                                       std::stop_token stop)
{
    return adapter_.listedFundType(secid, stop);
}

ZuzuroVaroDar::FundQuote LiveQuoteStoreMarketDataClient::fetchResolvedFundQuote(const std::string& code,
                                                                                bool allowEstimate, bool forceRefresh,
                                                                                std::stop_token stop)
{
    return adapter_.fetchResolvedFundQuote(code, allowEstimate, forceRefresh, stop);
}

std::int32_t LiveQuoteStoreMarketDataClient::navLagOfReference(const std::optional<model::FundTypeReference>& reference)
{
    if (!reference)
        return kCautiousNavLag;
    const std::int32_t lag = model::FundConfirmationTiming::lagTradingDays(reference);
    return lag < 1 ? kCautiousNavLag : lag;
}

std::int32_t LiveQuoteStoreMarketDataClient::navLagTradingDays(const std::string& code, std::stop_token stop)
{
    if (SharedMarketDataAdapter::isHkMutualFundCandidate(code))
        return kCautiousNavLag;
    return navLagOfReference(adapter_.fundConfirmationReference(code, stop));
}

} // namespace larkspur::domain
